/*
 * Presses main toolbar buttons and triggers entries of an image window's own menus, then checks
 * the effect on the windows, their image controls and the shared App() state. Buttons are
 * addressed by index and menu entries by object name. Most tests begin with a window from the
 * fixture's Shown, which has a file in it, or from NewImageWindow, which is empty. Commands that
 * belong to other parts of the program are checked by the names the port defaults record, not by
 * their results.
 */
#include "imaging/frmimage.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imagingfixture.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"
#include "shell/imagetoolbar.h"
#include "shell/ports/portdefault.h"
#include "tests/testmain.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>

// The image windows as the main toolbar and the window's own menus reach them.
class TestImageToolbarAndMenus : public QObject {
    Q_OBJECT
    std::unique_ptr<ImagingFixture> f;

    // Calls the toolbar's handler directly with the button's index; no mouse event is involved.
    void Click(int button) { f->Main()->Toolbar()->Thebutton_Click(button); }

private slots:
    void init() { f = std::make_unique<ImagingFixture>(); }
    void cleanup() { f.reset(); }

    void zoomButtonsLeaveMagnificationAlone() {
        frmImage* w = f->Shown(f->WriteTiff("z.tif"));
        // Button 15 zooms in by a quarter, 48 x 1.25 = 60, and button 16 goes back to 48.
        // App().Magnification keeps its 48, because the buttons change only the zoom of the
        // control.
        Click(15);
        QCOMPARE(w->ImageMan1()->Zoom(), 60.0);
        QCOMPARE(App().Magnification, int16_t(48));
        Click(16);
        QCOMPARE(w->ImageMan1()->Zoom(), 48.0);
        // With the magnifier shown, the magnifier zooms.
        w->ImageMan2()->SetZoom(100);
        w->ImageMan2()->show();
        Click(15);
        // 100 x 1.25 = 125 on the magnifier, while the page behind it stays at 48.
        QCOMPARE(w->ImageMan2()->Zoom(), 125.0);
        QCOMPARE(w->ImageMan1()->Zoom(), 48.0);
    }

    // Button 14 has three outcomes: it arms zooming by selection, disarms it when already armed,
    // and hides the magnifier when that is showing.
    void zoomInArmsDisarmsAndHidesTheMagnifier() {
        frmImage* w = f->Shown(f->WriteTiff("z.tif"));
        ImageMan* im = w->ImageMan1();
        Click(14);
        QCOMPARE(App().MouseMode, QString("zoom"));
        QCOMPARE(im->PointerShape(), 2);
        QVERIFY(im->SelectionEnabled());
        // Arming from the toolbar leaves the menu's Zoom entry unchecked; the armed state is held
        // in MouseMode.
        QVERIFY(!w->MenuEntry("mnuZoom")->isChecked());
        Click(14);
        QCOMPARE(App().MouseMode, QString());
        QCOMPARE(im->PointerShape(), 0);
        QVERIFY(!im->SelectionEnabled());
        w->ImageMan2()->show();
        Click(14);
        QVERIFY(!w->ImageMan2()->isVisible());
    }

    void pageButtonsAfterARotation() {
        // Three pages, 40 wide and 20 high, so that a quarter turn would show in the width.
        const QString path = f->WriteTiff("three.tif", 3, 200, 40, 20);
        frmImage* w = f->Shown(path);
        QVERIFY(f->Button(12)->isVisible());
        Click(12);
        // Page() counts from 0 and the caption from 1, so page 1 reads "Page 2 of 3".
        QCOMPARE(w->ImageMan1()->Page(), 1);
        QCOMPARE(w->Caption(), path + " Page 2 of 3");
        w->MenuEntry("mnuRotate270")->trigger();
        Click(12);
        QCOMPARE(w->ImageMan1()->FileName(), path);
        QCOMPARE(w->ImageMan1()->Page(), 2);
        // A page still turned by 270 degrees would be 20 wide. A width of 40, with the file name
        // unchanged, shows that the next page comes upright from the original file.
        QCOMPARE(w->ImageMan1()->ImageWidth(), 40);
        Click(10);
        QCOMPARE(w->Caption(), path + " Page 1 of 3");
        Click(11); // below the first page: the component refuses, the page stays
        QCOMPARE(w->ImageMan1()->Page(), 0);
    }

