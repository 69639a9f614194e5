/*
 * Runs the program's start-up on a folder with a chosen settings file, then checks the state it
 * leaves in AppState, the main window's layout and which start-up window opens. Ports stand
 * between the start-up and those windows, so the tests can read which port defaults were reached
 * or install watching versions. The warning about a missing database is noted during start-up but
 * shown when the main window is activated, which is why several tests activate it explicitly.
 * AppState is global and is reset after each test.
 */
#include "widgets/dialogs.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"
#include "shell/ports/portdefault.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/queryport.h"
#include "shell/startup.h"
#include "shellfixture.h"
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

namespace {
// Compared with the message character for character, including the double blanks between its
// sentences.
const QString NoDatabase =
    "No default database has been selected.  Please select a databse from the File menu or "
    "create a new database.  Please review the online help or the tutorial.";

// Shows the window and activates it; then activates another window and this one again.
void activateTwice(QWidget* w) {
    // The window must be shown before it can become active, and each wait makes sure that the
    // activation has arrived before the next one is asked for. Coming back from a second window
    // gives the warning a chance to appear again, so a count of one proves that it is shown once.
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}
// Ports whose start-up windows note, besides reaching their default, whether the main
// window was already shown.
bool MainShown() {
    // The null check covers a call made before any main window is registered.
    return App().MainWindow && App().MainWindow->isVisible();
}
// The base version runs first, so the call is still recorded in PortDefaultsReached(), and then
// the state of the main window is noted. The list is borrowed: seen must be set before the first
// call and the list must outlive the calls.
struct WatchImaging : ImagingPort {
    QList<bool>* seen;
    void ShowDefaultImageWindow() override {
        ImagingPort::ShowDefaultImageWindow();
        seen->append(MainShown());
    }
};
struct WatchQuery : QueryPort {
    QList<bool>* seen;
    void ShowLitesearch() override {
        QueryPort::ShowLitesearch();
        seen->append(MainShown());
    }
};
struct WatchIndexing : IndexingPort {
    QList<bool>* seen;
    void ShowEditform() override {
        IndexingPort::ShowEditform();
        seen->append(MainShown());
    }
};
// Each seen pointer is set before the install, because std::move hands the port over and leaves
// the local pointer null.
void WatchStartupWindows(QList<bool>* seen) {
    auto imaging = std::make_unique<WatchImaging>();
    imaging->seen = seen;
    InstallImagingPort(std::move(imaging));
    auto query = std::make_unique<WatchQuery>();
    query->seen = seen;
    InstallQueryPort(std::move(query));
    auto indexing = std::make_unique<WatchIndexing>();
    indexing->seen = seen;
    InstallIndexingPort(std::move(indexing));
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Every test keeps its main window in a local, so the window is already destroyed when the
    // state it uses is reset.
    void cleanup() { ResetAppState(); }

    void noSettingsFile() {
        ProgramFolder folder;
        ScriptedDialogs dialogs;
        // In place before the start-up, so that a message shown too early would be recorded and
        // fail the check made before activation.
        ScriptedDialogs::Scope scope(dialogs);
        auto form = StartIn(folder);
        const AppState& a = App();
        // The folder path ends in exactly one slash, and the names of the settings and help files
        // are appended to it directly.
        QCOMPARE(a.AppPath, folder.dir.path() + "/");
        QCOMPARE(a.IniFile, folder.dir.path() + "/filomat.ini");
        QCOMPARE(a.HelpFile, folder.dir.path() + "/filomat.html");
        QCOMPARE(a.AppTitle, QString("Quarvia Filomat 5.0"));
        QCOMPARE(a.AppDate, QString(" (15-Feb-97)"));
        QCOMPARE(a.DestFileType, QString("TIF"));
        QCOMPARE(a.ZoomFactor, 1.0f);
        QCOMPARE(a.ImageSlotFree.size(), 2);
        QCOMPARE(a.ImageSlotFree[1], int16_t(-1));
        QCOMPARE(a.ImageWindows.size(), 2);
        QCOMPARE(a.FileTypeNames[0], QString("tif"));
        QCOMPARE(a.FileTypeNames[7], QString("(res)"));
        QCOMPARE(a.FileTypeNames[13], QString("COPY"));
        QCOMPARE(a.FileTypeNames[14], QString("TIFF"));
        QCOMPARE(a.Magnification, int16_t(48));
        // The default list has six numbers, so slot 5 holds the last and slot 6 is empty.
        QVERIFY(a.MagnificationList[5] == 300.0 && !a.MagnificationList[6]);
        QVERIFY(a.DisplayColorBits > 0);
        QCOMPARE(form->windowTitle(), QString("Quarvia Filomat 5.0"));
        QCOMPARE(form->property("Tag").toString(), QString("Master"));
        QCOMPARE(App().MainWindow, form.get());
        QVERIFY(dialogs.messages().isEmpty()); // not before the window is activated

        activateTwice(form.get());
        QVERIFY(form->isMaximized());
        QCOMPARE(dialogs.messages().size(), 1);
        const auto m = dialogs.messages().first();
        QCOMPARE(m.text, NoDatabase);
        QCOMPARE(m.icon, MsgIcon::Exclamation);
        QCOMPARE(m.buttons, MsgButtons::OK);
        // Without a settings file no start-up window is asked for, and no child window is open in
        // the main one.
        QCOMPARE(PortDefaultsReached(), QStringList());
        QVERIFY(form->MdiArea()->subWindowList().isEmpty());
    }

    void startupWindow_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("opened"); // "" none
        QTest::addColumn<bool>("warned");
        const QByteArray db = "[Database]\nDatabase=/data/archive.db\nTable=Letters\n";
        // Startup picks the window: 1, 2 and 3 each reach a different port, while 0 and the
        // unknown 7 open nothing and raise no warning.
        QTest::newRow("image window") << db + "[Windows]\nStartup=1\n"
                                      << "ShowDefaultImageWindow" << false;
        QTest::newRow("search lite") << db + "[Windows]\nStartup=2\n"
                                     << "ShowLitesearch" << false;
        QTest::newRow("entry window") << db + "[Windows]\nStartup=3\n"
                                      << "ShowEditform" << false;
        QTest::newRow("none") << db + "[Windows]\nStartup=0\n"
                              << "" << false;
        QTest::newRow("unknown") << db + "[Windows]\nStartup=7\n"
                                 << "" << false;
        // Database and table are both needed. If either is missing or blank, the warning takes the
        // place of the start-up window, even though Startup=2 asks for one.
        QTest::newRow("no table")
            << QByteArray("[Database]\nDatabase=/data/archive.db\n[Windows]\nStartup=2\n") << ""
            << true;
        QTest::newRow("blank table")
            << QByteArray(
                   "[Database]\nDatabase=/data/archive.db\nTable=   \n[Windows]\nStartup=2\n")
            << "" << true;
        QTest::newRow("no database")
            << QByteArray("[Database]\nTable=Letters\n[Windows]\nStartup=2\n") << "" << true;
    }
    void startupWindow() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, opened);
        QFETCH(bool, warned);
        ProgramFolder folder;
        folder.writeIni(ini);
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        // Declared before the window and handed on by address, so it stays valid for as long as
        // the start-up can write to it.
        QList<bool> overMainWindow; // per start-up window: the main window was shown by then
        // Installing through the callback puts the watching ports in place by the time the
        // start-up opens its window.
        auto form = StartIn(folder, [&] { WatchStartupWindows(&overMainWindow); });
        QCOMPARE(PortDefaultsReached(), opened.isEmpty() ? QStringList() : QStringList{opened});
        // The start-up window (and whatever it says) opens over the main window.
        QCOMPARE(overMainWindow, QList<bool>(opened.isEmpty() ? 0 : 1, true));
        QVERIFY(form->isVisible());
        // The start-up sets this flag, and the message follows on activation, so both are checked.
        QCOMPARE(App().NoDatabaseWarning, int16_t(warned ? 1 : 0));
        activateTwice(form.get());
        QCOMPARE(dialogs.messages().size(), warned ? 1 : 0);
    }

    // The database path and table name are read whole however long they are (a cut path
    // names no file); the keys LoadSettings reads keep their buffer lengths.
    void databaseChoiceReadWhole_data() {
        QTest::addColumn<int>("pathLength");
        QTest::addColumn<int>("tableLength");
        QTest::newRow("short") << 20 << 9;
        QTest::newRow("buffer edge") << 99 << 29;
        QTest::newRow("one over") << 100 << 30;
        QTest::newRow("150 characters") << 150 << 40;
        QTest::newRow("1000 characters") << 1000 << 200;
    }
    void databaseChoiceReadWhole() {
        QFETCH(int, pathLength);
        QFETCH(int, tableLength);
        ProgramFolder folder;
        // The slash counts towards the length: a pathLength of 100 gives the slash and 99 letters.
        const QByteArray longPath = "/" + QByteArray(pathLength - 1, 'd');
        // "Letters " takes 8 characters, so tableLength may not be below 8. The blank inside the
        // name must survive while those around the value are trimmed.
        const QByteArray table = "Letters " + QByteArray(tableLength - 8, 't');
        // Section and key names are written in unusual capitals, and blanks surround some values,
        // so the lookup must ignore case and trim what it reads.
        folder.writeIni("[DATABASE]\ndatabase=  " + longPath + "\nTABLE=" + table +
                        "  \nFixedPath=" + longPath + "\n");
        auto form = StartIn(folder);
        QCOMPARE(App().DatabaseName, QString(longPath));
        QCOMPARE(App().TableName, QString(table));
        // FixedPath has a limit of 99 characters: a path of 100 loses its last one, while one of
        // 20 is unchanged because left() returns shorter texts whole.
        QCOMPARE(App().FixedPath, QString(longPath.left(99)));
    }

    void magnification_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("magnification");
        // Both 0 and a word that reads as 0 fall back to the default of 48, so a magnification of
        // zero never takes effect here.
        QTest::newRow("zero") << QByteArray("0") << 48;
        QTest::newRow("word") << QByteArray("big") << 48;
        QTest::newRow("set") << QByteArray("150") << 150;
        // A half goes to the even neighbour: 62.5 becomes 62, where rounding halves up would give
        // 63.
        QTest::newRow("half to even") << QByteArray("62.5") << 62;
    }
    void magnification() {
        QFETCH(QByteArray, value);
        QFETCH(int, magnification);
        ProgramFolder folder;
        folder.writeIni("[Windows]\nMagnification=" + value + "\n");
        auto form = StartIn(folder);
        QCOMPARE(App().Magnification, int16_t(magnification));
    }

    void programDirectory() {
        QCOMPARE(ProgramDirectory("/opt/filomat/bin/filomat"), QString("/opt/filomat/bin/"));
        // A program directly under the root keeps the slash as its directory, so the file names
        // built from it start with one slash and not two.
        QCOMPARE(ProgramDirectory("/filomat"), QString("/"));
        ResetAppState();
        // The start-up is called directly because this case needs a fixed program path instead of
        // a temporary folder. The returned window belongs to the caller, here the unique_ptr.
        std::unique_ptr<MDIForm1> form(RunStartup("/filomat"));
        QCOMPARE(App().AppPath, QString("/"));
        QCOMPARE(App().IniFile, QString("/filomat.ini"));
        QCOMPARE(App().HelpFile, QString("/filomat.html"));
    }

    void driveSubstitution() {
        ProgramFolder folder;
        folder.writeIni("[Database]\nSubstitution=E:\n");
        auto form = StartIn(folder);
        QCOMPARE(form->Diskdrivebox()->text(), QString("E:"));
        QCOMPARE(form->Diskdrivealert()->text(), QString("Disk Drive Substitution in effect"));
        QCOMPARE(form->Diskdrivebox()->geometry(), Twips::Rect(7980, 0, 255, 270));
        // A mount point longer than a drive letter shows whole, ending before the notice.
        form->ShowDriveSubstitution("/media/archive");
        QLabel* box = form->Diskdrivebox();
        QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(box->text()));
        // QRect's right() is the last pixel inside the box, so the strict comparison still lets
        // the box touch the notice but not overlap it.
        QVERIFY(box->geometry().right() < form->Diskdrivealert()->x());
        // A null text must undo the widening as well as the notice, bringing the box back to its
        // original place.
        form->ShowDriveSubstitution(QString());
        QCOMPARE(form->Diskdrivealert()->text(), QString());
        QCOMPARE(form->Diskdrivebox()->geometry(), Twips::Rect(7980, 0, 255, 270));
        QFile::remove(folder.ini());
        auto plain = StartIn(folder);
        QCOMPARE(plain->Diskdrivebox()->text(), QString());
        QCOMPARE(plain->Diskdrivealert()->text(), QString());
    }

    void toolbarLayout() {
        ProgramFolder folder;
        auto form = StartIn(folder);
        for (int i = 0; i < 17; ++i) {
            // Buttons are 360 twips apart, with one extra width of space after the tenth: button 9
            // starts at 60 + 3240 = 3300 and button 10 at 60 + 3600 + 360 = 4020.
            const double left = i < 10 ? 60 + 360 * i : 60 + 360 * i + 360;
            QCOMPARE(form->Thebutton(i)->x(), Twips::ToPixels(left));
            QCOMPARE(form->Thebutton(i)->size(), Twips::Size(360, 330));
            // isVisibleTo asks whether the button would show with its window, so the answer does
            // not depend on the window being on screen.
            QCOMPARE(form->Thebutton(i)->isVisibleTo(form.get()), i <= 3 || i >= 14);
            // The indexes from 20 and from 40 hold two further sets of 17 buttons, hidden after
            // start-up. Numbers between the sets and past the last, such as 17 and 57, give null.
            QVERIFY(!form->Thebutton(i + 20)->isVisibleTo(form.get()));
            QVERIFY(!form->Thebutton(i + 40)->isVisibleTo(form.get()));
            QVERIFY(!form->Thebutton(i)->pixmap().isNull());
        }
        QCOMPARE(form->Thebutton(9)->x(), Twips::ToPixels(3300));
        QCOMPARE(form->Thebutton(16)->x(), Twips::ToPixels(6180));
        QCOMPARE(form->Toolbar()->height(), Twips::ToPixels(390));
        QCOMPARE(form->helpbox()->x(), Twips::ToPixels(6780));
        QCOMPARE(form->Picture1()->height(), Twips::ToPixels(270));
        QCOMPARE(form->Diskdrivebox()->x(), Twips::ToPixels(7980));
        QCOMPARE(form->Diskdrivealert()->geometry(), Twips::Rect(8280, 0, 2535, 270));
        QVERIFY(!form->Thebutton(17));
        QVERIFY(!form->Thebutton(57));
    }

    // Closing the main window, and File, Exit, end the program's event loop at once.
    void closeEndsProgram_data() {
        QTest::addColumn<bool>("viaMenu");
        QTest::newRow("close") << false;
        QTest::newRow("exit") << true;
    }
    void closeEndsProgram() {
        QFETCH(bool, viaMenu);
        ProgramFolder folder;
        // Naming a database and a table keeps the warning from appearing while the event loop
        // runs.
        folder.writeIni("[Database]\nDatabase=x\nTable=y\n");
        auto form = StartIn(folder);
        form->show();
        QWidget* f = form.get();
        // With a delay of zero the action runs once exec() has started. Closing earlier would
        // happen before there is a loop to end.
        QTimer::singleShot(0, f, [f, viaMenu] {
            if (viaMenu)
                f->findChild<QAction*>("mnuExit")->trigger();
            else
                f->close();
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If closing fails to end the loop, the guard ends it after ten seconds with code 1, so
        // the comparison with 0 fails instead of the test hanging.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};
FILOMAT_TEST(TestStartup)
#include "tst_startup.moc"
