// The hidden temporaries that writers leave beside a target when they are killed: found by
// their name and removed only when the process that wrote them is gone.
#include "system/staletemp.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <unistd.h>

class TestStaleTemp : public QObject {
    Q_OBJECT

    // The id of a process that has run and ended.
    static qint64 DeadPid() {
        QProcess p;
        p.start("true", {});
        p.waitForFinished();
        return p.processId() ? p.processId() : 999999;
    }

private slots:
    void namesCarryTheWriter() {
        QCOMPARE(HiddenTemporaryName("/docs/DOC.tif", "k3"),
                 QString("/docs/.~DOC-%1-k3.tif").arg(::getpid()));
        QCOMPARE(HiddenTemporaryName("/docs/README", "k3"),
                 QString("/docs/.~README-%1-k3").arg(::getpid()));
        QVERIFY(!ProcessRuns(DeadPid()));
        QVERIFY(ProcessRuns(::getpid()));
        // A running process that started after the file was written only took its number.
        QProcess later;
        later.start("sleep", {"30"});
        QVERIFY(later.waitForStarted());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const qint64 pid = later.processId();
        QVERIFY(WriterRuns(pid, now.addSecs(10)));
        QVERIFY(!WriterRuns(pid, now.addSecs(-3600)));
        later.kill();
        later.waitForFinished();
        QVERIFY(!WriterRuns(pid, now.addSecs(10)));
    }

    void onlyThoseOfGoneWritersBesideTheTarget() {
        QTemporaryDir dir;
        const qint64 dead = DeadPid();
        const QString me = QString::number(::getpid());
        const QString gone = QString::number(dead);
        QStringList stale = {".~DOC-" + gone + "-abc.tif", ".DOC.tif." + gone + "-3.tmp",
                                   "..~DOC-" + gone + "-x1.tif." + gone + "-0.tmp"};
        QStringList kept = {"DOC.tif",
                                  ".~DOC-" + me + "-abc.tif", // ours, perhaps being written
                                  ".~DOC-1-abc.tif",          // a running process's
                                  ".DOC.tif." + me + "-2.tmp",
                                  ".~DOCX-" + gone + "-abc.tif", // another target's
                                  ".~DOC-" + gone + "-abc.dcx",
                                  ".~DOC-" + gone + "-ABC.tif", // not a name we make
                                  "~DOC-" + gone + "-abc.tif"};
        // Without a process id, as filing named them before: gone once an hour old.
        const QString oldForm = ".~DOC-1x9k2.tif", recentForm = ".~DOC-7fk3a.tif";
        for (const QString& name : stale + kept + QStringList{oldForm, recentForm}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        {
            QFile f(dir.filePath(oldForm));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-7200),
                                  QFileDevice::FileModificationTime));
        }
        stale << oldForm;
        kept << recentForm;
        const QString target = dir.filePath("DOC.tif");
        QStringList found;
        for (const QString& path : StaleTemporaries(target))
            found << QFileInfo(path).fileName();
        found.sort();
        QStringList expected = stale;
        expected.sort();
        QCOMPARE(found, expected);
        QCOMPARE(RemoveStaleTemporaries(target), 4);
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        expected = kept;
        expected.sort();
        QCOMPARE(left, expected);
    }
};

FILOMAT_TEST(TestStaleTemp)
#include "tst_staletemp.moc"
