// Search Lite's "(Page text)" field: offered when the archive holds the pages' text,
// its filter taken as words (without regard to case or accents), combined with a field
// criterion by AND or OR, the results records as for any field. Every case runs on an
// archive file and on an archive on a private PostgreSQL server, whose pages' text is in
// the server's own full-text index.
#include "archive/fulltext.h"
#include "imaging/frmimage.h"
#include "litesearch_fixture.h"
#include "query/querynavigation.h"
#include "widgets/imageman.h"
#include "query/querystatement.h"
#include "tests/archive/pgserver.h"
#include "tests/testmain.h"
#include "image/imagecodec.h"

#include <QPainter>

namespace {
PageText Page(const QString& image, int page, const QString& text,
              const QVector<PageWord>& words = {}) {
    PageText p;
    p.image = image;
    p.page = page;
    p.pageCount = 3;
    p.stamp = {1, 1};
    p.text = text;
    p.words = words;
    return p;
}

// The image window's view as shown on screen (the overlay included).
QImage Shown(ImageMan* view) {
    view->repaint();
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
// The page as the document renders it for printing.
QImage Printed(ImageMan* view) {
    QImage out(64, 48, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    view->Document().Render(p, QRectF(0, 0, 64, 48));
    return out;
}
} // namespace

class TestPageTextSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<LitesearchFixture> fx;

    int PageTextEntry(Litesearch* w) const { return w->Fieldbox(0)->findText("(Page text)"); }

private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }
    void init() {
        QFETCH_GLOBAL(QString, backend);
        QString uri;
        if (backend == QLatin1String("postgresql")) {
            FILOMAT_PGSERVER(pg);
            uri = pg->NewArchive();
        }
        fx = std::make_unique<LitesearchFixture>();
        fx->Create(QStringLiteral("Letters"), LitesearchFixture::Letters(), uri);
        fx->AddLetters({{"Miller", "1997-01-15", 150.0, 1, "/a/1.tif"},
                        {"Mildred Bank", "1997-02-14", QVariant(), 2, "/a/2.tif"},
                        {"First Bank", "1997-03-31", 100.0, 3, "/a/3.tif"}});
    }
    void cleanup() { fx.reset(); }

    void notOfferedWithoutTheIndex() {
        Litesearch* w = fx->Show();
        QCOMPARE(PageTextEntry(w), -1);
    }

