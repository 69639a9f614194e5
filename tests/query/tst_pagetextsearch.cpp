// Search Lite's "(Page text)" field: offered when the archive holds the pages' text,
// its filter taken as words (without regard to case or accents), combined with a field
// criterion by AND or OR, the results records as for any field.
#include "archive/fulltext.h"
#include "imaging/frmimage.h"
#include "litesearch_fixture.h"
#include "query/querynavigation.h"
#include "widgets/imageman.h"
#include "query/querystatement.h"
#include "tests/testmain.h"

namespace {
PageText Page(const QString& image, int page, const QString& text) {
    PageText p;
    p.image = image;
    p.page = page;
    p.pageCount = 3;
    p.stamp = {1, 1};
    p.text = text;
    return p;
}
} // namespace

class TestPageTextSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<LitesearchFixture> fx;

    int PageTextEntry(Litesearch* w) const { return w->Fieldbox(0)->findText("(Page text)"); }

private slots:
    void init() {
        fx = std::make_unique<LitesearchFixture>();
        fx->Create();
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
        LitesearchFixture::SetRow(w, 0, entry, 2, words);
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
};

FILOMAT_TEST(TestPageTextSearch)
#include "tst_pagetextsearch.moc"
