/*
 * Builds small folder trees under a temporary root and checks which paths the program would use
 * for them. ResolveFileLocations turns the executable's folder into a set of locations, and
 * DataFile takes that set to find or first create a data file. The environment variables for the
 * home and XDG folders point into the same root, so the results depend on nothing in the real home
 * folder. init() rebuilds the root before each test and each data row.
 */
#include "system/filelocations.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Makes the missing parent folders too, so a row can name a file deep in a tree that does not
// exist yet.
void touch(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// A missing file and an empty one both read as empty, so the tests compare against contents that
// are not empty.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Where the settings, the program's own data and the help are, for a build folder, an
// installed program and a portable copy.
class TestFileLocations : public QObject {
    Q_OBJECT
    QTemporaryDir root;
    QString at(const QString& relative) const { return root.filePath(relative); }

private slots:
    void init() {
        // Removes the root itself as well, hence the mkpath that follows. A file left by an
        // earlier row could turn a portable layout into an installed one.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        qputenv("HOME", at("home").toUtf8());
        qputenv("XDG_CONFIG_HOME", at("config").toUtf8());
        qputenv("XDG_DATA_HOME", at("data").toUtf8());
    }
    void cleanupTestCase() {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    void layouts_data() {
        QTest::addColumn<QString>("program");   // the executable's folder
        QTest::addColumn<QStringList>("exists"); // made before
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("help");
        // Paths are relative to the root, and at() completes them. Data folders end in a slash,
        // which at() keeps and the comparison requires.
        QTest::newRow("build folder") << "build/bin" << QStringList{} << false
                                      << "build/bin/filomat.ini" << "build/bin/"
                                      << "build/bin/filomat.html";
        // The shared folder is found from the executable's: usr/bin leads to usr/share/filomat.
        QTest::newRow("installed") << "usr/bin" << QStringList{"usr/share/filomat/filomat.html"}
                                   << true << "config/filomat/filomat.ini" << "data/filomat/"
                                   << "usr/share/filomat/filomat.html";
        // The settings file beside the executable outweighs the shared data: everything, the help
        // included, is then looked for in usr/bin.
        QTest::newRow("installed, settings beside the executable")
            << "usr/bin" << QStringList{"usr/share/filomat/filomat.html", "usr/bin/filomat.ini"}
            << false << "usr/bin/filomat.ini" << "usr/bin/" << "usr/bin/filomat.html";
        QTest::newRow("a bin folder without shared data")
            << "opt/bin" << QStringList{} << false << "opt/bin/filomat.ini" << "opt/bin/"
            << "opt/bin/filomat.html";
    }
    void layouts() {
        QFETCH(QString, program);
        QFETCH(QStringList, exists);
        QFETCH(bool, installed);
        QFETCH(QString, settings);
        QFETCH(QString, data);
        QFETCH(QString, help);
        QDir().mkpath(at(program));
        for (const QString& f : exists) touch(at(f));
        const FileLocations w = ResolveFileLocations(at(program), "filomat");
        QCOMPARE(w.Installed, installed);
        QCOMPARE(w.SettingsFile, at(settings));
        QCOMPARE(w.DataFolder, at(data));
        QCOMPARE(w.HelpFile, at(help));
        // Nothing an installed program writes lies beside its executable.
        if (installed) {
            QVERIFY(!w.SettingsFile.startsWith(w.ProgramFolder));
            QVERIFY(!w.DataFolder.startsWith(w.ProgramFolder));
        }
    }

    // Without XDG variables (or with relative ones, which the standard says to ignore)
    // the folders are those under HOME.
    void homeFallback() {
        touch(at("usr/share/filomat/filomat.html"));
        // One variable is relative and the other unset, so both ways of falling back are covered
        // in one call.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        qunsetenv("XDG_DATA_HOME");
        const FileLocations w = ResolveFileLocations(at("usr/bin"), "filomat");
        QVERIFY(w.Installed);
        QCOMPARE(w.SettingsFile, at("home/.config/filomat/filomat.ini"));
        QCOMPARE(w.DataFolder, at("home/.local/share/filomat/"));
    }

    // The stock AUTOTEXT.MDB is copied into the data folder on first use; the user's own
    // file is never replaced, and nothing is made beside a portable program.
    void stockDataFile() {
        // No help file is made here; the stock file alone in the shared folder is enough for the
        // installed layout.
        touch(at("usr/share/filomat/AUTOTEXT.MDB"), "stock");
        const FileLocations w = ResolveFileLocations(at("usr/bin"), "filomat");
        const QString path = DataFile(w, "AUTOTEXT.MDB");
        QCOMPARE(path, at("data/filomat/AUTOTEXT.MDB"));
        QCOMPARE(bytes(path), QByteArray("stock"));
        // The changed contents show whether the second call copies the stock file again.
        touch(path, "mine");
        QCOMPARE(DataFile(w, "AUTOTEXT.MDB"), path);
        QCOMPARE(bytes(path), QByteArray("mine"));
        // Hidden files are listed too, so a temporary left over from the copying would show.
        QCOMPARE(QDir(at("data/filomat")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"AUTOTEXT.MDB"});

        // Nothing was made at build/bin in this test, so DataFile has to return a path there
        // without creating the file.
        const FileLocations portable = ResolveFileLocations(at("build/bin"), "filomat");
        QCOMPARE(DataFile(portable, "AUTOTEXT.MDB"), at("build/bin/AUTOTEXT.MDB"));
        QVERIFY(!QFileInfo::exists(at("build/bin/AUTOTEXT.MDB")));
    }
};

FILOMAT_TEST(TestFileLocations)
#include "tst_filelocations.moc"
