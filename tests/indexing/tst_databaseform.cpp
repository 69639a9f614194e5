/*
 * Drives the database selection window on temporary archives and checks what it lists, what it
 * puts into the shared App() state and what OK writes to the settings file. A choice runs from the
 * folder list through the file list to the table list, and from there to App().DatabaseName and
 * App().TableName. Messages go to the scripted dialogs, where the tests count and read them. The
 * App() state and the ports outlive a single test, so init sets them up before the window is
 * shown, and cleanup deletes the window before the dialogs and the folder it works on.
 */
#include "imaging/frmimage.h"
#include "imaging/port.h"
#include "imaging/registry.h"
#include "indexing/databaseform.h"
#include "indexing/editform.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "widgets/filelists.h"
#include "system/profile.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/ports/shellport.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// A folder of archives: ONE.MDB (one table), TWO.MDB (Alpha, Beta), SYS.MDB (system tables only),
// MIXED.MDB (an msys table in lower case), BAD.MDB (not a database).
struct Archives {
    // tmp has to stay declared before dir: members are initialised in the order of their
    // declaration, and dir takes its path from tmp. The folder and its archives are removed when
    // tmp is destroyed.
    QTemporaryDir tmp;
    QString dir = FileLists::CleanPath(tmp.path());
    QString Path(const QString& name) const { return dir + "/" + name; }
    Archives() {
        const FieldList fields = {{"Sender", "TEXT(40)"}, {"Imagefile", "TEXT(255)"}};
        CreateArchive(Path("ONE.MDB"), "Letters", fields);
        CreateArchive(Path("TWO.MDB"), "Alpha", fields);
        // CreateArchive makes a file with one table, so a further table is added by opening the
        // archive again.
        CreateTable(*DefaultWorkspace()->OpenDatabase(Path("TWO.MDB")), "Beta", fields);
        CreateArchive(Path("SYS.MDB"), "MSysObjects", {{"Id", "LONG"}});
        CreateTable(*DefaultWorkspace()->OpenDatabase(Path("SYS.MDB")), "MSysACEs",
                    {{"Id", "LONG"}});
        // The prefix differs from that of the system tables by its case alone, and the window is
        // expected to list this table. MSysQueries is put between two listed tables, so the filter
        // has to drop a row from the middle and keep the order of the rest.
        CreateArchive(Path("MIXED.MDB"), "msysNotes", fields);
        CreateTable(*DefaultWorkspace()->OpenDatabase(Path("MIXED.MDB")), "MSysQueries",
                    {{"Id", "LONG"}});
        CreateTable(*DefaultWorkspace()->OpenDatabase(Path("MIXED.MDB")), "Data", fields);
        // The name matches *.MDB, so the file list offers it, and the failure comes at opening.
        // The destructor of the QFile writes out the bytes and closes the file.
        QFile bad(Path("BAD.MDB"));
        bad.open(QIODevice::WriteOnly);
        bad.write("not a database at all");
    }
};

// Makes a folder refuse new files (for root too, through the immutable flag) or lets it take
// them again. Returns false where this system cannot.
bool LockFolder(const QString& dir, bool locked) {
    // For an ordinary user the mode bits are enough: without the write bit no entry can be made in
    // the folder, while a file already there keeps its own permissions and can still be written.
    // The execute bit stays, as paths through the folder need it.
    if (::geteuid() != 0)
        return QFile::setPermissions(dir, locked ? QFile::ReadOwner | QFile::ExeOwner
                                                 : QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner);
    // Root passes over the mode bits, so the flag is set on the folder itself, through a
    // descriptor. O_DIRECTORY makes the open fail on anything but a folder.
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    // The present flags are read first and one bit is changed, so the folder's other attributes
    // survive.
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // If reading failed, flags holds no real attributes, so nothing is written back. The call also
    // fails where the file system lacks the flag or the process lacks the right to set it.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// Copies the row texts in the order shown, so that a comparison checks the order as well as the
// names.
QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
} // namespace

class TestDatabaseform : public QObject {
    Q_OBJECT
    ScriptedDialogs dialogs;
    // Declared after dialogs, on which it is built, so it is destroyed first.
    std::unique_ptr<ScriptedDialogs::Scope> scope;
    std::unique_ptr<Archives> a;
    // Becomes null by itself when the window is deleted. Tests use that to see whether OK closed
    // the window, and the delete in cleanup then does nothing.
    QPointer<Databaseform> form;

