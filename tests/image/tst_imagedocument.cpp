// The image document on its own, without a view: what printing, Save As, filing and the
// tools rely on.
#include "codecfixtures.h"
#include "image/imagedocument.h"
#include "tests/testmain.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestImageDocument : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // A three-page TIFF whose pages differ (mono, grey-ish palette, colour).
    QString ThreePages() {
        const QString path = dir.filePath("three.tif");
        QFile::remove(path);
        Codecs::WritePage(path, CodecFixtures::Page("mono", 40, 30), false);
        Codecs::WritePage(path, CodecFixtures::Page("indexed8", 50, 20), true);
        Codecs::WritePage(path, CodecFixtures::Page("rgb", 60, 10), true);
        return path;
    }
    static QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

private slots:
    // Loading and paging: the page held, its facts, a signal for each change; a page
    // outside the file is refused and the page held stays.
    void loadsAndPages() {
        const QString path = ThreePages();
        ImageDocument doc;
        QSignalSpy changed(&doc, &ImageDocument::Changed);
        doc.Load(path, 1);
        QCOMPARE(doc.PageCount(), 3);
        QCOMPARE(doc.Page(), 1);
        QCOMPARE(doc.Current().image.size(), QSize(50, 20));
        QCOMPARE(doc.Kind(), ImageKind::Pixels);
        QCOMPARE(doc.Aspect(), 667); // 300 x 200 dpi
        QVERIFY(changed.count() >= 1);
        const int before = changed.count();
        doc.SetPage(2);
        QCOMPARE(doc.Current().image.size(), QSize(60, 10));
        QCOMPARE(changed.count(), before + 1);
        bool refused = false;
        try {
            doc.SetPage(3);
        } catch (const Error& e) {
            refused = e.number() == ImageError::InvalidValue;
        }
        QVERIFY(refused);
        QVERIFY(!doc.ErrString().isEmpty());
        QCOMPARE(doc.Page(), 2);
        doc.Load(QString());
        QVERIFY(!doc.HasImage());
        QCOMPARE(doc.PageCount(), 0);
    }

    // Saving the selection writes its pixels; the next load selects the whole page.
    void savesTheSelection() {
        ImageDocument doc;
        doc.Load(ThreePages(), 2);
        const QImage page = Rgb(doc.Current().image);
        doc.SetSelection(QRect(10, 2, 20, 5));
        QCOMPARE(doc.Selection(), QRect(10, 2, 20, 5));
        const QString out = dir.filePath("part.png");
        doc.Save(out, PageSaveSettings{});
        QCOMPARE(Rgb(Codecs::Open(out)->ReadPage(0).image), page.copy(10, 2, 20, 5));
        doc.SetPage(0);
        QVERIFY(doc.SelectionIsWholePage());
    }

    // Appending the pages one by one rebuilds the file; forceTiff writes TIFF whatever
    // the name says.
    void appendsPages() {
        ImageDocument doc;
        doc.Load(ThreePages());
        const QString out = dir.filePath("copy.dat");
        PageSaveSettings settings;
        settings.forceTiff = true;
        for (int p : {2, 0}) {
            doc.SetPage(p);
            doc.Save(out, settings);
            settings.append = true;
        }
        auto saved = Codecs::Open(out);
        QCOMPARE(saved->Format(), QString("TIFF"));
        QCOMPARE(saved->PageCount(), 2);
        QCOMPARE(saved->ReadPage(0).image.size(), QSize(60, 10));
        QCOMPARE(Rgb(saved->ReadPage(1).image), Rgb(doc.Current().image));
        QVERIFY(ForcesTiff(" extension = tif "));
        QVERIFY(!ForcesTiff(""));
    }

    // Render draws the page into the rectangle given, on any painter.
    void rendersIntoARectangle() {
        ImageDocument doc;
        doc.Load(ThreePages(), 2);
        QImage canvas(200, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            doc.Render(p, QRectF(20, 30, 60, 10));
        }
        QCOMPARE(canvas.copy(20, 30, 60, 10), Rgb(doc.Current().image));
        QCOMPARE(canvas.pixel(10, 10), qRgb(255, 255, 255));
    }

    // Edits: rotation turns the pixels and drops the file name; inverting twice restores.
    void editsThePixels() {
        ImageDocument doc;
        doc.Load(ThreePages(), 0);
        const QImage page = Rgb(doc.Current().image);
        doc.Invert();
        QVERIFY(doc.Modified());
        doc.Invert();
        QCOMPARE(Rgb(doc.Current().image), page);
        doc.Rotate(90);
        QCOMPARE(doc.Current().image.size(), QSize(30, 40));
        QCOMPARE(doc.FileName(), QString());
        QCOMPARE(QColor(doc.Current().image.pixel(30 - 1 - 5, 7)), QColor(page.pixel(7, 5)));
    }
};
FILOMAT_TEST(TestImageDocument)
#include "tst_imagedocument.moc"
