/*
 * Checks that a file is replaced as a whole or left as it was. The tests write through
 * AtomicFile's entry points and then look at three things: the target's contents, the error that
 * came back, and the folder's dot files, which is where temporaries show up. All tests share one
 * temporary folder that init() empties of files first, so an unexpected dot file comes from the
 * running test. The stale-file test builds temporary names by hand from process numbers, so it
 * depends on the naming pattern of the target name, process number and counter.
 */
#include "system/atomicfile.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // The marker text keeps a file that cannot be opened apart from an empty one in the
    // comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // QVERIFY returns from this helper only; the failure is recorded, but the calling test goes
    // on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
// The number of a process that has ended.
qint64 DeadPid() {
    const pid_t child = fork();
    // _exit ends the child at once, without running the exit handlers and buffer flushes it
    // inherited from the test process.
    if (child == 0) _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its number still counts as an
    // existing process.
    waitpid(child, nullptr, 0);
    return child;
}
} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Every file of the folder but the target and what the test made itself.
    QStringList Hidden() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(
            QRegularExpression(QStringLiteral("^\\.")));
    }

private slots:
    void init() {
        // QDir::Hidden is needed to catch leftover dot files, which a plain listing omits. Folders
        // stay.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(Path(f));
    }

    void replacesKeepingThePermissions() {
        const QString target = Path("a.txt");
        WriteAll(target, "old");
        // These flags are 0400, 0200 and 0040, the 0640 expected below. The mask 07777 there
        // strips the file type from st_mode.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        AtomicFile::ReplaceWithBytes(target, "new contents");
        QCOMPARE(ReadAll(target), QByteArray("new contents"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
        QVERIFY2(Hidden().isEmpty(), qPrintable(Hidden().join(' ')));
        // A new file, a copy of it, and one built by a writer that opens it by name.
        AtomicFile::ReplaceWithCopy(target, Path("b.txt"));
        QCOMPARE(ReadAll(Path("b.txt")), QByteArray("new contents"));
        AtomicFile::Replace(Path("c.txt"), [](const QString& temp) { WriteAll(temp, "by name"); });
        QCOMPARE(ReadAll(Path("c.txt")), QByteArray("by name"));
        QVERIFY(Hidden().isEmpty());
    }

    void failureLeavesTheTargetAndNoTemporary() {
        const QString target = Path("a.txt");
        WriteAll(target, "old");
        QString seen;
        // The check refuses what was written; the caller's own error passes on.
        const Error checked = CatchError([&] {
            // The check gets the temporary's path after the writer has finished and before the
            // target changes, so throwing from it still prevents the replacement.
            AtomicFile::Replace(
                target, [](const QString& temp) { WriteAll(temp, "half"); },
                [&](const QString& temp) {
                    seen = ReadAll(temp);
                    throw Error(31037, "does not read back");
                });
        });
        QCOMPARE(checked.number(), 31037);
        QCOMPARE(seen, QString("half")); // the check read what was written
        // The writer fails half-way.
        const Error written = CatchError([&] {
            AtomicFile::Replace(target, [](const QString& temp) {
                WriteAll(temp, "half");
                throw Error(61, "Disk full");
            });
        });
        QCOMPARE(written.number(), 61);
        // The last step before the rename refuses.
        const Error refused = CatchError([&] {
            // Uses the steps singly: write to path(), then Commit. The callback throws inside
            // Commit, and the checks at the end show that the target kept its contents and the
            // temporary went with p.
            AtomicFile::Pending p(target);
            WriteAll(p.path(), "new");
            p.Commit({}, [] { throw Error(70, "no copy"); });
        });
        QCOMPARE(refused.number(), 70);
        // A new file may not replace one that is there.
        const Error exists = CatchError([&] {
            AtomicFile::Replace(
                target, [](const QString& temp) { WriteAll(temp, "new"); }, {}, {},
                AtomicFile::Mode::CreateNew);
        });
        QVERIFY(exists.number() != 0);
        // One check covers all four failures above, as each of them would have left "half" or
        // "new" here.
        QCOMPARE(ReadAll(target), QByteArray("old"));
        QVERIFY2(Hidden().isEmpty(), qPrintable(Hidden().join(' ')));
    }

    void aLinkStaysALink() {
        const QString file = Path("real.txt"), link = Path("link.txt");
        WriteAll(file, "old");
        QVERIFY(QFile::link(file, link));
        // A rename onto the link's own name would put a regular file in its place, so the
        // replacement has to happen at the file the link points to.
        AtomicFile::ReplaceWithBytes(link, "new");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(file), QByteArray("new"));
    }

    void staleTemporariesOfDeadWritersGo() {
        const QString target = Path("scan.tif");
        WriteAll(target, "old");
        const qint64 dead = DeadPid();
        const QString deadOwner = Path(QStringLiteral(".scan.tif.%1-0.tmp").arg(dead));
        // The parent process is sure to be a running one other than this test, so its temporary
        // must be kept.
        const QString live = Path(QStringLiteral(".scan.tif.%1-3.tmp").arg(getppid()));
        const QString ours = Path(QStringLiteral(".scan.tif.%1-77.tmp").arg(getpid()));
        // The number of a running process that started after the file was written.
        const QString reused = Path(QStringLiteral(".scan.tif.%1-4.tmp").arg(getppid()));
        // Differs from the target's pattern by one letter, "tiff" for "tif", so a loose prefix
        // match would delete it. The next name lacks the "-number" part.
        const QString otherTarget = Path(QStringLiteral(".scan.tiff.%1-0.tmp").arg(dead));
        const QString notOurs = Path(QStringLiteral(".scan.tif.%1.tmp").arg(dead));
        for (const QString& f : {deadOwner, live, ours, reused, otherTarget, notOurs})
            WriteAll(f, "left over");
        QFile r(reused);
        QVERIFY(r.open(QIODevice::ReadWrite));
        // The date lies before the start of the parent process, so that process cannot have
        // written the file although the number matches. setFileTime needs the file to be open.
        QVERIFY(r.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)),
                              QFileDevice::FileModificationTime));
        r.close();
        AtomicFile::ReplaceWithBytes(target, "new");
        QCOMPARE(ReadAll(target), QByteArray("new"));
        QVERIFY(!QFile::exists(deadOwner));
        QVERIFY(!QFile::exists(reused));
        for (const QString& kept : {live, ours, otherTarget, notOurs})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
        // A write that fails still clears the stale ones first.
        WriteAll(deadOwner, "left over");
        // This writer fails before writing anything, so the clearing cannot depend on a successful
        // replacement.
        CatchError([&] { AtomicFile::Replace(target, [](const QString&) { throw Error(61, "full"); }); });
        QVERIFY(!QFile::exists(deadOwner));
        QCOMPARE(ReadAll(target), QByteArray("new"));
    }

    void readOnlyFolderIsReported() {
        const QString sub = Path("locked");
        QDir().mkpath(sub);
        WriteAll(sub + "/a.txt", "old");
        // The file stays writable, but no new entry can be made in its folder, which is what a
        // temporary needs.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
        // A privileged user such as root passes this test in spite of the mode, and the write
        // would then succeed.
        const bool enforced = ::access(QFile::encodeName(sub).constData(), W_OK) != 0;
        const Error e = CatchError([&] { AtomicFile::ReplaceWithBytes(sub + "/a.txt", "new"); });
        // Restored before the skip and the comparisons, because each of those can leave the
        // function early.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!enforced) QSKIP("permissions are not enforced for this user");
        QCOMPARE(e.number(), int(ErrorNumber::PermissionDenied));
        // The message names the file the caller asked for, not the temporary.
        QCOMPARE(e.text(), "Permission denied: " + sub + "/a.txt");
        QCOMPARE(ReadAll(sub + "/a.txt"), QByteArray("old"));
    }
};
FILOMAT_TEST(TestAtomicFile)
#include "tst_atomicfile.moc"
