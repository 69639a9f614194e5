/*
 * Writes a new version of a file under a temporary name beside it and puts it in place with one
 * rename. Pending carries the state: its constructor creates the temporary file, the caller fills
 * it by path, Commit flushes, checks and renames it, and the destructor unlinks it when Commit did
 * not get that far. The Replace functions wrap this sequence and differ in how they fill the file
 * and what they compare. Failing system calls that matter to the result go through Fail, which
 * gives the caller's handler the first chance to throw.
 */
#include "system/atomicfile.h"

#include "system/error.h"
#include "system/staletemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {
// Atomic, so that threads writing at the same time draw different numbers for their temporary
// names.
std::atomic<int> counter{0};

QString Reason(int err) {
    return QString::fromLocal8Bit(strerror(err));
}

// A link is followed only when it leads to something that exists. A dangling link keeps its own
// path, so in Replace mode the rename takes the place of the link itself.
QString Resolved(const QString& target) {
    const QFileInfo info(target);
    if (info.isSymLink() && info.exists()) return info.canonicalFilePath();
    return info.absoluteFilePath();
}

// Puts the renamed directory entry on the disk. It reports nothing, because by then the new file
// is already in place.
void FlushFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool Flush(const QString& path, int* err) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    // errno is taken before close, which could overwrite it.
    if (!ok) *err = errno;
    if (fd >= 0) ::close(fd);
    return ok;
}

// Renames from to to; without replacing an existing file when it must not be replaced.
bool Rename(const QByteArray& from, const QByteArray& to, Mode mode) {
    if (mode == Mode::Replace) return ::rename(from.constData(), to.constData()) == 0;
    // The test for an existing name and the rename are one step here, so a file that appeared
    // after the constructor's own test is still not replaced.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a new link fails on an existing name.
    if (::link(from.constData(), to.constData()) != 0) return false;
    ::unlink(from.constData());
    return true;
}

// write may take less than it was given, so the rest is offered again: of 65536 bytes with 40000
// taken, the next round starts at offset 40000 with 25536 left. An interrupted call is repeated.
bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// No system call failed here, so EIO is passed, which without a handler ends as Error 75 with this
// reason in its text.
[[noreturn]] void Mismatch(const QString& target, const Failure& how) {
    Fail(target, EIO, QStringLiteral("the new file did not read back as written"), how);
}
} // namespace

// Callers rely on this not returning and go on without a test after it. The reason text reaches
// the default Error only in the last branch; the others name just the target.
void Fail(const QString& target, int err, const QString& reason, const Failure& how) {
    if (how) how(err, reason);
    switch (err) {
    case ENOENT:
        throw Error(ErrorNumber::FileNotFound, QStringLiteral("File not found: ") + target);
    case ENOTDIR:
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("Path not found: ") + target);
    case EACCES:
    case EPERM:
    case EROFS:
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Permission denied: ") + target);
    case ENOSPC:
    case EDQUOT:
        throw Error(61, QStringLiteral("Disk full: ") + target);
    default:
        throw Error(75, QStringLiteral("Path/File access error: %1 (%2)").arg(target, reason));
    }
}

Pending::Pending(const QString& target, Failure onFailure, Mode mode)
    : target_(Resolved(target)), onFailure_(std::move(onFailure)), mode_(mode) {
    const QFileInfo info(target_);
    const QString dir = info.absolutePath();
    if (!QFileInfo(dir).isDir()) Fail(target, ENOTDIR, Reason(ENOTDIR), onFailure_);
    ::RemoveStaleTemporaries(target_);
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(target_).constData(), &st) == 0;
    // An early refusal before any writing; the binding one is the rename in Commit.
    if (exists && mode_ == Mode::CreateNew) Fail(target, EEXIST, Reason(EEXIST), onFailure_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The temporary file shares the target's folder because rename cannot cross file systems.
        // For /srv/a.tif, process 812 and counter 3 the name is /srv/.a.tif.812-3.tmp. O_EXCL
        // makes a taken name fail with EEXIST, and the next round tries the next number.
        const QString name = QStringLiteral("%1/.%2.%3-%4.tmp")
                                 .arg(dir, info.fileName())
                                 .arg(getpid())
                                 .arg(counter.fetch_add(1));
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The mode given to open is reduced by the umask, fchmod's is not, so the old
            // permission bits carry over exactly.
            if (exists) (void)::fchmod(fd, st.st_mode & 07777);
            ::close(fd);
            temp_ = name;
            return;
        }
        if (errno != EEXIST) {
            const int err = errno;
            Fail(target, err, Reason(err), onFailure_);
        }
    }
    Fail(target, EEXIST, QStringLiteral("no free temporary name"), onFailure_);
}

