/*
 * Lays out an installed tree in a temporary folder, points the XDG variables into it and runs the
 * start-up from there. The test then follows the settings path through App() and SaveSettings().
 */
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/ports/shellport.h"
#include "shell/savesettings.h"
#include "shell/startup.h"
#include "system/profile.h"
#include "tests/testmain.h"
#include "widgets/dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// An installed program (PREFIX/bin beside PREFIX/share/filomat) reads its settings from
// the user's config folder and saves them there, never beside its executable.
class TestInstalledStart : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString at(const QString& relative) const { return root.filePath(relative); }

private slots:
    void cleanup() {
        ResetAppState();
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    void settingsInTheConfigFolder() {
        QDir().mkpath(at("usr/bin"));
        QDir().mkpath(at("usr/share/filomat"));
        // Both variables must be set before RunStartup, which settles the paths; cleanup() removes
        // them, as their folders vanish with root.
        qputenv("XDG_CONFIG_HOME", at("config").toUtf8());
        qputenv("XDG_DATA_HOME", at("data").toUtf8());
        const QString ini = at("config/filomat/filomat.ini");
        QDir().mkpath(at("config/filomat"));
        {
            // The enclosing block closes the file, so its contents are flushed before start-up
            // reads them.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Database]\nTable=Letters\n");
        }
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        ResetAppState();
        ResetPorts();
        InstallShellPort();
        std::unique_ptr<MDIForm1> form(RunStartup(at("usr/bin/filomat")));
        QCOMPARE(App().IniFile, ini);
        QCOMPARE(App().TableName, QString("Letters"));
        QCOMPARE(App().HelpFile, at("usr/share/filomat/filomat.html"));
        QVERIFY(SaveSettings({{"Database", "Database", "/srv/archive/LETTERS.MDB"}}));
        // Read from the file itself with an empty default, so a value saved elsewhere would show.
        QCOMPARE(Profile::ReadWhole("Database", "Database", "", ini),
                 QString("/srv/archive/LETTERS.MDB"));
        // The executable is only a path and is never created, so the folder must be quite empty,
        // hidden entries included.
        QCOMPARE(QDir(at("usr/bin")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

FILOMAT_TEST(TestInstalledStart)
#include "tst_installedstart.moc"
