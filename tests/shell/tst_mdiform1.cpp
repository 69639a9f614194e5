/*
 * Drives the main window by menu, key, mouse and direct calls, and checks which operations it asks
 * of the other subsystems. The default ports record the names of these operations, so
 * PortDefaultsReached() gives the commands in the order they were asked. init() resets the ports a
 * second time after start-up, since StartIn() has installed the shell's real port. A test that
 * puts in its own port or error handler also takes it out again.
 */
#include "system/error.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/shellport.h"
#include "shellfixture.h"
#include "tests/testmain.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

namespace {
// Images compare by their pixels, so two labels with separate pixmaps count as equal when they
// show the same picture.
QImage picture(const QLabel* l) {
    return l->pixmap().toImage();
}
} // namespace

class TestMDIForm1 : public QObject {
    Q_OBJECT
    ProgramFolder folder;
    std::unique_ptr<MDIForm1> form;

    // Searches at any depth below the window by object name; null when there is no such action.
    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

private slots:
    // A database is chosen, so that no message box waits on the main window's activation.
    void initTestCase() {
        folder.writeIni("[Database]\nDatabase=/data/archive.db\nTable=Letters\n");
    }
    void init() {
        form = StartIn(folder);
        ResetPorts(); // the shell's operations are recorded too
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
        ResetAppState();
    }

