/*
 * Drives image windows through menu entries, emitted image signals and direct calls of the viewing
 * functions, then checks the zoom, page, caption, clipboard or magnifier that results. The window
 * shows the effect, while App() carries what outlives one call: MouseMode between choosing a menu
 * entry and drawing the rectangle, LastSelection for AutoZoom, and Magnification for the next
 * redisplay. Most tests therefore follow one order: write a TIFF, show it, arm a mode or set a
 * value, act, compare.
 */
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/viewing.h"
#include "imaging/windowcommands.h"
#include "imagingfixture.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"
#include "tests/testmain.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>

// Qt Test calls init() and cleanup() around each test function and each data row. The tests need
// that, because they leave MouseMode, LastSelection and Magnification changed and yet expect
// starting values such as 48 that they do not set.
class TestImageViewing : public QObject {
    Q_OBJECT
    std::unique_ptr<ImagingFixture> f;

private slots:
    void init() { f = std::make_unique<ImagingFixture>(); }
    void cleanup() { f.reset(); }

    void doubleClickZoomSequence() {
        frmImage* w = f->Shown(f->WriteTiff("z.tif"));
        QList<double> zooms;
        for (int i = 0; i < 4; ++i) {
            emit w->ImageMan1()->ImageDoubleClick();
            zooms << w->ImageMan1()->Zoom();
        }
        // Each step multiplies the previous zoom, rounded to a whole number, by 1.25: 48 gives 60,
        // 60 gives 75 and 75 gives 93.75. That counts as 94 and gives 117.5; without the rounding
        // the last value would be 117.1875.
        QCOMPARE(zooms, (QList<double>{60, 75, 93.75, 117.5}));
        // Double clicks change the zoom of the window alone. The stored magnification stays, which
        // is why RedisplayPage() can return to 48 below.
        QCOMPARE(App().Magnification, int16_t(48));
        // A click with a modifier zooms out by 0.8; without one nothing happens.
        emit w->ImageMan1()->ImageMouseDown(1, 0, 0, 0);
        QCOMPARE(w->ImageMan1()->Zoom(), 117.5);
        emit w->ImageMan1()->ImageMouseDown(1, 1, 0, 0);
        QCOMPARE(w->ImageMan1()->Zoom(), 94.4); // 118 (117.5 to even) x 0.8
        // The next page change or load applies Magnification again.
        RedisplayPage(w);
        QCOMPARE(w->ImageMan1()->Zoom(), 48.0);
    }