    void imagingButtonOpensTheDefaultWindow() {
        const QString path = f->WriteTiff("pick.tif", 2);
        Openfile* d = OpenDialog();
        d->SetFolder(f->Dir());
        // The user picks the file once the dialog is up.
        QTimer pick;
        // Click(3) does not come back until the dialog is closed, so the choice has to be made by
        // a timer started beforehand. Ticks that arrive while the dialog is hidden do nothing,
        // which covers the time before it opens and after Ok.
        connect(&pick, &QTimer::timeout, d, [d] {
            if (!d->isVisible()) return;
            d->File1()->SetListIndex(0);
            d->Ok();
        });
        pick.start(5);
        Click(3);
        pick.stop();
        frmImage* def = App().DefaultImageWindow;
        QVERIFY(def && def->IsOpen());
        QCOMPARE(App().CurrentImage, def);
        QCOMPARE(def->ImageMan1()->FileName(), path);
        QCOMPARE(def->Caption(), path + " Page 1 of 2");
        QVERIFY(!d->isVisible());
        for (int b = 4; b <= 9; ++b)
            QVERIFY(f->Button(b)->isVisible());
        // The default window carries slot 1 without being in the table.
        QVERIFY(!App().ImageWindows.contains(def));
        // The default window's tag does not use up a slot, so the first numbered window also gets
        // 1. A tag alone therefore does not tell these two windows apart.
        NewImageWindow();
        QCOMPARE(App().CurrentImage->Tag(), QString("1"));
    }

