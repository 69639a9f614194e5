// filomat-archive create as a user calls it: the field types it takes, and what it says
// of a table that Filomat cannot index.
#include "tests/testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built program as a process of its own and judges it by its exit status, its two outputs
// and the files it leaves. The directory is shared by all tests of the class.
class TestArchiveTool : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    struct Run {
        // Stays -1 when the program did not start, ran too long or crashed, so it matches none of
        // the exit codes expected here.
        int status = -1;
        QString out, err;
    };
    // The program is looked for beside the test executable. The wait also ends with false if it
    // could not be started, and the texts then stay empty.
    static Run Tool(const QStringList& args) {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/filomat-archive", args);
        Run r;
        if (!p.waitForFinished(60000)) return r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    // Expects an empty directory at the end, so it has to run before the tests that create
    // archives in it; Qt Test runs the slots in the order they are declared.
    void createRefusesUnknownTypes() {
        const QString file = dir.filePath("foo.mdb");
        const Run r = Tool({"create", file, "Letters", "Imagefile:TEXT(255)", "Customer:FOO"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("Field 'Customer' has the unknown type 'FOO'; the types are: "),
                 qPrintable(r.err));
        QVERIFY(r.err.contains("TEXT(n)") && r.err.contains("DATETIME"));
        // Nothing is left: no archive, no temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        const Run help = Tool({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.contains("TYPE of create: YESNO") && help.out.contains("LONGTEXT"),
                 qPrintable(help.out));
    }

    void createWarnsWithoutImagefile_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("warned");
        QTest::newRow("no Imagefile") << QStringList{"Customer:text", "Amount:double"} << true;
        QTest::newRow("Imagefile in any case") << QStringList{"IMAGEFILE:TEXT(200)", "Sent:date"} << false;
    }
    void createWarnsWithoutImagefile() {
        QFETCH(QStringList, fields);
        QFETCH(bool, warned);
        const QString file =
            dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".mdb");
        // The file name comes from the data row, "no Imagefile" giving no_Imagefile.mdb, and
        // create should meet no earlier file under it.
        QFile::remove(file);
        const Run r = Tool(QStringList{"create", file, "Letters"} + fields);
        // Status 0 is expected in both rows: the warning goes to the error output but does not
        // make the run a failure.
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err.contains("Warning: table Letters has no field Imagefile"), warned);
        // The table is made all the same, with its fields.
        const Run described = Tool({"describe", file});
        QCOMPARE(described.status, 0);
        QVERIFY2(described.out.contains("table Letters"), qPrintable(described.out));
        // The part before the colon is the name, IMAGEFILE for "IMAGEFILE:TEXT(200)". The tab
        // after it ensures that a whole name is matched and not the start of a longer one.
        for (const QString& field : fields)
            QVERIFY2(described.out.contains("  " + field.section(':', 0, 0) + "\t"),
                     qPrintable(described.out));
    }
};

FILOMAT_TEST(TestArchiveTool)
#include "tst_archivetool.moc"