    // A rectangle is dropped only when both sides are small; one longer side, as in 9 x 40 or 50 x
    // 5, is enough to make it count.
    void smallRectanglesAreIgnored_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("counts");
        QTest::newRow("9 x 9") << 9.0 << 9.0 << false;
        QTest::newRow("9 x 40") << 9.0 << 40.0 << true;
        QTest::newRow("50 x 5") << 50.0 << 5.0 << true;
    }
    void smallRectanglesAreIgnored() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, counts);
        frmImage* w = f->Shown(f->WriteTiff("r.tif", 1, 200, 100, 100));
        // Emptied first, so that the null image checked below proves that nothing was copied, not
        // that an earlier picture is missing.
        QGuiApplication::clipboard()->clear();
        w->MenuEntry("mnuCopy")->trigger();
        QCOMPARE(App().MouseMode, QString("copy"));
        RectangleSelected(w, 5, 5, 5 + width, 5 + height);
        ImageMan* im = w->ImageMan1();
        // An ignored rectangle leaves copy mode armed, with pointer and selection unchanged, so
        // another rectangle can be drawn without choosing the entry again. LastSelection keeps its
        // initial zeros.
        if (!counts) {
            QCOMPARE(App().MouseMode, QString("copy"));
            QCOMPARE(im->PointerShape(), 2);
            QVERIFY(im->SelectionEnabled());
            QCOMPARE(App().LastSelection, (std::array<float, 4>{0, 0, 0, 0}));
            QVERIFY(QGuiApplication::clipboard()->image().isNull());
            return;
        }
        // A rectangle that counts ends the mode: the pointer returns to 0 and selecting is
        // switched off.
        QCOMPARE(App().MouseMode, QString());
        QCOMPARE(im->PointerShape(), 0);
        QVERIFY(!im->SelectionEnabled());
        QCOMPARE(App().LastSelection,
                 (std::array<float, 4>{5, 5, float(5 + width), float(5 + height)}));
        // The rectangle's edges are pixels of the copy.
        const QImage copied = QGuiApplication::clipboard()->image();
        // With width 9 and height 40 the rectangle runs from 5,5 to 14,45, which covers 10 x 41
        // pixels.
        QCOMPARE(copied.size(), QSize(int(width) + 1, int(height) + 1));
    }

    void zoomRectangleShowsTheMagnifier_data() {
        QTest::addColumn<int>("fitMode");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("zoom");
        QTest::newRow("at zoom") << 0 << 200 << 72.0;               // 1.5 x 48
        // The expected zoom comes from the resolution, not from the fitted zoom: a 200 dpi image
        // has its natural size on a 96 dpi screen at 48 percent, and a quarter more is 60.
        QTest::newRow("fitted, 96 dpi screen") << 1 << 200 << 60.0; // 96 / 200 x 100 x 1.25
        QTest::newRow("fitted, no resolution") << 1 << 1 << 90.0;   // 48 x 1.5 x 1.25
    }
    void zoomRectangleShowsTheMagnifier() {
        QFETCH(int, fitMode);
        QFETCH(int, dpi);
        QFETCH(double, zoom);
        frmImage* w = f->Shown(f->WriteTiff("m.tif", 1, dpi, 200, 200));
        if (fitMode == 1) w->MenuEntry("mnuFit")->trigger();
        w->MenuEntry("mnuZoom")->trigger();
        QVERIFY(w->MenuEntry("mnuZoom")->isChecked());
        QCOMPARE(w->ImageMan1()->PointerShape(), 2);
        RectangleSelected(w, 10, 10, 60, 60);
        ImageMan* mag = w->ImageMan2();
        QVERIFY(mag->isVisible());
        QCOMPARE(mag->Zoom(), zoom);
        // The magnifier takes three quarters of the image control in each direction, and the
        // product is cut, not rounded, to whole pixels.
        QCOMPARE(mag->size(),
                 QSize(int(0.75 * w->ImageMan1()->width()), int(0.75 * w->ImageMan1()->height())));
        // Unlike copy, zoom mode outlives its rectangle, although selecting is switched off. It
        // ends when the magnifier is hidden.
        QCOMPARE(App().MouseMode, QString("zoom"));
        QVERIFY(!w->ImageMan1()->SelectionEnabled());
        // The Zoom entry hides the magnifier again; a click on the image does too.
        w->ViewMenuOpening();
        QVERIFY(w->MenuEntry("mnuZoom")->isChecked());
        w->MenuEntry("mnuZoom")->trigger();
        QVERIFY(!mag->isVisible());
        QCOMPARE(App().MouseMode, QString());
    }

    // Up to 24 pages are offered in a list, while 25 bring up a prompt. Rows and captions count
    // pages from 1 but Page() counts from 0, so row 5 gives Page() 4.
    void selectPageListOrPrompt() {
        frmImage* w = f->Shown(f->WriteTiff("p24.tif", 24, 200, 8, 8));
        SelectPage(w);
        QListWidget* list = w->Pagelist();
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 25);
        QCOMPARE(list->item(0)->text(), QString("(none)"));
        QCOMPARE(list->item(24)->text(), QString("Page 24"));
        // Row 0 is "(none)": it closes the list and leaves the page as it was.
        PagelistClicked(w, 0);
        QVERIFY(!list->isVisible());
        QCOMPARE(w->ImageMan1()->Page(), 0);
        SelectPage(w);
        PagelistClicked(w, 5);
        QCOMPARE(w->ImageMan1()->Page(), 4);
        QCOMPARE(w->Caption(), f->Path("p24.tif") + " Page 5 of 24");

        frmImage* w25 = f->Shown(f->WriteTiff("p25.tif", 25, 200, 8, 8));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        // The answers are used in order, one for each SelectPage() call on the second window.
        dialogs.answerText("17");
        dialogs.answerText("seven");
        SelectPage(w25);
        QCOMPARE(dialogs.calls[0].kind, QString("InputBox"));
        QCOMPARE(dialogs.calls[0].text, QString("Enter page number 1 to  25"));
        QCOMPARE(w25->ImageMan1()->Page(), 16);
        SelectPage(w25);
        // "seven" is not a number, so the page chosen by the first answer stays.
        QCOMPARE(w25->ImageMan1()->Page(), 16);
        QVERIFY(!w25->Pagelist()->isVisible());
    }

    void rotationThenPageDownReloadsUnrotated() {
        const QString path = f->WriteTiff("rot.tif", 3, 200, 40, 20);
        frmImage* w = f->Shown(path);
        w->MenuEntry("mnuRotate90")->trigger();
        ImageMan* im = w->ImageMan1();
        // A rotated picture no longer matches its file, so FileName() is empty and Tag() carries
        // the path and page instead.
        QCOMPARE(im->FileName(), QString());
        QCOMPARE(im->Tag(), path + "page0");
        QCOMPARE(im->ImageWidth(), 20);
        w->MenuEntry("mnuRotate180")->trigger();
        // The second rotation starts with an empty FileName(). A tag built anew from it would lose
        // the path that Page Down needs to reload the file.
        QCOMPARE(im->Tag(), path + "page0");
        emit im->ImageKeyDown(Qt::Key_PageDown, 0);
        QCOMPARE(im->FileName(), path);
        QCOMPARE(im->Page(), 1);
        // The width is 40 again, so page 2 came from the file and did not inherit the rotation.
        QCOMPARE(im->ImageWidth(), 40);
        QCOMPARE(w->Caption(), path + " Page 2 of 3");
    }

    // Only the status at the end of the caption may be replaced. Folder and file name both contain
    // text that looks like one, and a search from the front would cut the path.
    void captionWithPageInThePath() {
        QDir(f->Dir()).mkdir("Page 2 scans");
        const QString path = f->WriteTiff("Page 2 scans/Page 1 of 9.tif", 3, 200, 8, 8);
        frmImage* w = f->Shown(path);
        QCOMPARE(w->Caption(), path + " Page 1 of 3");
        NextPage(w);
        QCOMPARE(w->Caption(), path + " Page 2 of 3");
        LastPage(w);
        QCOMPARE(w->Caption(), path + " Page 3 of 3");
        // An empty status adds nothing and must not take "Page 3" out of the folder name.
        QCOMPARE(CaptionWithPageStatus("/a/Page 3 scans/x.tif", ""),
                 QString("/a/Page 3 scans/x.tif"));
    }

    void autoZoomSizesByResolution_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("twips");
        QTest::newRow("200 dpi") << 200 << QSize(4320, 4320);
        // The empty size marks the fallback: the test then expects 0.95 of the image control's
        // width and 0.9 of its height.
        QTest::newRow("600 dpi falls back") << 600 << QSize(0, 0);
    }
    void autoZoomSizesByResolution() {
        QFETCH(int, dpi);
        QFETCH(QSize, twips);
        frmImage* w = f->Shown(f->WriteTiff("auto.tif", 1, dpi, 400, 400));
        w->resize(700, 560);
        QCoreApplication::processEvents();
        ImageMan* im = w->ImageMan1();
        // Guards the precondition of the 200 dpi row: the control must have room for 4320 twips
        // each way, or the size checked below could not be told from a limit set by the window.
        QVERIFY(Twips::FromPixels(im->width()) >= 5040 && Twips::FromPixels(im->height()) >= 4320);
        // Set directly in place of a drawn rectangle. Edges 0 and 300 are both included, hence the
        // 301 pixels below.
        App().LastSelection = {0, 0, 300, 300};
        AutoZoom(w);
        ImageMan* mag = w->ImageMan2();
        QVERIFY(mag->isVisible());
        QCOMPARE(mag->pos(), QPoint(0, 0));
        const QSize expected = twips.isEmpty() ? Twips::Size(0.95 * Twips::FromPixels(im->width()),
                                                             0.9 * Twips::FromPixels(im->height()))
                                               : Twips::Size(twips.width(), twips.height());
        QCOMPARE(mag->size(), expected);
        QCOMPARE(mag->ImageWidth(), 301); // both edges are pixels of the copy
    }

    void autoZoomNeedsARectangle() {
        frmImage* w = f->Shown(f->WriteTiff("auto.tif", 1, 200, 100, 100));
        // Nine pixels each way is the size that drawing ignores too, so AutoZoom() must not open
        // the magnifier.
        App().LastSelection = {0, 0, 9, 9};
        AutoZoom(w);
        QVERIFY(!w->ImageMan2()->isVisible());
    }

    void magnifierDragKeepsTheGrabbedPoint() {
        frmImage* w = f->Shown(f->WriteTiff("drag.tif", 1, 200, 100, 100));
        ImageMan* mag = w->ImageMan2();
        mag->show();
        const QPoint start = mag->pos();
        // Dropped on the magnifier itself, 300 twips (20 pixels) right of the grab.
        QTest::mousePress(mag, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseMove(mag, QPoint(20, 10));
        QTest::mouseRelease(mag, Qt::RightButton, {}, QPoint(30, 10));
        QCOMPARE(mag->pos(), start + QPoint(20, 0));
        QCOMPARE(w->DragOffsetX, int16_t(0));
        // Dropped on the image beside the magnifier.
        const QPoint grab(10, 10);
        QTest::mousePress(mag, Qt::RightButton, {}, grab);
        QTest::mouseRelease(mag, Qt::RightButton, {}, QPoint(mag->width() + 50, 10));
        // Grabbed at 10 and released at width + 50, the magnifier moves by width + 40, on top of
        // the 20 pixels from the first drag.
        QCOMPARE(mag->pos(), start + QPoint(20 + mag->width() + 40, 0));
        // The operations by themselves, in twips.
        MagnifierDragOver(w, 150, 90);
        // The first call of a drag fixes the grabbed point; this later one must not move it, so
        // the offsets stay 150 and 90.
        MagnifierDragOver(w, 600, 600);
        QCOMPARE(w->DragOffsetX, int16_t(150));
        QCOMPARE(w->DragOffsetY, int16_t(90));
        MagnifierDroppedOnImage(w, 450, 390);
        // The drop point less the grabbed point is 300 twips each way, which is 20 pixels.
        QCOMPARE(mag->pos(), QPoint(20, 20));
    }

    void customizeAsksForAMagnification() {
        frmImage* w = f->Shown(f->WriteTiff("c.tif"));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        dialogs.answerText("abc");
        dialogs.answerText("62.5");
        CustomizeMagnification(w);
        QCOMPARE(dialogs.calls[0].text, QString("Enter magnification."));
        QCOMPARE(dialogs.calls[0].title, QString("Customize"));
        QCOMPARE(dialogs.calls[0].defaultText, QString("48"));
        // "abc" is not a number and leaves the magnification at 48.
        QCOMPARE(App().Magnification, int16_t(48));
        CustomizeMagnification(w);
        QCOMPARE(App().Magnification, int16_t(62)); // halves to even
        QAction* customize = w->MenuEntry("mnuCustomize");
        QCOMPARE(customize->text(), QString("&Customize (62)"));
        QVERIFY(customize->isChecked());
        QCOMPARE(w->ImageMan1()->Zoom(), 62.0);
        // A magnification entry takes the check back.
        w->MagnificationEntries()[1]->trigger();
        // The custom value and the fixed entries exclude each other, so just one of them shows the
        // check.
        QVERIFY(!customize->isChecked());
        QVERIFY(w->MagnificationEntries()[1]->isChecked());
        QCOMPARE(App().Magnification, int16_t(75));
        QCOMPARE(w->ImageMan1()->Zoom(), 75.0);
    }

    void pasteCaptionsClipboard() {
        frmImage* w = f->Shown(f->WriteTiff("src.tif", 1, 200, 100, 100));
        QGuiApplication::clipboard()->clear();
        PasteImage(w);
        // With no picture on the clipboard, pasting leaves the window as it was.
        QCOMPARE(w->Caption(), f->Path("src.tif"));
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(picture);
        PasteImage(w);
        QCOMPARE(w->Caption(), QString("Clipboard"));
        QCOMPARE(w->ImageMan1()->FileName(), QString());
        QCOMPARE(w->ImageMan1()->ImageWidth(), 30);
    }

    void arrowKeysScrollFromTheStart() {
        frmImage* w = f->Shown(f->WriteTiff("big.tif", 1, 200, 3000, 3000));
        ImageMan* im = w->ImageMan1();
        emit im->ImageKeyDown(Qt::Key_Left, 0);
        // Left at the edge stays at 0 instead of going negative. The image is 3000 pixels wide and
        // high, so the steps of 50 have room to show.
        QCOMPARE(im->ScrollX(), 0);
        emit im->ImageKeyDown(Qt::Key_Right, 0);
        QCOMPARE(im->ScrollX(), 50);
        emit im->ImageKeyDown(Qt::Key_Down, 0);
        emit im->ImageKeyDown(Qt::Key_Up, 0);
        QCOMPARE(im->ScrollY(), 0);
    }
};
FILOMAT_TEST(TestImageViewing)
#include "tst_viewing.moc"