    // Makes a choice as a user would: the folder first, because the index is looked up in that
    // folder's list, then the file. A failed QVERIFY in here leaves the helper but not the calling
    // test, so the test's own checks still run.
    void Choose(const QString& file) {
        form->Dirlist()->SetPath(a->dir);
        const int i = form->Filelist()->IndexOf(file);
        QVERIFY(i >= 0);
        form->Filelist()->SetListIndex(i);
    }

private slots:
    void init() {
        ResetAppState();
        ResetPorts(); // the shell's operations only: the other windows are not built here
        InstallShellPort();
        dialogs = ScriptedDialogs();
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
        a = std::make_unique<Archives>();
        // The settings file lies in the temporary folder and does not exist yet, so a test can
        // take its absence as proof that nothing was stored.
        App().IniFile = a->Path("filomat.ini");
        form = Databaseform::ShowForm();
    }
    void cleanup() {
        delete form.data();
        ResetAppState();
        scope.reset();
        a.reset();
    }

    // The captions are compared letter by letter, with the mnemonic sign and the blank at the end
    // of the query entry. An empty key sequence stands for an entry without a shortcut.
    void layoutAndMenus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::newRow("query") << "mnuQuery2"
                               << "&Query " << QKeySequence(Qt::Key_F8);
        QTest::newRow("edit") << "mnuDataEdit"
                              << "Data &Edit and Indexing" << QKeySequence(Qt::Key_F11);
        QTest::newRow("imaging") << "mnuImaging"
                                 << "&Imaging" << QKeySequence(Qt::Key_F12);
        QTest::newRow("exit") << "exitmenu"
                              << "E&xit" << QKeySequence();
        QTest::newRow("help") << "helpsubmenu1"
                              << "Online &Help" << QKeySequence();
        QTest::newRow("techinfo") << "mnuTechInfo"
                                  << "&TechInfo" << QKeySequence();
        QTest::newRow("support") << "mnuSupport"
                                 << "Technical &Support" << QKeySequence();
    }
    void layoutAndMenus() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        auto* action = form->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(App().Form("Databaseform"), form.data());
        QCOMPARE(form->Thelabel(1)->text(), QString(" Databases:"));
        // The expected places are written in twips and converted, because Qt reports the geometry
        // in pixels.
        QCOMPARE(form->Thelabel(1)->geometry().topLeft(), Twips::Point(4260, 240));
        QCOMPARE(form->Filelist()->geometry(), Twips::Rect(4260, 600, 1920, 4320));
        QCOMPARE(form->Filelist()->Pattern(), QString("*.MDB"));
        QCOMPARE(form->windowTitle(), QString("Database Selection"));
    }

    void menuEntriesReachTheirWindows() {
        // Empties the record of port calls, so that the comparison below sees the menu entry's
        // call alone.
        ClearPortDefaultsReached();
        form->findChild<QAction*>("mnuQuery2")->trigger(); // not built here
        QCOMPARE(PortDefaultsReached(), QStringList{"ShowLitesearch"});
        // With no table chosen the entry window refuses to load and brings this one back.
        form->findChild<QAction*>("mnuDataEdit")->trigger();
        QCOMPARE(dialogs.messages().last().text, QString("Please select the database."));
        QVERIFY(!Editform::Instance());
        // Imaging makes an image window only while none is shown; a window that merely
        // carries a numeric Tag is not an image window.
        QWidget tagged;
        tagged.setProperty("Tag", "1");
        tagged.show();
        // From here on the imaging entry makes real windows instead of reaching a port default, so
        // they can be counted.
        InstallImagingPort();
        form->findChild<QAction*>("mnuImaging")->trigger();
        QCOMPARE(OpenImageWindows().size(), 1);
        // The second trigger finds an image window open and must leave the count at 1.
        form->findChild<QAction*>("mnuImaging")->trigger();
        QCOMPARE(OpenImageWindows().size(), 1);
        for (frmImage* w : OpenImageWindows())
            w->close();
        form->findChild<QAction*>("mnuSupport")->trigger();
        QVERIFY(App().Form("Support") && App().Form("Support")->isVisible());
        App().Unload("Support");
        // The date text begins with a blank of its own. Together with the one that follows the
        // title, this gives the two blanks in the expected message.
        App().AppTitle = "Quarvia Filomat 5.0";
        App().AppDate = " (15-Feb-97)";
        form->findChild<QAction*>("mnuTechInfo")->trigger();
        QCOMPARE(dialogs.messages().last().text,
                 QString("Application: Quarvia Filomat 5.0  (15-Feb-97)"));
        QCOMPARE(dialogs.messages().last().title, QString("TechInfo"));
    }

    // A single table needs no click: choosing the file fills in the table name and opens the
    // selection objects. The title shows the name in capitals, while App().TableName keeps it as
    // stored.
    void oneTableIsSelectedAtOnce() {
        Choose("ONE.MDB");
        QCOMPARE(App().DatabaseName, a->Path("ONE.MDB"));
        QCOMPARE(App().DatabaseDirectory, a->dir + "/");
        QCOMPARE(Items(form->Tablelist()), QStringList({"Letters"}));
        QCOMPARE(App().TableName, QString("Letters"));
        QCOMPARE(form->windowTitle(), QString("Database Selection    Table: LETTERS"));
        QVERIFY(App().SelectionDatabase);
        QCOMPARE(App().SelectionTableDef->Name(), QString("Letters"));
        QVERIFY(dialogs.messages().isEmpty());
    }

    void severalTablesWaitForAClick() {
        // An earlier name shows whether listing the tables changes the choice. It has to stay
        // until a table is clicked.
        App().TableName = "Old";
        Choose("TWO.MDB");
        QCOMPARE(Items(form->Tablelist()), QStringList({"Alpha", "Beta"}));
        QCOMPARE(App().TableName, QString("Old"));
        // Setting the row is not taken for a click here, so the handler is called directly. Row 1
        // is Beta.
        form->Tablelist()->setCurrentRow(1);
        form->TableClick();
        QCOMPARE(App().TableName, QString("Beta"));
        QCOMPARE(form->windowTitle(), QString("Database Selection    Table: BETA"));
    }

    void systemTablesAreSkipped() {
        Choose("MIXED.MDB");
        QCOMPARE(Items(form->Tablelist()), QStringList({"msysNotes", "Data"}));
        // Chosen after an archive with two listed tables, so a count of 0 also shows that the old
        // rows were removed.
        Choose("SYS.MDB");
        QCOMPARE(form->Tablelist()->count(), 0);
        // With no table to take, OK must show its message, keep the window and write no settings
        // file.
        form->OKButtonClick();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].text, QString("Please select a table."));
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(form);
        QVERIFY(!QFile::exists(App().IniFile));
    }

    void notADatabaseShowsTheErrorText() {
        // A good archive is chosen first, so that its table is in the list and the failed opening
        // has something to clear.
        Choose("ONE.MDB");
        const QByteArray before = [&] {
            QFile f(a->Path("BAD.MDB"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        Choose("BAD.MDB");
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].text.contains(a->Path("BAD.MDB")));
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QCOMPARE(form->Tablelist()->count(), 0);
        // The file stays the chosen database although it could not be opened; the table list is
        // what gets emptied.
        QCOMPARE(App().DatabaseName, a->Path("BAD.MDB"));
        QFile f(a->Path("BAD.MDB"));
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), before);
    }

    // selectedTable is the row expected after the window is opened again. The one table of ONE.MDB
    // is selected as row 0. With two tables no row is selected, hence -1, yet the stored name Beta
    // is kept. The lower-case row shows that the file is found whatever the case of its stored
    // name.
    void reopeningSelectsTheStoredChoice_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("selectedTable");
        QTest::newRow("one table") << "ONE.MDB"
                                   << "Letters"
                                   << "ONE.MDB" << 0;
        QTest::newRow("stored in lower case") << "one.mdb"
                                              << "Letters"
                                              << "ONE.MDB" << 0;
        QTest::newRow("several tables") << "TWO.MDB"
                                        << "Beta"
                                        << "TWO.MDB" << -1;
    }
    void reopeningSelectsTheStoredChoice() {
        QFETCH(QString, stored);
        QFETCH(QString, table);
        QFETCH(QString, file);
        QFETCH(int, selectedTable);
        // The window made by init goes first, so that the new one is opened with the stored names
        // already in place.
        delete form.data();
        App().DatabaseName = a->Path(stored);
        App().TableName = table;
        form = Databaseform::ShowForm();
        form->Activate();
        QCOMPARE(form->Dirlist()->Path(), a->dir);
        QCOMPARE(form->Filelist()->FileName(), file);
        QCOMPARE(form->Tablelist()->currentRow(), selectedTable);
        QCOMPARE(App().TableName, table);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void storedFolderGone() {
        Choose("ONE.MDB");
        App().DatabaseName = a->dir + "/gone/ONE.MDB";
        form->Activate();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].text.contains("Path not found"));
        // The activation fails as a whole: the lists keep the folder and the table they showed
        // before, and one message tells why.
        QCOMPARE(form->Dirlist()->Path(), a->dir);
        QCOMPARE(Items(form->Tablelist()), QStringList({"Letters"}));
    }

    // Coming back from a modal box is not an activation, so the message of a failed
    // activation does not bring itself back when it closes; a real activation still runs.
    void returnFromAModalBoxIsNoActivation() {
        App().DatabaseName = a->dir + "/gone/ONE.MDB";
        // sendEvent delivers at once, so the message count can be read right after the call.
        auto send = [&](QEvent::Type t) {
            QEvent e(t);
            QCoreApplication::sendEvent(form, &e);
        };
        QDialog box;
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QVERIFY(QApplication::activeModalWidget());
        // The window loses activation while a modal box is up, so the activation that follows
        // counts as the return from that box and checks nothing. The second pair comes with no box
        // open and brings the one message about the missing folder.
        send(QEvent::WindowDeactivate);
        box.close();
        send(QEvent::WindowActivate);
        QCOMPARE(dialogs.messages().size(), 0);
        send(QEvent::WindowDeactivate);
        send(QEvent::WindowActivate);
        QCOMPARE(dialogs.messages().size(), 1);
    }

    void okStoresBothKeysAndUnloadsTheEntryAndQueryWindows_data() {
        QTest::addColumn<bool>("othersOpen");
        QTest::newRow("entry and query windows open") << true;
        QTest::newRow("neither open") << false;
    }
    void okStoresBothKeysAndUnloadsTheEntryAndQueryWindows() {
        QFETCH(bool, othersOpen);
        QPointer<QWidget> edit = new QWidget;
        if (othersOpen) App().Forms["Editform"] = edit;
        ClearPortDefaultsReached();
        Choose("ONE.MDB");
        form->OKButtonClick();
        // A window closed through deleteLater is destroyed when its deferred delete is handled.
        // The test runs no event loop at this point, so the event is sent by hand before the
        // pointers are looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
        QVERIFY(!App().Form("Databaseform"));
        const QString ini = App().IniFile;
        QCOMPARE(Profile::ReadText("Database", "Database", "", 255, ini), a->Path("ONE.MDB"));
        QCOMPARE(Profile::ReadText("Database", "Table", "", 255, ini), QString("Letters"));
        // Registered as the entry window, the widget must be gone after OK. In the other row it
        // was not registered, so it must still exist, and the delete at the end frees it.
        QCOMPARE(edit.isNull(), othersOpen);
        // The query window is closed through its port (its own tests show it closing).
        QVERIFY(PortDefaultsReached().contains("CloseLitesearch"));
        delete edit.data();
    }

    void okWhenTheSettingsCannotBeWritten_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // "" when the choice is stored
        QTest::newRow("a folder in the file's place") << "folder" << "it is a folder";
        QTest::newRow("program folder read-only, file writable") << "locked folder" << "";
        // The mark "?" means that a message is expected but its ending is left open, since the
        // wording of the reason may depend on the system.
        QTest::newRow("program folder read-only, no file yet") << "locked, no file" << "?";
        QTest::newRow("archive in a deep folder") << "deep" << "";
    }
    // OK stores the choice whole, or says why it cannot ("Cannot save the settings to
    // ...: ...") and then changes nothing: the window stays open, the entry and query
    // windows stay loaded, the settings file stays as it was.
    void okWhenTheSettingsCannotBeWritten() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString program = a->Path("program");
        QVERIFY(QDir().mkpath(program));
        const QString ini = program + "/filomat.ini";
        App().IniFile = ini;
        // The comment line must survive the save, and the two old values must be replaced where
        // they stand.
        const QByteArray old = "; kept\n[Database]\nDatabase=/old/OLD.MDB\nTable=Old\n";
        QString archive = a->Path("ONE.MDB");
        if (kind == "folder") QVERIFY(QDir().mkdir(ini));
        if (kind == "locked folder") {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        if (kind == "deep") {
            // From the slash after the temporary folder on, the path takes 1 + 60 + 6 + 70 + 17 =
            // 154 characters, so a short buffer anywhere on the way to the file would show as a
            // cut name.
            const QString deep = a->Path(QString(60, 'd') + "/2024/" + QString(70, 'e'));
            QVERIFY(QDir().mkpath(deep));
            archive = deep + "/DEEP ARCHIVE.MDB";
            QVERIFY(archive.size() > 150);
            CreateArchive(archive, "Letters", {{"Imagefile", "TEXT(255)"}});
        }
        if (kind.startsWith("locked")) {
            // A lock reported as set is still tried out: if the probe file can be created, the
            // folder does not refuse new files and the test would prove nothing.
            if (!LockFolder(program, true) || QFile(program + "/probe").open(QIODevice::WriteOnly)) {
                LockFolder(program, false);
                QSKIP("this system cannot make a folder refuse new files");
            }
        }
        // A failed check returns from the test early. Without this guard a locked folder would
        // stay behind, and the temporary folder could not be removed.
        auto unlock = qScopeGuard([&] { LockFolder(program, false); });
        QPointer<QWidget> edit = new QWidget;
        App().Forms["Editform"] = edit;
        form->Dirlist()->SetPath(QFileInfo(archive).absolutePath());
        form->Filelist()->SetListIndex(form->Filelist()->IndexOf(QFileInfo(archive).fileName()));
        QCOMPARE(App().DatabaseName, archive);
        form->OKButtonClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LockFolder(program, false);
        if (reason.isEmpty()) {
            QVERIFY(dialogs.messages().isEmpty());
            QVERIFY(!form);
            QVERIFY(edit.isNull());
            QCOMPARE(Profile::ReadWhole("Database", "Database", "", ini), archive);
            QCOMPARE(Profile::ReadWhole("Database", "Table", "", ini), QString("Letters"));
            if (kind == "locked folder") {
                QFile f(ini);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY(f.readAll().startsWith("; kept\n[Database]\nDatabase=" +
                                               QFile::encodeName(archive)));
                // Hidden files are listed too, so that a temporary file left behind by the save
                // would be noticed.
                QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden),
                         QStringList({"filomat.ini"}));
            }
            return;
        }
        QCOMPARE(dialogs.messages().size(), 1);
        const auto m = dialogs.messages().first();
        QVERIFY2(m.text.startsWith("Cannot save the settings to " + ini + ": "), qPrintable(m.text));
        if (reason != "?") QVERIFY2(m.text.endsWith(reason), qPrintable(m.text));
        QCOMPARE(m.icon, MsgIcon::Exclamation);
        QVERIFY(form && form->isVisible());
        QVERIFY(!edit.isNull());
        // The obstacle must be as it was: the folder still a folder, and in the other failing case
        // no file made.
        QCOMPARE(QFileInfo(ini).isDir(), kind == "folder");
        if (kind != "folder") QVERIFY(!QFileInfo::exists(ini));
        QCOMPARE(QDir(program).entryList(QDir::Files | QDir::Hidden).size(), 0);
        delete edit.data();
    }

    void directoryClickClearsTheChoice() {
        Choose("ONE.MDB");
        QCOMPARE(App().TableName, QString("Letters"));
        auto* dirs = form->Dirlist();
        // visualItemRect gives viewport coordinates, which is why the click goes to the viewport
        // and not to the list itself.
        QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {},
                          dirs->visualItemRect(dirs->item(0)).center());
        QCOMPARE(App().DatabaseName, QString());
        QCOMPARE(App().TableName, QString());
        // Closing without OK must neither bring the cleared choice back nor write the settings.
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(App().DatabaseName, QString());
        QVERIFY(!QFile::exists(App().IniFile));
    }

    void hints() {
        // Sends the enter event directly, with no pointer moved, and returns the hint then shown.
        auto hover = [&](QWidget* w) {
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(w, &enter);
            return form->Commentbox()->text();
        };
        QCOMPARE(hover(form->Filelist()->viewport()), QString("Click ou your selection"));
        QCOMPARE(hover(form->Tablelist()->viewport()), QString("Click ou your selection"));
        QCOMPARE(hover(form->Dirlist()->viewport()), QString("Double-click ou your selection"));
        QCOMPARE(hover(form->Thelabel(2)), QString());
        // Fills the hint first, so that the empty text below shows it being cleared and not merely
        // absent.
        hover(form->Dirlist()->viewport());
        QCOMPARE(hover(form->centralWidget()), QString());
    }

    void driveChangeEmptiesTheTables() {
        Choose("ONE.MDB");
        // Calls the handler directly, so the test does not depend on which drives the machine has.
        form->DriveChange();
        QCOMPARE(form->Tablelist()->count(), 0);
    }
};
FILOMAT_TEST(TestDatabaseform)
#include "tst_databaseform.moc"