Pending::~Pending() {
    Discard();
}

// done_ stands for both committed and discarded, so a second call, or the destructor after Commit,
// touches nothing.
void Pending::Discard() {
    if (!done_ && !temp_.isEmpty()) ::unlink(QFile::encodeName(temp_).constData());
    done_ = true;
}

void Pending::Commit(const std::function<void(const QString&)>& check,
                     const std::function<void()>& beforeRename) {
    if (done_) Fail(target_, EINVAL, QStringLiteral("the new file was discarded"), onFailure_);
    int err = 0;
    // Flushing comes before the rename, so that the target's name does not reach the disk ahead of
    // its contents. An exception from here up to the rename leaves done_ false, and the destructor
    // then removes the temporary file.
    if (!Flush(temp_, &err)) Fail(target_, err, Reason(err), onFailure_);
    if (check) check(temp_);
    if (beforeRename) beforeRename();
    if (!Rename(QFile::encodeName(temp_), QFile::encodeName(target_), mode_)) {
        err = errno;
        Fail(target_, err, Reason(err), onFailure_);
    }
    done_ = true;
    // The rename is done; a folder that cannot be flushed does not undo it.
    FlushFolder(QFileInfo(target_).absolutePath());
}

void Replace(const QString& target, const std::function<void(const QString&)>& write,
             const std::function<void(const QString&)>& check, Failure onFailure, Mode mode) {
    Pending pending(target, onFailure, mode);
    write(pending.path());
    pending.Commit(check);
}

void ReplaceWithBytes(const QString& target, const QByteArray& bytes, Failure onFailure) {
    Pending pending(target, onFailure);
    const int fd = ::open(QFile::encodeName(pending.path()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool ok = fd >= 0 && WriteAll(fd, bytes.constData(), bytes.size());
    const int err = errno;
    // A close error counts only when the writing went well; otherwise the earlier errno in err is
    // the one reported.
    if (fd >= 0 && ::close(fd) != 0 && ok) Fail(target, errno, Reason(errno), onFailure);
    if (!ok) Fail(target, err, Reason(err), onFailure);
    pending.Commit([&](const QString& temp) {
        QFile back(temp);
        if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) Mismatch(target, onFailure);
    });
}

void ReplaceWithCopy(const QString& source, const QString& target, Failure onFailure) {
    // The source is opened before Pending exists, so an unreadable source is reported under its
    // own name and no temporary file is made.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        const int err = errno;
        Fail(source, err, Reason(err), onFailure);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closeIn{in};
    Pending pending(target, onFailure);
    struct stat st {};
    // A new target takes the source's read and write bits without the execute bits: 0755 becomes
    // 0644. An existing target keeps the bits Pending gave the file.
    if (::fstat(in, &st) == 0 && !QFileInfo::exists(target))
        (void)::chmod(QFile::encodeName(pending.path()).constData(), st.st_mode & 0666);
    const int out = ::open(QFile::encodeName(pending.path()).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) Fail(target, errno, Reason(errno), onFailure);
    int err = 0;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        if (!WriteAll(out, buf, n)) {
            err = errno ? errno : EIO;
            break;
        }
    }
    if (::close(out) != 0 && err == 0) err = errno;
    if (err != 0) Fail(target, err, Reason(err), onFailure);
    // The source is read again by name, so one that changed during the copy also fails here.
    pending.Commit([&](const QString& temp) {
        if (!SameContents(source, temp)) Mismatch(target, onFailure);
    });
}

bool SameContents(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        const QByteArray pa = fa.read(1 << 20), pb = fb.read(1 << 20);
        // A read error can give two empty blocks, which would compare equal; the empty test turns
        // that into false and ends the loop. Two empty files never enter it and count as the same.
        if (pa != pb || pa.isEmpty()) return false;
    }
    return fb.atEnd();
}

} // namespace AtomicFile