    // Each row names the menu and the entry by their object names, then gives the caption with its
    // & mark, the shortcut and the command expected. An empty shortcut stands for an action
    // without a key.
    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("command");
        QTest::newRow("db") << "mnu"
                            << "mnuDBSelection"
                            << "&Database Selection"
                            << "F9"
                            << "ShowDatabaseform";
        QTest::newRow("edit") << "mnu"
                              << "mnuEdit"
                              << "Data &Edit and Indexing"
                              << "F11"
                              << "ShowEditform";
        // The blank at the end belongs to the caption, which is compared exactly; the imaging
        // entry has one too.
        QTest::newRow("query") << "mnu"
                               << "mnuQuery2"
                               << "&Query "
                               << "F8"
                               << "ShowLitesearch";
        QTest::newRow("imaging") << "mnu"
                                 << "mnuImaging"
                                 << "&Imaging "
                                 << "F12"
                                 << "ShowImaging";
        QTest::newRow("scan") << "mnu"
                              << "mnuScan"
                              << "Scan"
                              << "Ctrl+Shift+A"
                              << "ShowScanform";
        QTest::newRow("setup") << "mnuSetup"
                               << "mnuSetuppref"
                               << "Set&up, Preferences"
                               << ""
                               << "ShowSetupForm";
        QTest::newRow("help") << "mnuHelp"
                              << "mnuonlineHelp"
                              << "Online &Help"
                              << ""
                              << "ShowHelp";
        QTest::newRow("techinfo") << "mnuHelp"
                                  << "mnuTechInfo"
                                  << "&TechInfo"
                                  << ""
                                  << "ShowTechInfo";
        QTest::newRow("support") << "mnuHelp"
                                 << "mnuSupport"
                                 << "Technical &Support"
                                 << ""
                                 << "ShowSupport";
        QTest::newRow("exit") << "mnu"
                              << "mnuExit"
                              << "E&xit"
                              << ""
                              << "EndProgram";
    }
    void menus() {
        QFETCH(QString, menu);
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, command);
        QAction* a = action(entry);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        // The menu is reached as the action's parent object, so an entry has to be created as a
        // child of the menu that shows it.
        auto* m = qobject_cast<QMenu*>(a->parent());
        QVERIFY(m);
        QCOMPARE(m->objectName(), menu);
        a->trigger();
        // The whole record is compared, so a second command asked by the same entry would fail as
        // well.
        QCOMPARE(PortDefaultsReached(), QStringList{command});
    }

    void menuBar() {
        QStringList titles;
        for (QAction* a : form->menuBar()->actions())
            titles.append(a->text());
        QCOMPARE(titles, (QStringList{"&File", "Set&up", "&Help"}));
        QMenu* file = form->findChild<QMenu*>("mnu");
        // The six commands that menus_data() lists under this menu and one separator, which stands
        // at index 5, just before the last entry.
        QCOMPARE(file->actions().size(), 7);
        QVERIFY(file->actions()[5]->isSeparator());
    }

    // No child window is active here, so the main window's own shortcuts take the keys;
    // childMenusTakeTheKeys() covers the other case.
    void functionKeys() {
        QTest::keyClick(form.get(), Qt::Key_F9);
        QTest::keyClick(form.get(), Qt::Key_F12);
        QCOMPARE(PortDefaultsReached(), (QStringList{"ShowDatabaseform", "ShowImaging"}));
    }

    void hoverText_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Select Database";
        QTest::newRow("3") << 3 << "Imaging Window";
        QTest::newRow("15") << 15 << "Zoom +25%";
        QTest::newRow("16") << 16 << "Zoom -20%";
    }
    void hoverText() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QTimer* timer = form->Timer1();
        QCOMPARE(timer->interval(), 1440);
        // Stopped first, so that the check below can tell a restart from a timer that was still
        // running.
        timer->stop();
        QTest::mouseMove(form->Thebutton(index), QPoint(5, 5));
        QTRY_COMPARE(form->helpbox()->text(), text);
        QVERIFY(timer->isActive()); // restarted by the move
        // The interval elapses: the timer's signal, without waiting it out.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(form->helpbox()->text(), QString());
    }

    // Calls the handlers directly, which also allows indexes that no mouse movement could produce.
    void hoverHandlers() {
        Imagetoolbar* bar = form->Toolbar();
        bar->Thebutton_MouseMove(9);
        QCOMPARE(form->helpbox()->text(), QString("Print Image"));
        bar->Thebutton_MouseMove(17); // outside the row: nothing changes
        bar->Thebutton_MouseMove(-1);
        QCOMPARE(form->helpbox()->text(), QString("Print Image"));
        bar->Timer1_Timer();
        QCOMPARE(form->helpbox()->text(), QString());
        // Sets a text first, so that the empty box afterwards proves that moving over the toolbar
        // cleared it.
        bar->Thebutton_MouseMove(13);
        QTest::mouseMove(bar, QPoint(bar->width() - 3, 3)); // the bare toolbar
        QTRY_COMPARE(form->helpbox()->text(), QString());
    }

    void pressedAndReleasedPictures() {
        PictureButton* b = form->Thebutton(2);
        // Button 2 has its released picture at index 22 and its pressed one at 42, that is, its
        // own index plus 20 and plus 40.
        const QImage released = picture(form->Thebutton(22));
        const QImage pressed = picture(form->Thebutton(42));
        // If both pictures were the same, the comparisons below would pass without the button ever
        // changing.
        QVERIFY(released != pressed);
        QCOMPARE(picture(b), released);
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(picture(b), pressed);
        // Pressing alone asks for nothing; the command comes with the release.
        QVERIFY(PortDefaultsReached().isEmpty());
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(picture(b), released);
        QCOMPARE(PortDefaultsReached(), QStringList{"ShowLitesearch"});
        // Let go outside the button: no click, and the released picture is back.
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-40, 5));
        QCOMPARE(picture(b), released);
        // The record is not cleared in between, so the one entry is still that of the first,
        // completed click.
        QCOMPARE(PortDefaultsReached().size(), 1);
    }

    // The commands are compared in order. With NewFrameMethod at 1, buttons 7 and 8 ask for a new
    // image window before the image is opened; at 0, button 7 opens it directly.
    void buttonActions_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("newFrameMethod");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("0") << 0 << 0 << QStringList{"ShowDatabaseform"};
        QTest::newRow("1") << 1 << 0 << QStringList{"ShowEditform"};
        QTest::newRow("4") << 4 << 0 << QStringList{"OpenImageFile"};
        QTest::newRow("5") << 5 << 0 << QStringList{"OpenPriorFile"};
        QTest::newRow("6") << 6 << 0 << QStringList{"OpenNextFile"};
        QTest::newRow("7") << 7 << 0 << QStringList{"OpenPriorQueryImage"};
        QTest::newRow("7 new frame")
            << 7 << 1 << QStringList{"NewImageWindow", "OpenPriorQueryImage"};
        QTest::newRow("8 new frame")
            << 8 << 1 << QStringList{"NewImageWindow", "OpenNextQueryImage"};
        QTest::newRow("9") << 9 << 0 << QStringList{"ShowfrmPrint"};
        // The page change stands between two other steps: the rotated file is restored before it,
        // and the page is redisplayed after it.
        QTest::newRow("10") << 10 << 0
                            << QStringList{"RestoreRotatedFile", "ToolbarFirstPage",
                                           "RedisplayPage"};
        QTest::newRow("13") << 13 << 0
                            << QStringList{"RestoreRotatedFile", "ToolbarLastPage",
                                           "RedisplayPage"};
        QTest::newRow("14") << 14 << 0 << QStringList{"ToolbarZoomIn"};
        QTest::newRow("15") << 15 << 0 << QStringList{"ToolbarZoomPlus25"};
        QTest::newRow("16") << 16 << 0 << QStringList{"ToolbarZoomMinus20"};
    }
    void buttonActions() {
        QFETCH(int, index);
        QFETCH(int, newFrameMethod);
        QFETCH(QStringList, commands);
        // Set after start-up, so the toolbar has to read the method at the time of the click and
        // not keep an earlier copy.
        App().NewFrameMethod = int16_t(newFrameMethod);
        // Calls the handler itself, because button 4, for one, starts hidden and could not be
        // clicked with the mouse.
        form->Toolbar()->Thebutton_Click(index);
        QCOMPARE(PortDefaultsReached(), commands);
    }

    // Button 3 opens the image that belongs to the active child window.
    void imagingWindowButton_data() {
        QTest::addColumn<QString>("tag"); // of the active child; "-" for none
        QTest::addColumn<QString>("command");
        QTest::newRow("no child") << "-"
                                  << "ShowImaging";
        QTest::newRow("entry window") << "Edit"
                                      << "ShowEditRecordImage";
        QTest::newRow("search lite") << "SQL2"
                                     << "ShowSelectedQueryImage";
        // A child with this tag is treated like no child at all: both rows expect ShowImaging.
        QTest::newRow("image window") << "1"
                                      << "ShowImaging";
    }
    void imagingWindowButton() {
        QFETCH(QString, tag);
        QFETCH(QString, command);
        if (tag != "-") {
            auto* child = new QWidget;
            // The tag sits on the inner widget and not on the subwindow around it, and
            // ActiveChildTag() must find it there.
            child->setProperty("Tag", tag);
            QMdiSubWindow* sub = MainMdiArea()->addSubWindow(child);
            sub->show();
            MainMdiArea()->setActiveSubWindow(sub);
            // Checks the set-up itself, so that a wrong command further down can be put down to
            // the button.
            QCOMPARE(ActiveChildTag(), tag);
        }
        form->Toolbar()->Thebutton_Click(3);
        QCOMPARE(PortDefaultsReached(), QStringList{command});
    }

    // Before any subsystem is wired every button asks its operation of a default port,
    // which does nothing. A failing operation is passed over; a fault of the program
    // (anything but an Error) reaches the top-level handler, from a button or a menu.
    void failingActions() {
        for (int i = 0; i < 17; ++i)
            form->Toolbar()->Thebutton_Click(i);
        QVERIFY(PortDefaultsReached().contains("ShowfrmPrint"));
        // Fails in the one operation that button 1 and the mnuEdit entry share, so a single port
        // tests both routes. The flag chooses between an Error, which is to be passed over, and a
        // standard exception, which is to be reported.
        struct Failing : IndexingPort {
            bool fault = false;
            void ShowEditform() override {
                if (fault) throw std::out_of_range("index 7");
                throw Error(76, "Path not found");
            }
        };
        auto port = std::make_unique<Failing>();
        // Ownership moves to the installed port below; this pointer only serves to switch the flag
        // and must not be used once the port has been replaced.
        Failing* failing = port.get();
        InstallIndexingPort(std::move(port));
        QStringList reported;
        // The handler refers to the local list, so the former one has to be back in place before
        // the list goes out of scope.
        const UnexpectedErrorHandler before =
            SetUnexpectedErrorHandler([&](const QString& what) { reported << what; });
        form->Toolbar()->Thebutton_Click(1);
        action("mnuEdit")->trigger();
        QVERIFY(reported.isEmpty());
        failing->fault = true;
        form->Toolbar()->Thebutton_Click(1);
        action("mnuEdit")->trigger();
        SetUnexpectedErrorHandler(before);
        InstallIndexingPort(nullptr);
        // One report from the button and one from the menu, each with the text of the exception.
        QCOMPARE(reported, (QStringList{"index 7", "index 7"}));
    }

    // A child window with its own menus takes the function keys while it is active.
    void childMenusTakeTheKeys() {
        auto* child = new QWidget;
        // An empty menu bar is enough for the child to count as having menus of its own.
        new QMenuBar(child);
        QMdiSubWindow* sub = MainMdiArea()->addSubWindow(child);
        sub->show();
        MainMdiArea()->setActiveSubWindow(sub);
        // The main window's action gives up its key altogether. In Qt a key held by two active
        // shortcuts is ambiguous and triggers neither action.
        QVERIFY(action("mnuImaging")->shortcut().isEmpty());
        sub->close();
        // Polled, since the key may come back only after the closing has been processed.
        QTRY_COMPARE(action("mnuImaging")->shortcut(), QKeySequence(Qt::Key_F12));
    }

    // Button 4 starts hidden. Once 4 to 9 are shown, the row must close up without a gap: button 9
    // begins exactly where button 8 ends.
    void otherWindowsShowButtons() {
        QVERIFY(!form->Thebutton(4)->isVisible());
        for (int i = 4; i <= 9; ++i)
            form->Thebutton(i)->setVisible(true);
        QVERIFY(form->Thebutton(9)->isVisible());
        QCOMPARE(form->Thebutton(9)->x(), form->Thebutton(8)->x() + form->Thebutton(8)->width());
    }
};
FILOMAT_TEST(TestMDIForm1)
#include "tst_mdiform1.moc"
