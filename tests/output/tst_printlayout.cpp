/*
 * Checks the print arithmetic with figures worked out by hand, then the recording of a page's
 * drawing. PrintRectangle turns a PrintPlacement into a rectangle in twips, either from a scale in
 * percent or fitted into the printable area; PagesToPrint and ScalePreset turn the dialog's texts
 * and the page's resolution into a page range and an opening scale. RecordedDrawing runs a drawing
 * function once, keeps its images as pieces and can replay them on another painter, which must
 * give the same pixels as drawing directly.
 */
#include "output/printlayout.h"
#include "output/recordeddrawing.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QPainterPath>
#include <QTest>

// The print dialog's arithmetic: page ranges, the opening scale and the page's place; the
// page's drawing recorded off the printer.
class TestPrintLayout : public QObject {
    Q_OBJECT
private slots:
    void workedExample() {
        PrintPlacement p;
        p.twipsPerPixel = 15;
        p.imageWidth = 1700;
        p.imageHeight = 2200;
        p.offsetLeft = 0.5;
        p.offsetTop = 0.25;
        p.unitTwips = OffsetUnitTwips(1);
        p.scale = 50;
        // Offsets are 0.5 x 1440 = 720 and 0.25 x 1440 = 360 twips. The size is 1700 x 15 x 50 % =
        // 12750 by 2200 x 15 x 50 % = 16500, so the far corner is 13470, 16860.
        QCOMPARE(PrintRectangle(p), QRectF(QPointF(720, 360), QPointF(13470, 16860)));
        // Centimetres: 576 twips each.
        p.unitTwips = OffsetUnitTwips(2);
        p.offsetLeft = 1.5;
        QCOMPARE(PrintRectangle(p).topLeft(), QPointF(864, 144));
    }

