// Database Selection on an archive on a private PostgreSQL server: typed into the server
// box, its tables listed, the choice and the recent servers stored, a password refused.
#include "indexing/databaseform.h"
#include "archive/dao.h"
#include "shell/appstate.h"
#include "shell/ports/shellport.h"
#include "system/profile.h"
#include "tests/archive/pgserver.h"
#include "tests/testmain.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// One object and one temporary folder serve the whole run, so the settings file would pass from
// test to test if init did not remove it.
class TestDatabaseServer : public QObject {
    Q_OBJECT
    ScriptedDialogs dialogs;
    std::unique_ptr<ScriptedDialogs::Scope> scope;
    QTemporaryDir dir;
    QPointer<Databaseform> form;

    // Setting the text alone chooses nothing; the Return key sent to the box's line edit is what
    // submits it.
    void Type(const QString& uri) {
        form->Serverbox()->setEditText(uri);
        QTest::keyClick(form->Serverbox()->lineEdit(), Qt::Key_Return);
    }

private slots:
    void init() {
        ResetAppState();
        ResetPorts();
        InstallShellPort();
        dialogs = ScriptedDialogs();
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
        App().IniFile = dir.filePath("filomat.ini");
        // chooseAServerArchive stores its choice, while refusals takes a missing file as proof
        // that nothing was stored. The file therefore has to be gone before each test.
        QFile::remove(App().IniFile);
        form = Databaseform::ShowForm();
    }
    void cleanup() {
        delete form.data();
        ResetAppState();
        scope.reset();
    }

    void chooseAServerArchive() {
        FILOMAT_PGSERVER(pg);
        const QString uri = pg->NewArchive();
        CreateArchive(uri, "Letters", {{"Sender", "TEXT(40)"}, {"Imagefile", "TEXT(255)"}});
        Type(uri);
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(form->Tablelist()->count(), 1);
        QCOMPARE(form->Tablelist()->item(0)->text(), QString("Letters"));
        QCOMPARE(App().DatabaseName, uri);
        QCOMPARE(App().TableName, QString("Letters"));
        form->OKButtonClick();
        QCOMPARE(Profile::ReadWhole("Database", "Database", "", App().IniFile), uri);
        QCOMPARE(Profile::ReadWhole("Database", "Table", "", App().IniFile), QString("Letters"));
        // With one server used so far, the stored list is that URI alone.
        QCOMPARE(Profile::ReadWhole("Database", "Servers", "", App().IniFile), uri);
        // Opened again, the window offers it among the recent servers and selects it.
        form = Databaseform::ShowForm();
        QCOMPARE(form->Serverbox()->findText(uri), 0);
        // Activation applies the stored choice: the table is listed again without anything being
        // typed.
        form->Activate();
        QCOMPARE(form->Tablelist()->count(), 1);
        QCOMPARE(App().DatabaseName, uri);
    }

    // The host is given as a path, which PostgreSQL clients take for a socket folder. As that
    // folder is missing, the row without a password fails at connecting and no real server is
    // contacted. words is a part the message has to contain.
    void refusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("words");
        QTest::newRow("a password") << "postgresql://clerk:secret@/letters?host=/nonexistent"
                                    << "~/.pgpass";
        QTest::newRow("not a URI") << "dbhost/letters" << "postgresql://";
        QTest::newRow("no server there") << "postgresql://clerk@/letters?host=/nonexistent"
                                         << "postgresql://clerk@/letters";
    }
    // Told, and nothing chosen or stored; a password is never shown again.
    void refusals() {
        QFETCH(QString, typed);
        QFETCH(QString, words);
        Type(typed);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages()[0].text.contains(words), qPrintable(dialogs.messages()[0].text));
        // Checked for each row, though it matters in the first: the message about the password may
        // name the place to keep it, but must not repeat it.
        QVERIFY(!dialogs.messages()[0].text.contains("secret"));
        QCOMPARE(form->Tablelist()->count(), 0);
        QVERIFY(!QFile::exists(App().IniFile));
    }
};
FILOMAT_TEST(TestDatabaseServer)
#include "tst_databaseserver.moc"