    void pageTextFindsRecords_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("sender"); // a second criterion: Sender starts with
        QTest::addColumn<bool>("andJoin");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("accents and case") << "HANGESCHRANKE" << "" << true << QStringList{"Mildred Bank"};
        QTest::newRow("or") << "hangeschranke OR garden" << "" << true
                            << QStringList{"Mildred Bank", "First Bank"};
        QTest::newRow("and a field") << "invoice" << "Mil" << true << QStringList{"Miller", "Mildred Bank"};
        QTest::newRow("and a field, fewer") << "kitchen" << "Mil" << true << QStringList{"Miller"};
        QTest::newRow("or a field") << "garden" << "Mill" << false << QStringList{"Miller", "First Bank"};
        QTest::newRow("phrase") << "\"kitchen invoice\"" << "" << true << QStringList{};
        QTest::newRow("fts syntax is words") << "text:garden NEAR(" << "" << true << QStringList{};
    }
    void pageTextFindsRecords() {
        QFETCH(QString, words);
        QFETCH(QString, sender);
        QFETCH(bool, andJoin);
        QFETCH(QStringList, found);
        OpenFullTextIndex(DefaultWorkspace()->OpenDatabase(fx->path))
            ->Store({Page("/a/1.tif", 0, "invoice for the kitchen"),
                     Page("/a/2.tif", 1, "Angebot: Hängeschränke, invoice"),
                     Page("/a/3.tif", 0, "the garden"), Page("/b/9.tif", 0, "garden of no record")});
        Litesearch* w = fx->Show();
        const int entry = PageTextEntry(w);
        QVERIFY(entry >= 0);
        QCOMPARE(w->Fieldbox(1)->findText("(Page text)"), entry);
        // Typed into the window as the user does.
        LitesearchFixture::SetRow(w, 0, entry, 2, QString());
        QTest::keyClicks(w->criteriabox(0), words);
        QCOMPARE(w->criteriabox(0)->text(), words);
        if (!sender.isEmpty()) LitesearchFixture::SetRow(w, 1, 0, 1, sender);
        w->Andor(andJoin ? 0 : 1)->setChecked(true);
        w->findChild<QAction*>("mnuSearch")->trigger();
        QVERIFY(fx->dialogs.calls.isEmpty());
        QCOMPARE(App().QueryCriteria[0], "[Imagefile] IN (PAGES WITH '" + words + "')");
        QStringList senders = LitesearchFixture::Column(w->Thegrid(), 0);
        senders.removeAll(QString());
        QCOMPARE(senders, found);
    }

    // F12 and stepping through the results show each image on its first matching page.
    void resultImagesOpenOnTheMatchingPage() {
        const QString a = fx->WriteTiff("a.tif", 3), b = fx->WriteTiff("b.tif", 2);
        fx->AddLetters({{"Doc A", QVariant(), 1.0, 3, a}, {"Doc B", QVariant(), 1.0, 2, b}});
        OpenFullTextIndex(DefaultWorkspace()->OpenDatabase(fx->path))
            ->Store({Page(a, 0, "nothing here"), Page(a, 2, "the garden gate"),
                     Page(b, 0, "garden chairs"), Page(b, 1, "garden table")});
        Litesearch* w = fx->Show();
        LitesearchFixture::SetRow(w, 0, PageTextEntry(w), 2, "gate OR chairs OR table");
        w->RunQuery();
        QStringList senders = LitesearchFixture::Column(w->Thegrid(), 0);
        senders.removeAll(QString());
        QCOMPARE(senders, QStringList({"Doc A", "Doc B"}));
        auto shown = [] {
            frmImage* im = App().CurrentImage;
            return im ? QStringLiteral("%1:%2").arg(im->ImageMan1()->FileName()).arg(im->ImageMan1()->Page())
                      : QString();
        };
        w->ShowCurrentImage();
        QCOMPARE(shown(), a + ":2");
        OpenNextQueryImage();
        QCOMPARE(shown(), b + ":0");
        OpenPriorQueryImage();
        QCOMPARE(shown(), a + ":2");
        QVERIFY2(App().CurrentImage->Caption().endsWith("Page 3 of 3"), qPrintable(App().CurrentImage->Caption()));
    }

    // The words found are marked on the page shown, from their stored boxes, in the view
    // only: what is saved or printed is the page as filed. Other files show no marks.
    void resultImagesMarkTheWordsFound() {
        const QString a = fx->WriteTiff("a.tif", 3), b = fx->WriteTiff("b.tif", 2);
        const QString other = fx->WriteTiff("other.tif", 1);
        fx->AddLetters({{"Doc A", QVariant(), 1.0, 3, a}, {"Doc B", QVariant(), 1.0, 2, b}});
        const QRect gate(2, 2, 8, 5), gardens(12, 2, 12, 5), fence(2, 12, 10, 5), gate2(14, 12, 9, 6);
        OpenFullTextIndex(DefaultWorkspace()->OpenDatabase(fx->path))
            ->Store({Page(a, 0, "nothing here", {{QRect(1, 1, 5, 5), "nothing"}}),
                     Page(a, 1, "the fence", {{fence, "fence"}}),
                     Page(a, 2, "GATE Gärten, fence gate.",
                          {{gate, "GATE"}, {gardens, "Gärten,"}, {fence, "fence"}, {gate2, "gate."}}),
                     Page(b, 1, "gartenzwerg", {{gardens, "Gartenzwerg"}})});
        Litesearch* w = fx->Show();
        LitesearchFixture::SetRow(w, 0, PageTextEntry(w), 2, "gart* NOT fence");
        w->RunQuery();
        QStringList senders = LitesearchFixture::Column(w->Thegrid(), 0);
        senders.removeAll(QString());
        QCOMPARE(senders, QStringList({"Doc B"}));
        LitesearchFixture::SetRow(w, 0, PageTextEntry(w), 2, "garten* OR gate");
        w->RunQuery();
        w->ShowCurrentImage();
        ImageMan* view = App().CurrentImage->ImageMan1();
        QCOMPARE(view->FileName() + ":" + QString::number(view->Page()), a + ":2");
        QCOMPARE(view->Highlights(), QVector<QRect>({gate, gardens, gate2}));

        // Drawn over the words at every zoom; the filed page, Save As and printing unchanged.
        const QImage page = view->CurrentImage();
        const QImage printed = Printed(view);
        for (double zoom : {100.0, 300.0}) {
            view->SetFitMode(0);
            view->SetZoom(zoom);
            const QImage screen = Shown(view);
            view->SetHighlights({});
            const QImage plain = Shown(view);
            view->SetHighlights({gate, gardens, gate2});
            auto at = [&](const QImage& im, QPoint p) { // page pixel p's centre on screen
                const QPointF c = view->WidgetToImage(QPointF(0, 0));
                return im.pixel(QPointF((p.x() + 0.5 - c.x()) * view->ScaleX(),
                                        (p.y() + 0.5 - c.y()) * view->ScaleY()).toPoint());
            };
            QVERIFY2(at(screen, gate.center()) != at(plain, gate.center()), "no mark over a found word");
            QCOMPARE(at(screen, fence.center()), at(plain, fence.center()));
        }
        QCOMPARE(view->CurrentImage(), page);
        QVERIFY(!view->Modified());
        QCOMPARE(Printed(view), printed);
        const QString saved = fx->dir.filePath("saved.tif");
        view->SaveToFile(saved);
        QCOMPARE(Codecs::Open(saved)->ReadPage(0).image.convertToFormat(QImage::Format_Mono),
                 page.convertToFormat(QImage::Format_Mono));
        QCOMPARE(view->Highlights().size(), 3);

        // Stepping on marks the next result's words; another page or file has none.
        OpenNextQueryImage();
        QCOMPARE(view->FileName() + ":" + QString::number(view->Page()), b + ":1");
        QCOMPARE(view->Highlights(), QVector<QRect>({gardens}));
        OpenPriorQueryImage();
        QCOMPARE(view->Highlights(), QVector<QRect>({gate, gardens, gate2}));
        view->SetPage(1);
        view->SetPage(2);
        QVERIFY(view->Highlights().isEmpty()); // gone with the other page, not only hidden
        OpenNextQueryImage();
        QCOMPARE(view->Highlights(), QVector<QRect>({gardens}));
        view->SetFileName(other);
        QVERIFY(view->Highlights().isEmpty());
        view->SetFileName(b, 1);
        QVERIFY(view->Highlights().isEmpty());
    }
};

FILOMAT_TEST(TestPageTextSearch)
#include "tst_pagetextsearch.moc"