    // The offsets leave 9000 x 12000 twips, and the smaller ratio decides. 100 x 400 pixels get
    // 12000 / 400 = 30 twips each, so 3000 x 12000; 900 x 100 get 9000 / 900 = 10, so 9000 x 1000.
    // The third page counts as 400 x 800, which gives 15 and 6000 x 12000. A resolution of 0 means
    // no stretching.
    void fitStaysWithinThePrintableArea_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("dpiX");
        QTest::addColumn<double>("dpiY");
        QTest::addColumn<QRectF>("expected");
        // Printable 10000 x 15000 twips, offsets 1000 and 3000 twips.
        QTest::newRow("tall page: the height binds")
            << 100 << 400 << 200.0 << 200.0 << QRectF(1000, 3000, 3000, 12000);
        QTest::newRow("wide page: the width binds")
            << 900 << 100 << 0.0 << 0.0 << QRectF(1000, 3000, 9000, 1000);
        // 200 x 100 dpi: shown twice as high, and fitted with that height.
        QTest::newRow("two resolutions")
            << 400 << 400 << 200.0 << 100.0 << QRectF(1000, 3000, 6000, 12000);
    }
    void fitStaysWithinThePrintableArea() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, dpiX);
        QFETCH(double, dpiY);
        QFETCH(QRectF, expected);
        PrintPlacement p;
        p.imageWidth = width;
        p.imageHeight = height;
        p.resolutionX = dpiX;
        p.resolutionY = dpiY;
        p.offsetLeft = 1000;
        p.offsetTop = 3000;
        // With a unit of one twip the offsets above are plain twips.
        p.unitTwips = 1;
        p.fit = true;
        p.printableWidth = 10000;
        p.printableHeight = 15000;
        const QRectF r = PrintRectangle(p);
        QCOMPARE(r, expected);
        QVERIFY(r.bottom() <= 15000 && r.right() <= 10000);
    }

    void twoResolutionsStretchDownwards() {
        // A 200 x 100 dpi page at scale 50: 400 x 200 pixels make a square below the offset.
        PrintPlacement p;
        p.imageWidth = 400;
        p.imageHeight = 200;
        p.resolutionX = 200;
        p.resolutionY = 100;
        p.offsetTop = 360;
        p.unitTwips = 1;
        p.scale = 50;
        // Across: 400 x 15 x 50 % = 3000. Down: 200 rows x 200 / 100 = 400, which again gives
        // 3000. The 15 twips per pixel come from the default, as this test leaves them unset.
        QCOMPARE(PrintRectangle(p), QRectF(0, 360, 3000, 3000));
    }

    // The boxes count pages from 1, while first is an index from 0: "118" to "150" of 120 pages
    // starts at 117 and is cut to 120 - 117 = 3 pages. Both ends are raised to page 1, so "-3" to
    // "0" prints the first page. A reversed range is empty and raises no error. With a single page
    // even "x" is accepted.
    void pagesToPrint_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("pages");
        QTest::newRow("current page") << "2"
                                      << "2" << 5 << 1 << 1;
        QTest::newRow("5 to 3 prints nothing") << "5"
                                               << "3" << 5 << 4 << 0;
        QTest::newRow("to 120 of 120") << "118"
                                       << "120" << 120 << 117 << 3;
        QTest::newRow("to 150 of 120: to the last") << "118"
                                                    << "150" << 120 << 117 << 3;
        QTest::newRow("0 and below start at the first") << "-3"
                                                        << "0" << 5 << 0 << 1;
        QTest::newRow("one page whatever the boxes say") << "7"
                                                         << "x" << 1 << 0 << 1;
        QTest::newRow("blanks around") << " 2 "
                                       << " 3" << 5 << 1 << 2;
    }
    void pagesToPrint() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(int, pages);
        const PrintPages r = PagesToPrint(from, to, count);
        QCOMPARE(r.Count(), pages);
        // In an empty range first has no meaning, so it is compared only when there are pages.
        if (pages) QCOMPARE(r.first, first);
    }

    void pageBoxesMustHoldNumbers() {
        // Error 13 is a type mismatch and 6 an overflow, numbered as in Visual Basic; either will
        // do for these texts. An empty page box is refused, unlike a blank text given to
        // BoxNumber, which counts as 0.
        for (const auto& [from, to] : {std::pair{"", "2"}, {"2", "two"}, {"1", "99999"}}) {
            const Error e = CatchError([&] { PagesToPrint(from, to, 5); });
            QVERIFY2(e.number() == 13 || e.number() == 6, qPrintable(from + QString("|") + to));
        }
        QCOMPARE(CatchError([] { BoxNumber("1,5x"); }).number(), 13);
        QCOMPARE(BoxNumber("  "), 0.0);
    }

    // A known resolution wins, even over a fitted page: 10000 / 200 = 50, and 10000 / 300 is cut
    // to 33. Without one, a fitted page shows its own scale with two decimals and no leading zero,
    // as in ".50"; otherwise the magnification, here 48, is used.
    void scalePreset_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("fitted");
        QTest::addColumn<double>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("100 dpi") << 100.0 << false << 0.0 << "100";
        QTest::newRow("200 dpi") << 200.0 << true << 20.0 << "50";
        QTest::newRow("300 dpi") << 300.0 << false << 0.0 << "33";
        QTest::newRow("fitted, no resolution") << 0.0 << true << 37.5 << "37.50";
        QTest::newRow("fitted below 1 %") << 0.0 << true << 0.5 << ".50";
        QTest::newRow("magnification") << 0.0 << false << 0.0 << "48";
    }
    void scalePreset() {
        QFETCH(double, dpi);
        QFETCH(bool, fitted);
        QFETCH(double, shown);
        QFETCH(QString, expected);
        QCOMPARE(ScalePreset(dpi, fitted, shown, 48), expected);
    }

    void recordedImagesReplayWithTheirPlaceAndColours() {
        QImage page(37, 5, QImage::Format_Mono); // white 0, black 1, as bilevel pages decode
        page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        page.fill(0);
        // A sparse pattern, with x % 5 staying inside the five rows, so that a shifted, mirrored
        // or inverted page would not compare equal.
        for (int x = 0; x < 37; x += 3)
            page.setPixel(x, x % 5, 1);
        QImage like(200, 100, QImage::Format_RGB32);
        const RecordedDrawing drawing(like, [&](QPainter* p) {
            p->translate(10, 20);
            p->setRenderHint(QPainter::SmoothPixmapTransform, false);
            p->drawImage(QRectF(0, 0, 74, 10), page, QRectF(page.rect()));
        });
        QVERIFY(drawing.Replayable());
        QCOMPARE(drawing.Pieces().size(), size_t(1));
        const RecordedDrawing::Piece& piece = drawing.Pieces()[0];
        // The recorded piece has black at index 0 and white at 1, the reverse of the page's table.
        // Its bits must therefore be flipped as well, which the comparison of each pixel's colour
        // below confirms.
        QCOMPARE(piece.image.color(0), qRgb(0, 0, 0));
        QCOMPARE(piece.image.color(1), qRgb(255, 255, 255));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x)
                QCOMPARE(piece.image.pixel(x, y), page.pixel(x, y));
        // Replayed, the page lands where it was drawn, as dark as drawn directly.
        QImage direct(200, 100, QImage::Format_RGB32), replayed = direct;
        // Both images start as the same grey, since a new QImage holds undefined pixels and the
        // comparison also covers the area around the page.
        direct.fill(Qt::gray);
        replayed.fill(Qt::gray);
        {
            QPainter p(&direct);
            p.translate(10, 20);
            p.drawImage(QRectF(0, 0, 74, 10), page, QRectF(page.rect()));
        }
        {
            QPainter p(&replayed);
            // The painter here has no translation: the shift by 10, 20 and the doubling from 37 x
            // 5 to 74 x 10 must come from the recording.
            drawing.ReplayOn(&p);
        }
        QCOMPARE(replayed, direct);
        // Anything but images is drawn on the page itself.
        const RecordedDrawing lines(like, [](QPainter* p) {
            // An image comes first on purpose: the line after it makes the whole drawing unfit for
            // replay, and the piece already taken must not remain.
            p->drawImage(QPointF(0, 0), QImage(4, 4, QImage::Format_RGB32));
            p->drawLine(0, 0, 10, 10);
        });
        QVERIFY(!lines.Replayable());
        QVERIFY(lines.Pieces().empty());
    }
};

FILOMAT_TEST(TestPrintLayout)
#include "tst_printlayout.moc"
