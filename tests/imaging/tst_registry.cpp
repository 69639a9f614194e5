/*
 * Opens, closes and activates image windows and checks the numbered slot table behind them,
 * together with what follows the current window: page buttons, page status, menu states and start
 * size. NewImageWindow takes a slot and makes its window App().CurrentImage, and the tests then
 * read App() and that window directly. ImageSlotFree and ImageWindows are indexed by slot number,
 * which is also the window's Tag; -1 marks a slot as free. The tests call the menu-opening
 * handlers themselves, because no menu is really opened here.
 */
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/viewing.h"
#include "imagingfixture.h"
#include "widgets/imageman.h"
#include "tests/testmain.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QTest>

class TestImageRegistry : public QObject {
    Q_OBJECT
    std::unique_ptr<ImagingFixture> f;

    static QStringList Tags() {
        QStringList tags;
        for (frmImage* w : OpenImageWindows())
            tags << w->Tag();
        return tags;
    }
    // The file goes into the current window, so the tests call NewImageWindow first.
    static void Load(const QString& path) {
        LoadImageFile(path);
    }

private slots:
    void init() { f = std::make_unique<ImagingFixture>(); }
    // Destroying the fixture here matters: the assignment in init alone would build the next
    // fixture before deleting the old one.
    void cleanup() { f.reset(); }

    void slotsAreReusedLowestFirstAndGrow() {
        NewImageWindow();
        NewImageWindow();
        NewImageWindow();
        QCOMPARE(Tags(), (QStringList{"1", "2", "3"}));
        // Index 0 belongs to no window, so three windows give four entries. A 0 at 1 to 3 means
        // the slot is taken.
        QCOMPARE(App().ImageSlotFree, (QVector<int16_t>{0, 0, 0, 0}));
        frmImage* second = App().ImageWindows[2];
        second->close();
        QCOMPARE(App().ImageSlotFree[2], int16_t(-1));
        NewImageWindow();
        // The closed window's object serves its slot again, opened afresh.
        QCOMPARE(App().CurrentImage, second);
        QVERIFY(second->IsOpen());
        QCOMPARE(second->Tag(), QString("2"));
        QCOMPARE(second->Caption(), QString("New"));
        // Slots 1 to 3 are all taken again, so this window gets slot 4 and both arrays grow to 5
        // entries, index 0 included.
        NewImageWindow();
        QCOMPARE(App().CurrentImage->Tag(), QString("4"));
        QCOMPARE(App().ImageSlotFree.size(), 5);
        QCOMPARE(App().ImageWindows.size(), 5);
    }

    void closingCurrentThenActivatingAnother() {
        NewImageWindow();
        frmImage* first = App().CurrentImage;
        NewImageWindow();
        frmImage* second = App().CurrentImage;
        second->close();
        QCOMPARE(App().ImageSlotFree[2], int16_t(-1));
        // The first window is activated explicitly, so the test does not depend on which window
        // the area picks after a close.
        f->Area()->setActiveSubWindow(first);
        QCOMPARE(App().CurrentImage, first);
    }

