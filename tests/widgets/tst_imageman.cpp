/*
 * Feeds ImageMan generated pictures and checks its geometry, mouse and key signals, painting,
 * edits and clipboard use. Most tests paste a picture first, because edits on an empty component
 * are refused, and then set zoom, aspect and fit mode, which together give the scale. Scroll
 * ranges follow from that scale, and mouse positions given in widget pixels come back from the
 * signals as image pixels. Painting is judged by single pixels, taken from a grab of the widget or
 * from an image handed over as render target. Refused calls are recognised by their error number.
 */
#include "system/error.h"
#include "widgets/imageman.h"
#include "tests/widgets/imagetest.h"
#include "tests/testmain.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

using namespace ImageTest;

class TestImageMan : public QObject {
    Q_OBJECT
private slots:
    void zoomFitAndAspect_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        // In mode 0 the horizontal scale is zoom / 100, and the vertical one is that times 1000 /
        // aspect. An aspect of 1000 therefore means square pixels.
        QTest::newRow("zoom 48") << QSize(2480, 3508) << QSize(600, 400) << 0 << 48.0 << 1000
                                 << 0.48 << 0.48;
        QTest::newRow("fax aspect")
            << QSize(1728, 1103) << QSize(600, 400) << 0 << 100.0 << 480 << 1.0 << 1000.0 / 480;
        QTest::newRow("fit, width limits")
            << QSize(800, 400) << QSize(400, 300) << 1 << 100.0 << 1000 << 0.5 << 0.5;
        // The smaller ratio wins, so that the whole picture fits: 400 / 400 is 1, 300 / 800 is
        // 0.375.
        QTest::newRow("fit, height limits")
            << QSize(400, 800) << QSize(400, 300) << 1 << 100.0 << 1000 << 0.375 << 0.375;
        // With aspect 500 the 500 rows count as 1000, so the picture fits as a square: 400 / 1000
        // is 0.4 across, and twice that down.
        QTest::newRow("fit with aspect")
            << QSize(1000, 500) << QSize(400, 400) << 1 << 100.0 << 500 << 0.4 << 0.8;
        // Mode 2 scales each axis on its own, 400 / 800 and 300 / 400, and gives up the
        // proportions.
        QTest::newRow("stretch") << QSize(800, 400) << QSize(400, 300) << 2 << 100.0 << 1000 << 0.5
                                 << 0.75;
    }
    void zoomFitAndAspect() {
        QFETCH(QSize, image);
        QFETCH(QSize, window);
        QFETCH(int, fitMode);
        QFETCH(double, zoom);
        QFETCH(int, aspect);
        QFETCH(double, sx);
        QFETCH(double, sy);
        auto m = Shown(window);
        Paste(*m, Mono(image.width(), image.height()));
        m->SetZoom(zoom);
        // Has to follow the paste, which sets an aspect of its own from the picture's resolution,
        // as the rotate test shows.
        m->SetAspectValue(aspect);
        m->SetFitMode(fitMode);
        // Fitting changes the scale but not the stored zoom.
        QCOMPARE(m->Zoom(), zoom);
        QVERIFY(std::abs(m->ScaleX() - sx) < 1e-9);
        QVERIFY(std::abs(m->ScaleY() - sy) < 1e-9);
    }

    void scrollRangeFollowsTheShownSize() {
        auto m = Shown(QSize(600, 400));
        Paste(*m, Mono(2480, 3508));
        m->SetZoom(48); // 1190 x 1684 on screen
        // Far past the end on purpose: the position is cut to the shown size less the visible
        // part, and each scroll bar takes its thickness from that part.
        m->SetScrollX(100000);
        m->SetScrollY(100000);
        QCOMPARE(m->ScrollX(), 1190 - (600 - BarWidth(*m)));
        QCOMPARE(m->ScrollY(), 1684 - (400 - BarHeight(*m)));
        m->SetScrollX(-5);
        QCOMPARE(m->ScrollX(), 0);
        m->SetFitMode(1); // fitted: nothing to scroll
        m->SetScrollY(50);
        QCOMPARE(m->ScrollY(), 0);
    }

    void selectionInImagePixels_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRectF>("expected"); // left, top to right, bottom
        // Image position is (scroll + mouse) / scale: (100 + 10) / 2 = 55 and (50 + 20) / 2 = 35.
        QTest::newRow("zoom 200, scrolled")
            << QSize(1000, 800) << 0 << 200.0 << 1000 << QPoint(100, 50) << QPoint(10, 20)
            << QPoint(110, 220) << QRectF(QPointF(55, 35), QPointF(105, 135));
        // The page shows as 100 x 50, centred at (150, 175) in the 400 x 400 window. So x 160
        // gives (160 - 150) / 0.5 = 20, and y 210 gives (210 - 175) / 0.5 = 70.
        QTest::newRow("zoom 50, centred")
            << QSize(200, 100) << 0 << 50.0 << 1000 << QPoint() << QPoint(160, 185)
            << QPoint(200, 210) << QRectF(QPointF(20, 20), QPointF(100, 70));
        // The scales are 0.4 and 0.8 and the page fills the window, so (40, 80) becomes (100, 100)
        // and (200, 240) becomes (500, 300).
        QTest::newRow("fitted with aspect")
            << QSize(1000, 500) << 1 << 100.0 << 500 << QPoint() << QPoint(40, 80)
            << QPoint(200, 240) << QRectF(QPointF(100, 100), QPointF(500, 300));
        // The corners are put in order whichever way the drag went, and the point (1, 1), outside
        // the centred page, is cut to the page's corner (0, 0).
        QTest::newRow("backwards, past the edge")
            << QSize(200, 100) << 0 << 50.0 << 1000 << QPoint() << QPoint(200, 210) << QPoint(1, 1)
            << QRectF(QPointF(0, 0), QPointF(100, 70));
    }
    void selectionInImagePixels() {
        QFETCH(QSize, image);
        QFETCH(int, fitMode);
        QFETCH(double, zoom);
        QFETCH(int, aspect);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRectF, expected);
        auto m = Shown(QSize(400, 400));
        Paste(*m, Mono(image.width(), image.height()));
        m->SetZoom(zoom);
        m->SetAspectValue(aspect);
        m->SetFitMode(fitMode);
        // Scrolling comes last because positions are cut to the range that zoom, aspect and fit
        // mode produce.
        m->SetScrollX(scroll.x());
        m->SetScrollY(scroll.y());
        m->SetSelectionEnabled(true);
        QSignalSpy rect(m.get(), &ImageMan::RectangleSelected);
        QSignalSpy click(m.get(), &ImageMan::ImageClick);
        QTest::mousePress(m.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(m.get(), (from + to) / 2);
        QTest::mouseMove(m.get(), to);
        QTest::mouseRelease(m.get(), Qt::LeftButton, {}, to);
        QCOMPARE(rect.count(), 1);
        const QList<QVariant> a = rect.first();
        QCOMPARE(QRectF(QPointF(a[0].toDouble(), a[1].toDouble()),
                        QPointF(a[2].toDouble(), a[3].toDouble())),
                 expected);
        // A drag reports a rectangle or a click, not both; the next test covers the opposite case.
        QCOMPARE(click.count(), 0);
    }

    void clicksKeysAndModifiers() {
        auto m = Shown(QSize(400, 300));
        Paste(*m, Mono(200, 100));
        m->SetZoom(100); // 200 x 100 centred at (100, 100)
        QSignalSpy click(m.get(), &ImageMan::ImageClick);
        QSignalSpy down(m.get(), &ImageMan::ImageMouseDown);
        QSignalSpy rect(m.get(), &ImageMan::RectangleSelected);
        QSignalSpy dbl(m.get(), &ImageMan::ImageDoubleClick);
        QSignalSpy key(m.get(), &ImageMan::ImageKeyDown);
        m->SetSelectionEnabled(true);
        QTest::mouseClick(m.get(), Qt::LeftButton, {}, QPoint(150, 120));
        QCOMPARE(click.count(), 1); // no drag: a click, no rectangle
        QCOMPARE(rect.count(), 0);
        QTest::mousePress(m.get(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
                          QPoint(110, 130));
        QTest::mouseRelease(m.get(), Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier,
                            QPoint(110, 130));
        // The left click above already counted as one press.
        QCOMPARE(down.count(), 2);
        // The signal carries the button, the modifiers and the image position. Right is button 2,
        // Shift and Ctrl together are 3, and (110, 130) less the page's corner (100, 100) is (10,
        // 30).
        QCOMPARE(down.last()[0].toInt(), 2);
        QCOMPARE(down.last()[1].toInt(), 3);
        QCOMPARE(down.last()[2].toDouble(), 10.0);
        QCOMPARE(down.last()[3].toDouble(), 30.0);
        QTest::mouseDClick(m.get(), Qt::LeftButton, {}, QPoint(150, 120));
        QCOMPARE(dbl.count(), 1);
        QTest::keyClick(m.get(), Qt::Key_PageDown, Qt::AltModifier);
        QCOMPARE(key.last()[0].toInt(), int(Qt::Key_PageDown));
        // Alt alone is 4, so it adds to the 3 of Shift and Ctrl without overlap.
        QCOMPARE(key.last()[1].toInt(), 4);
    }

    void pointerShapes() {
        ImageMan m;
        // Shape 0 comes last, so the arrow is tested as a change back from another pointer.
        const QList<QPair<int, Qt::CursorShape>> shapes = {
            {2, Qt::CrossCursor}, {11, Qt::WaitCursor}, {0, Qt::ArrowCursor}};
        for (const auto& [shape, cursor] : shapes) {
            m.SetPointerShape(shape);
            QCOMPARE(m.PointerShape(), shape);
            QCOMPARE(m.cursor().shape(), cursor);
        }
    }

    void paintsScaledPage() {
        // A page whose left half is black shows black on the left at 50 %, smooth or fast.
        for (int method : {3, 0}) {
            auto m = Shown(QSize(300, 200));
            Paste(*m, Mono(400, 200, 200));
            m->SetDisplayScaling(method);
            m->SetZoom(50); // 200 x 100, centred at (50, 50)
            const QImage shot = m->grab().toImage();
            // The edge between black and white falls at x 150 at both zooms. The samples keep well
            // away from it, since smooth scaling may leave grey there.
            QCOMPARE(qGray(shot.pixel(60, 100)), 0);
            QCOMPARE(qGray(shot.pixel(240, 100)), 255);
            m->SetZoom(25); // redrawn at the new scale: 100 x 50 at (100, 75)
            const QImage small = m->grab().toImage();
            QCOMPARE(qGray(small.pixel(110, 100)), 0);
            QCOMPARE(qGray(small.pixel(190, 100)), 255);
        }
    }

    void paintsTheScrolledPart() {
        auto m = Shown(QSize(300, 200));
        Paste(*m, Mono(400, 300, 200)); // left half black
        m->SetZoom(100);
        // At 100 % widget x is image x less 150, so the edge at image x 200 shows at 50, between
        // the two samples.
        m->SetScrollX(150);
        const QImage shot = m->grab().toImage();
        QCOMPARE(qGray(shot.pixel(10, 50)), 0);    // image x 160
        QCOMPARE(qGray(shot.pixel(100, 50)), 255); // image x 250
    }

    void reduceColours() {
        ImageMan m;
        QImage many(64, 64, QImage::Format_RGB32);
        // Red follows x and green follows y, so all 4096 pixels differ and a palette of 256 cannot
        // hold them.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                many.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
        Paste(m, many);
        // The count tells what the format can hold, 2 to the power of 24, not the 4096 colours in
        // use.
        QCOMPARE(m.ColorCount(), 16777216);
        m.ReduceColors(256, false, true);
        QCOMPARE(m.CurrentImage().format(), QImage::Format_Indexed8);
        QVERIFY(m.ColorCount() <= 256);
        Paste(m, Mono(8, 8, 2));
        m.ReduceColors(256, false, true); // already fewer colours: left alone
        QCOMPARE(m.CurrentImage().depth(), 1);
        QVERIFY(!m.CurrentImage().isNull());
    }

    void renderIntoImage_data() {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<QRgb>("ink");
        QTest::newRow("bilevel") << Mono(8, 8, 4) << qRgb(0, 0, 0);
        QTest::newRow("colour") << Colour(8, 8, 4) << qRgb(255, 0, 0);
    }
    void renderIntoImage() {
        QFETCH(QImage, page);
        QFETCH(QRgb, ink);
        ImageMan m;
        Paste(m, page);
        QImage target(100, 100, QImage::Format_RGB32);
        target.fill(qRgb(0, 0, 255));
        {
            // The block ends the painter before the pixels are read and before another painter
            // opens on the same image, which takes one at a time.
            QPainter p(&target);
            m.SetTargetDC(&p);
            m.SetOutLeft(20);
            m.SetOutTop(10);
            m.SetOutRight(60);
            m.SetOutBottom(50);
            m.Render();
        }
        // 8 page pixels fill 40 target pixels, 5 each. The 4 inked columns cover x 20 to 39, so 25
        // is ink and 55 is paper.
        QCOMPARE(target.pixel(25, 30), ink);
        QCOMPARE(target.pixel(55, 30), qRgb(255, 255, 255));
        QCOMPARE(target.pixel(10, 30), qRgb(0, 0, 255)); // outside the rectangle: untouched
        QCOMPARE(target.pixel(30, 55), qRgb(0, 0, 255));
        // Only the source rectangle: the black half fills the whole output.
        m.SetSelLeft(0);
        m.SetSelTop(0);
        // The right and bottom edges belong to the selection: 0 to 3 is 4 columns, exactly the
        // inked half. The output rectangle still holds from the first Render.
        m.SetSelRight(3);
        m.SetSelBottom(7);
        {
            QPainter p(&target);
            m.SetTargetDC(&p);
            m.Render();
        }
        // This point was paper after the first Render, so ink here proves that the selection was
        // stretched over the whole output.
        QCOMPARE(target.pixel(58, 48), ink);
        m.SetTargetDC(nullptr);
        QCOMPARE(ErrorNumberOf([&] { m.Render(); }), 31004);
        QVERIFY(!m.ErrString().isEmpty());
    }

    void bilevelRenderUsesTheDevicePixels() {
        // A checkerboard drawn through a painter that scales by 4: each page pixel becomes
        // 4 x 4 device pixels of pure black or white, not a smoothed blur.
        QImage board(10, 10, QImage::Format_Mono);
        board.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                board.setPixel(x, y, (x + y) & 1);
        ImageMan m;
        Paste(m, board);
        QImage target(40, 40, QImage::Format_RGB32);
        // Blue is neither of the board's colours, so a pixel left unpainted fails the comparison.
        target.fill(Qt::blue);
        {
            QPainter p(&target);
            p.scale(4, 4);
            m.SetTargetDC(&p);
            // The output rectangle is in the painter's coordinates; its 10 units become 40 device
            // pixels.
            m.SetOutLeft(0);
            m.SetOutTop(0);
            m.SetOutRight(10);
            m.SetOutBottom(10);
            m.Render();
        }
        // Dividing by 4 finds the page pixel: (5, 0) belongs to page pixel (1, 0), whose sum is
        // odd, so it is black.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(target.pixel(x, y),
                         ((x / 4 + y / 4) & 1) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }

    void rotate_data() {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<int>("angle");
        // Neither 37 nor 23 is a multiple of 8, so the last byte of a 1-bit row is only partly
        // used, before and after a quarter turn.
        QImage mono(37, 23, QImage::Format_Mono);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                mono.setPixel(x, y, (x * 7 + y * 3) % 5 == 0);
        const QImage colour = mono.convertToFormat(QImage::Format_RGB32);
        for (int angle : {90, 180, 270}) {
            QTest::newRow(qPrintable(QString("bilevel %1").arg(angle))) << mono << angle;
            QTest::newRow(qPrintable(QString("colour %1").arg(angle))) << colour << angle;
        }
    }
    void rotate() {
        QFETCH(QImage, page);
        QFETCH(int, angle);
        ImageMan m;
        Paste(m, WithDpi(page, 204, 98));
        // The aspect is 1000 times vertical over horizontal resolution: 98 / 204 gives 480.
        QCOMPARE(m.AspectValue(), 480);
        m.Rotate(angle);
        // Qt's own transformation is the reference for where each pixel must land.
        const QImage want = page.transformed(QTransform().rotate(angle));
        QVERIFY(SamePixels(m.CurrentImage(), want));
        QCOMPARE(m.CurrentImage().depth(), page.depth()); // bilevel stays 1 bit
        QCOMPARE(m.FileName(), QString());
        QCOMPARE(m.ResolutionX(), angle == 180 ? 204.0 : 98.0);
        // A quarter turn swaps the resolutions and inverts the rounded aspect: 1000000 / 480 is
        // 2083, while 204 / 98 would give 2082. A half turn changes neither.
        QCOMPARE(m.AspectValue(), angle == 180 ? 480 : 2083);
        QCOMPARE(ErrorNumberOf([&] { m.Rotate(45); }), 380);
    }

    void invert() {
        ImageMan m;
        Paste(m, Mono(4, 2, 1));
        m.Invert();
        QCOMPARE(m.CurrentImage().pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(m.CurrentImage().pixel(3, 1), qRgb(0, 0, 0));
        QCOMPARE(m.ColorCount(), 2);
        QImage pal(3, 1, QImage::Format_Indexed8);
        pal.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 0)});
        pal.setPixel(0, 0, 0);
        pal.setPixel(1, 0, 1);
        pal.setPixel(2, 0, 1);
        Paste(m, pal);
        m.Invert();
        // Each palette channel becomes 255 less its value: 10, 20, 30 turn into 245, 235, 225.
        QCOMPARE(m.CurrentImage().pixel(0, 0), qRgb(245, 235, 225));
        QCOMPARE(m.CurrentImage().pixel(1, 0), qRgb(55, 155, 255));
        Paste(m, Colour(2, 1, 1));
        m.Invert();
        QCOMPARE(m.CurrentImage().pixel(0, 0), qRgb(0, 255, 255));
    }

    void copyAndPaste() {
        ImageMan m;
        Paste(m, WithDpi(Mono(100, 50, 10), 300, 300));
        // Both edges count: 5 to 24 is 20 columns and 2 to 11 is 10 rows. Page columns 5 to 9 are
        // black, so the copy is black up to its x 4 and white from 5.
        m.SetSelLeft(5);
        m.SetSelTop(2);
        m.SetSelRight(24);
        m.SetSelBottom(11);
        m.CopySelection();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(20, 10));
        QCOMPARE(qGray(copied.pixel(4, 0)), 0);
        QCOMPARE(qGray(copied.pixel(5, 0)), 255);
        QCOMPARE(m.SelLeft(), -1.0); // the rectangle served that copy only
        ImageMan other;
        other.PasteClipboard();
        QCOMPARE(other.ImageWidth(), 20);
        QCOMPARE(other.ImageHeight(), 10);
        // Bit depth and resolution survive the trip over the clipboard, while the pasted picture
        // has no file name and counts as modified.
        QCOMPARE(other.CurrentImage().depth(), 1);
        QCOMPARE(other.ResolutionX(), 300.0);
        QCOMPARE(other.FileName(), QString());
        QCOMPARE(other.PageCount(), 1);
        QVERIFY(other.Modified());

        QGuiApplication::clipboard()->setText("no picture");
        // A failed paste sets the error text and leaves the picture alone; the text stays until it
        // is cleared.
        QCOMPARE(ErrorNumberOf([&] { other.PasteClipboard(); }), 31003);
        QCOMPARE(other.ErrString(), QString("The clipboard holds no picture."));
        QCOMPARE(other.ImageWidth(), 20); // the picture shown stays
        other.ClearErrString();
        QCOMPARE(other.ErrString(), QString());
    }

    void emptyComponentRefusesEdits() {
        ImageMan m;
        QCOMPARE(m.PageCount(), 0);
        m.SetZoom(48); // a new window sets its zoom before anything is loaded
        QCOMPARE(m.Zoom(), 48.0);
        // A missing picture gives 31001, while an argument out of range gives 380, even with
        // nothing loaded.
        QCOMPARE(ErrorNumberOf([&] { m.Rotate(90); }), 31001);
        QCOMPARE(ErrorNumberOf([&] { m.Invert(); }), 31001);
        QCOMPARE(ErrorNumberOf([&] { m.CopySelection(); }), 31001);
        QCOMPARE(ErrorNumberOf([&] { m.SaveToFile(QDir::temp().filePath("x.tif")); }), 31001);
        QCOMPARE(ErrorNumberOf([&] { m.SetPage(0); }), 380);
        QCOMPARE(ErrorNumberOf([&] { m.SetZoom(0); }), 380);
        // Unlike the edits above, this must return quietly; an exception would fail the test.
        m.ReduceColors(256, false, true); // nothing to reduce
    }
};

FILOMAT_TEST(TestImageMan)
#include "tst_imageman.moc"