    // Captions are compared character for character, including the ampersand that marks the
    // mnemonic and the space some of them end with. Changing either in the menu breaks the row.
    void menuCaptionsAndKeys_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("keys");
        using K = QKeySequence;
        QTest::newRow("open") << "mnuOpen"
                              << "&Open Image File" << K(Qt::CTRL | Qt::Key_O);
        QTest::newRow("new") << "mnuNewWindow"
                             << "&New Image Window" << K(Qt::CTRL | Qt::Key_Insert);
        QTest::newRow("next") << "mnuNextFile"
                              << "Open - Next Image File " << K(Qt::Key_F5);
        QTest::newRow("prior") << "mnuPriorFile"
                               << "Open - Prior Image File" << K(Qt::Key_F4);
        QTest::newRow("next query") << "mnuNextQuery"
                                    << "Open - Next Image (Query) " << K(Qt::SHIFT | Qt::Key_F5);
        QTest::newRow("prior query") << "mnuPriorQuery"
                                     << "Open - Prior Image (Query)" << K(Qt::SHIFT | Qt::Key_F4);
        QTest::newRow("close") << "mnuClose"
                               << "&Close Image" << K(Qt::Key_Delete);
        QTest::newRow("save") << "mnuSaveAs"
                              << "&Save Image As" << K(Qt::CTRL | Qt::Key_S);
        QTest::newRow("print") << "mnuPrint"
                               << "&Print Image" << K(Qt::CTRL | Qt::Key_P);
        QTest::newRow("database") << "mnuDatabase"
                                  << "D&atabase Selection" << K(Qt::Key_F9);
        QTest::newRow("query") << "mnuQueryDefault"
                               << "&Query (Default)" << K(Qt::Key_F8);
        QTest::newRow("entry") << "mnuEditform"
                               << "Data &Edit and Indexing " << K(Qt::Key_F11);
        QTest::newRow("copy") << "mnuCopy"
                              << "&Copy" << K(Qt::CTRL | Qt::Key_C);
        QTest::newRow("blankout") << "mnuBlankout"
                                  << "&Blankout" << K(Qt::CTRL | Qt::Key_B);
        QTest::newRow("fit") << "mnuFit"
                             << "&Fit in Window" << K(Qt::CTRL | Qt::Key_F);
        QTest::newRow("zoom") << "mnuZoom"
                              << "&Zoom" << K(Qt::CTRL | Qt::Key_Z);
        QTest::newRow("autozoom") << "mnuAutoZoom"
                                  << "A&utoZoom" << K(Qt::Key_F6);
        QTest::newRow("rotate 180") << "mnuRotate180"
                                    << "&180 Degrees" << K(Qt::CTRL | Qt::Key_R);
        QTest::newRow("next page") << "mnuNextPage"
                                   << "&Next Page" << K(Qt::CTRL | Qt::Key_N);
        QTest::newRow("size") << "mnuWindowSize"
                              << "Set Window Si&ze" << K(Qt::Key_F7);
        // An empty key sequence means the entry must have no shortcut.
        QTest::newRow("help") << "mnuOnlineHelp"
                              << "Online &Help " << K();
    }
    void menuCaptionsAndKeys() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, keys);
        NewImageWindow();
        QAction* a = App().CurrentImage->MenuEntry(name);
        // QVERIFY returns from the test when the entry is not found, so the null pointer is not
        // used below.
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), keys);
    }

    // The menus reach the other windows' operations as the main toolbar does.
    void menusRunTheToolbarsCommands_data() {
        // The windows column is the number open after the trigger, counting the one the test opens
        // itself. With newFrameMethod 1 the next query entry opens a second window, while printing
        // stays at one.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("newFrameMethod");
        QTest::addColumn<int>("windows");
        QTest::newRow("print") << "mnuPrint"
                               << "ShowfrmPrint" << 1 << 1;
        QTest::newRow("next query") << "mnuNextQuery"
                                    << "OpenNextQueryImage" << 0 << 1;
        QTest::newRow("prior query") << "mnuPriorQuery"
                                     << "OpenPriorQueryImage" << 0 << 1;
        QTest::newRow("in a new window") << "mnuNextQuery"
                                         << "OpenNextQueryImage" << 1 << 2;
    }
    void menusRunTheToolbarsCommands() {
        QFETCH(QString, entry);
        QFETCH(QString, command);
        QFETCH(int, newFrameMethod);
        QFETCH(int, windows);
        App().NewFrameMethod = int16_t(newFrameMethod);
        NewImageWindow();
        // Cleared after the window is opened, so that the list holds only what the menu entry
        // itself reaches.
        ClearPortDefaultsReached();
        App().CurrentImage->MenuEntry(entry)->trigger();
        QCOMPARE(PortDefaultsReached(), QStringList{command});
        QCOMPARE(OpenImageWindows().size(), windows);
    }

    void windowMenuArrangesTheChildWindows() {
        NewImageWindow();
        NewImageWindow();
        frmImage* a = App().ImageWindows[1];
        frmImage* b = App().ImageWindows[2];
        // The entries are triggered on one window but arrange both. Tiled windows must not
        // overlap; cascaded ones must overlap and still start at different points.
        a->MenuEntry("mnuTile")->trigger();
        QVERIFY(!a->geometry().intersects(b->geometry()));
        a->MenuEntry("mnuCascade")->trigger();
        QVERIFY(a->geometry().intersects(b->geometry()));
        QVERIFY(a->pos() != b->pos());
        a->showMinimized();
        b->showMinimized();
        // Minimized windows are lined up in one row: the same y and no overlap.
        a->MenuEntry("mnuArrange")->trigger();
        QCOMPARE(a->y(), b->y());
        QVERIFY(!a->geometry().intersects(b->geometry()));
    }

    // Tile lays the windows one above the other, each across the full width, the
    // active one on top.
    void tileStacksThreeWindowsAcrossTheWidth() {
        NewImageWindow();
        NewImageWindow();
        NewImageWindow();
        frmImage* first = App().ImageWindows[1];
        frmImage* second = App().ImageWindows[2];
        frmImage* third = App().ImageWindows[3];
        // The window in the middle slot is made active, so finding it on top shows that activation
        // decides the place and not the slot order.
        f->Area()->setActiveSubWindow(second);
        second->MenuEntry("mnuTile")->trigger();
        const QRect area = f->Area()->viewport()->rect();
        QVERIFY(area.height() > 300);
        // Strip edges are whole-number thirds of the height. For a height of 500 they lie at 166
        // and 333, giving strips of 166, 167 and 167, so the strips fill the area without a gap.
        const int third_ = area.height() / 3;
        QCOMPARE(second->geometry(), QRect(0, 0, area.width(), third_));
        QList<QRect> lower = {first->geometry(), third->geometry()};
        // The order of the two inactive windows is left open: sorting by y lets either one come
        // first.
        std::sort(lower.begin(), lower.end(), [](QRect a, QRect b) { return a.y() < b.y(); });
        QCOMPARE(lower[0], QRect(0, third_, area.width(), area.height() * 2 / 3 - third_));
        QCOMPARE(lower[1], QRect(0, area.height() * 2 / 3, area.width(),
                                 area.height() - area.height() * 2 / 3));
    }

    // Both windows have a Close entry with the Delete key. Qt treats a key that matches two active
    // shortcuts as ambiguous and triggers neither, so the entry must answer only in the window
    // that has the focus. One press hides that window's magnifier and closes neither window.
    void shortcutActsInTheFocusedWindow() {
        frmImage* first = f->Shown(f->WriteTiff("k.tif"));
        NewImageWindow();
        frmImage* second = App().CurrentImage;
        second->ImageMan2()->show();
        second->ImageMan1()->setFocus();
        QTest::keyClick(second->ImageMan1(), Qt::Key_Delete);
        QVERIFY(!second->ImageMan2()->isVisible());
        QVERIFY(second->IsOpen());
        QVERIFY(first->IsOpen());
    }
};
FILOMAT_TEST(TestImageToolbarAndMenus)
#include "tst_toolbar.moc"
