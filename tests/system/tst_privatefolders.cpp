// The private working folders that writers keep in the temporary folder: named with their
// process, removed only when that process is gone, and only when they are ours.
#include "system/staletemp.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <unistd.h>

class TestPrivateFolders : public QObject {
    Q_OBJECT

private slots:
    void onlyOursOfGoneProcessesAreRemoved() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const auto restore = qScopeGuard([&] {
            if (saved.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", saved);
        });
        QCOMPARE(PrivateFolderTemplate("ocr"),
                 QString("%1/.filomat-ocr-%2-XXXXXX").arg(temp.path()).arg(::getpid()));

        QProcess ended;
        ended.start("true", {});
        QVERIFY(ended.waitForStarted());
        const QString gone = QString::number(ended.processId());
        QVERIFY(ended.waitForFinished());
        const QString me = QString::number(::getpid());
        QDir dir(temp.path());
        const QString stale = ".filomat-ocr-" + gone + "-a1B2c3";
        const QStringList keptFolders = {
            ".filomat-ocr-" + me + "-a1B2c3",    // ours, being written
            ".filomat-ocr-1-a1B2c3",             // a process that runs
            ".filomat-scan-" + gone + "-a1B2c3", // another writer's
            ".filomat-ocr-" + gone + "-a1B2",    // not a name we make
            "filomat-ocr-" + gone + "-a1B2c3",   // not hidden
        };
        for (const QString& name : QStringList{stale} + keptFolders)
            QVERIFY(dir.mkpath(name + "/sub"));
        // A file of the name, and a link of the name to a folder that is not ours to empty.
        const QString file = ".filomat-ocr-" + gone + "-f1L2e3";
        QFile(dir.filePath(file)).open(QIODevice::WriteOnly);
        QVERIFY(dir.mkpath("elsewhere"));
        QFile(dir.filePath("elsewhere/precious")).open(QIODevice::WriteOnly);
        const QString link = ".filomat-ocr-" + gone + "-l1N2k3";
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath(link)));

        QCOMPARE(RemoveStalePrivateFolders("ocr"), 1);
        QVERIFY(!dir.exists(stale));
        for (const QString& name : keptFolders)
            QVERIFY2(dir.exists(name + "/sub"), qPrintable(name));
        QVERIFY(QFileInfo::exists(dir.filePath(file)));
        QVERIFY(QFileInfo(dir.filePath(link)).isSymLink());
        QVERIFY(QFileInfo::exists(dir.filePath("elsewhere/precious")));
    }
};

FILOMAT_TEST(TestPrivateFolders)
#include "tst_privatefolders.moc"
