// The whole program starting: the start-up window, and any message it gives, opens over
// the main window, never over a bare screen.
#include "app/wiring.h"
#include "indexing/editform.h"
#include "widgets/dialogs.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/shellport.h"
#include "shell/startup.h"
#include "tests/testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs the real start-up on a settings file whose database cannot be opened, with scripted dialogs
// in place of real ones. A hook on the dialogs notes at each call whether the main window is
// showing, and the test then compares the message and those notes with what is expected.
class TestStartOrder : public QObject {
    Q_OBJECT
private slots:
    void messagesOverTheMainWindow_data() {
        QTest::addColumn<QByteArray>("database");
        QTest::addColumn<QString>("message");
        QTest::newRow("database missing, entry window at start")
            << QByteArray("MISSING.MDB") << "Please select the database.";
        // The settings file names itself as the database, so the path exists but holds plain text.
        QTest::newRow("database not an archive, entry window at start")
            << QByteArray("filomat.ini") << "Please select the database.";
    }
    void messagesOverTheMainWindow() {
        QFETCH(QByteArray, database);
        QFETCH(QString, message);
        // The inner block closes the file, so its text is on disk before start-up reads it.
        QTemporaryDir dir;
        {
            QFile ini(dir.filePath("filomat.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Database]\nDatabase=" + QFile::encodeName(dir.filePath(database)) +
                      "\nTable=Letters\n[Windows]\nStartup=3\n");
        }
        // The resets come before the wiring, since resetting the ports afterwards would undo it.
        ResetAppState();
        Editform::ResetWindowState();
        ResetPorts();
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        QList<bool> overMain;
        // Visibility is sampled during the call, because a check after start-up could not tell
        // which came first.
        dialogs.onCall = [&](const ScriptedDialogs::Call&) {
            overMain << (App().MainWindow && App().MainWindow->isVisible());
        };
        WireSubsystems();
        std::unique_ptr<MDIForm1> main(RunStartup(dir.filePath("filomat")));
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().text, message);
        // A single true also means that no second dialog of another kind was called.
        QCOMPARE(overMain, QList<bool>({true}));
        QVERIFY(main->isVisible());
        App().Unload(QStringLiteral("Databaseform"));
        // Pending deferred deletions are delivered here, while the main window still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        ResetAppState();
        ResetPorts();
    }
};
FILOMAT_TEST(TestStartOrder)
#include "tst_startorder.moc"