    void clearScreenLeavesOneEmptyWindow() {
        const QString tif = f->WriteTiff("a.tif", 3);
        NewImageWindow();
        Load(tif);
        NewImageWindow();
        NewImageWindow();
        // Before the clearing there are three numbered windows, one of them showing a three-page
        // file, and the default window as well.
        ShowDefaultImageWindow();
        ClearScreen();
        const auto open = OpenImageWindows();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0], App().CurrentImage);
        QCOMPARE(open[0]->Caption(), QString("New"));
        QCOMPARE(open[0]->Tag(), QString("1"));
        QCOMPARE(open[0]->ImageMan1()->FileName(), QString());
        QVERIFY(!f->Button(10)->isVisible());
    }

    void deleteHidesTheMagnifierFirst() {
        NewImageWindow();
        frmImage* w = App().CurrentImage;
        w->ImageMan2()->show();
        QAction* del = w->MenuEntry("mnuClose");
        QCOMPARE(del->shortcut(), QKeySequence(Qt::Key_Delete));
        // The first trigger only hides the magnifier; it takes a second one to close the window
        // and free slot 1.
        del->trigger();
        QVERIFY(!w->ImageMan2()->isVisible());
        QVERIFY(w->IsOpen());
        del->trigger();
        QVERIFY(!w->IsOpen());
        QCOMPARE(App().ImageSlotFree[1], int16_t(-1));
    }

    // The enabled column lists entry names in the order the test's loop visits them, joined by
    // single spaces, so Last comes before Next. Pages are counted from 0: page 2 of 3 is the last
    // one, which leaves First, Previous and Select enabled.
    void menuStatesFollowThePages_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("one page") << 1 << 0 << "";
        QTest::newRow("three pages, last")
            << 3 << 2 << "mnuFirstPage mnuPreviousPage mnuSelectPage";
        QTest::newRow("three pages, first") << 3 << 0 << "mnuLastPage mnuNextPage mnuSelectPage";
    }
    void menuStatesFollowThePages() {
        QFETCH(int, pages);
        QFETCH(int, page);
        QFETCH(QString, enabled);
        NewImageWindow();
        frmImage* w = App().CurrentImage;
        Load(f->WriteTiff("p.tif", pages));
        w->ImageMan1()->SetPage(page);
        // SetPage acts on the image control alone; RedisplayPage comes before the checks of the
        // buttons and the status text.
        RedisplayPage();
        w->ViewMenuOpening();
        QStringList on;
        for (const char* n :
             {"mnuFirstPage", "mnuPreviousPage", "mnuLastPage", "mnuNextPage", "mnuSelectPage"})
            if (w->MenuEntry(n)->isEnabled()) on << n;
        QCOMPARE(on.join(' '), enabled);
        for (int b = 10; b <= 13; ++b)
            QCOMPARE(f->Button(b)->isVisible(), pages >= 2);
        // The text starts with a space and counts from 1, so page 2 of 3 reads " Page 3 of 3". A
        // single page gives an empty text.
        QCOMPARE(App().PageStatusText,
                 pages >= 2 ? QString(" Page %1 of %2").arg(page + 1).arg(pages) : QString());
        w->FileMenuOpening();
        QCOMPARE(w->MenuEntry("mnuRenumber")->isEnabled(), pages >= 2);
        QVERIFY(w->MenuEntry("mnuSaveAs")->isEnabled());
        App().OptionsText = "nosave";
        // The options are applied when the menu opens, so the handler has to run again after
        // OptionsText changes. The advanced query entry is then disabled but stays visible.
        w->FileMenuOpening();
        QVERIFY(!w->MenuEntry("mnuSaveAs")->isEnabled());
        QVERIFY(!w->MenuEntry("mnuRenumber")->isEnabled());
        QVERIFY(!w->MenuEntry("mnuQueryAdvanced")->isEnabled());
        QVERIFY(w->MenuEntry("mnuQueryAdvanced")->isVisible());
    }

    void magnificationEntriesCarryTheCheck_data() {
        QTest::addColumn<int>("magnification");
        QTest::addColumn<int>("checked");
        QTest::newRow("first") << 48 << 0;
        QTest::newRow("last") << 100 << 2;
        // -1 equals no index, so the loop expects every entry unchecked when the magnification,
        // here 60, has no entry of its own.
        QTest::newRow("none") << 60 << -1;
    }
    void magnificationEntriesCarryTheCheck() {
        QFETCH(int, magnification);
        QFETCH(int, checked);
        App().Magnification = int16_t(magnification);
        NewImageWindow();
        const auto& entries = App().CurrentImage->MagnificationEntries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[1]->text(), QString("75%"));
        for (int i = 0; i < entries.size(); ++i)
            QCOMPARE(entries[i]->isChecked(), i == checked);
    }

    void settingsSizeOneOrTwoTakesScreenShare() {
        App().StartupWidth = 2;
        NewImageWindow();
        // A StartupWidth of 2 is a mode and not a width in twips: the window gets 75% of the
        // screen width less 60 twips and 90% of its height less 1020.
        const QSize expected =
            Twips::Size(Twips::ScreenWidth() * 0.75 - 60, Twips::ScreenHeight() * 0.9 - 1020);
        QCOMPARE(App().CurrentImage->size(), expected);
        // Set Window Size: later windows take the current window's size.
        App().CurrentImage->resize(500, 400);
        App().CurrentImage->MenuEntry("mnuWindowSize")->trigger();
        // The settings are in twips, 15 to the pixel here: 500 x 15 = 7500 and 400 x 15 = 6000.
        QCOMPARE(App().StartupWidth, int16_t(7500));
        QCOMPARE(App().StartupHeight, int16_t(6000));
        NewImageWindow();
        QCOMPARE(App().CurrentImage->size(), QSize(500, 400));
    }

    // Set Window Size on a window wider than 32,767 twips keeps the largest width the
    // field holds; the next window opens that wide instead of at the design size.
    void setWindowSizeKeepsLargeWindows() {
        NewImageWindow();
        App().CurrentImage->resize(2400, 1300);
        QCOMPARE(App().CurrentImage->size(), QSize(2400, 1300));
        App().CurrentImage->MenuEntry("mnuWindowSize")->trigger();
        // 2400 x 15 = 36000 does not fit an int16_t and is held at 32767, while 1300 x 15 = 19500
        // fits and is kept exactly.
        QCOMPARE(App().StartupWidth, int16_t(32767));
        QCOMPARE(App().StartupHeight, int16_t(19500));
        NewImageWindow();
        QCOMPARE(App().CurrentImage->size(), Twips::Size(32767, 19500));
    }

    void activationMakesCurrentAndRefreshesStatus() {
        NewImageWindow();
        frmImage* paged = App().CurrentImage;
        Load(f->WriteTiff("three.tif", 3));
        // The new window becomes current and has no pages, so the status text and the page buttons
        // of the three-page window must go until that window is activated again.
        NewImageWindow();
        QCOMPARE(App().PageStatusText, QString());
        QVERIFY(!f->Button(12)->isVisible());
        f->Area()->setActiveSubWindow(paged);
        QCOMPARE(App().CurrentImage, paged);
        QCOMPARE(App().PageStatusText, QString(" Page 1 of 3"));
        QVERIFY(f->Button(12)->isVisible());
        QCOMPARE(App().CurrentImageFile, f->Path("three.tif"));
    }

    void windowListNamesOpenWindows() {
        NewImageWindow();
        NewImageWindow();
        App().ImageWindows[1]->close();
        frmImage* w = App().CurrentImage;
        w->WindowMenuOpening();
        QStringList titles;
        for (QAction* a : w->MenuNamed("mnuWindow")->actions())
            if (a->objectName().startsWith("mnuWindowList_")) titles << a->text();
        // The remaining window holds slot 2 but is listed as 1: the list numbers the open windows
        // by position, not by slot.
        QCOMPARE(titles, QStringList{"&1 New"});
    }
};
FILOMAT_TEST(TestImageRegistry)
#include "tst_registry.moc"
