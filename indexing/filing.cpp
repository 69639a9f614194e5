/*
 * Works out where an image is filed and under what name, and carries out the copying, moving,
 * reserving and deleting on disk. The path rules are plain string functions, with TargetPath
 * combining the directory, name and format rules. The disk operations use POSIX calls and turn
 * errno into a thrown Error through FileError. MoveFileSafely builds on the others: it tries a
 * rename, and only between file systems does it copy, flush and then delete the source.
 */
#include "filing.h"

#include "system/error.h"
#include "system/numbers.h"
#include "system/atomicfile.h"
#include "system/staletemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString DubFileName(const QString& path) {
    if (path.size() < 4) return QString();
    const QString stem = path.left(path.size() - 4);
    // Nine characters hold a separator and a name of up to eight: "/docs/inv00123.tif" gives
    // "/inv00123" and then "INV00123". A nine-character name pushes the separator out of reach and
    // gives "".
    const QString reach = stem.right(9);
    const int sep = reach.lastIndexOf(QLatin1Char('/'));
    if (sep < 0) return QString();
    return reach.mid(sep + 1).toUpper();
}

QString SourceExtension(const QString& sourcePath) {
    const int sep = sourcePath.lastIndexOf(QLatin1Char('/'));
    // Searching after the last separator keeps dots in folder names out: "/a.b/scan.v2.tif" gives
    // ".v2.tif".
    const int dot = sourcePath.indexOf(QLatin1Char('.'), sep + 1);
    return dot < 0 ? QString() : sourcePath.mid(dot);
}

QString DirectoryWithSeparator(const QString& directory) {
    QString d = directory;
    // The size test keeps the root "/" from being chopped to nothing.
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    if (d.isEmpty() || d.endsWith(QLatin1Char('/'))) return d;
    return d + QLatin1Char('/');
}

bool IsCopyFormat(const QString& fileType) {
    return fileType == QLatin1String("COPY");
}

bool IsTiffKeepingExtension(const QString& fileType) {
    return fileType.compare(QLatin1String("TIFF"), Qt::CaseInsensitive) == 0;
}

bool IsMultiPageFormat(const QString& fileType) {
    const QString u = fileType.toUpper();
    return u == QLatin1String("TIF") || u == QLatin1String("DCX") || u == QLatin1String("PDF");
}

int16_t FormatNumberFromSetting(double value, int16_t current, int formatCount) {
    const int16_t n = RoundToInt16OrZero(value);
    // 99 is tested before rounding, so it means "not set" however many formats there are. With 5
    // formats, 2.4 selects 2, while 7 keeps current.
    return value != 99 && n >= 0 && n < formatCount ? n : current;
}

// With "/docs" and "INV1", format "tif" gives "/docs/INV1.tif"; format "TIFF" with source
// "/in/a.001" gives "/docs/INV1.001" and sets the save option.
FilingTarget TargetPath(const QString& destDirectory, const QString& fileName,
                        const QString& fileType, const QString& sourcePath) {
    FilingTarget t;
    const QString base = DirectoryWithSeparator(destDirectory) + fileName;
    if (IsCopyFormat(fileType)) {
        t.path = base + SourceExtension(sourcePath);
    } else if (IsTiffKeepingExtension(fileType)) {
        t.path = base + SourceExtension(sourcePath);
        t.saveOptions = QStringLiteral("EXTENSION = TIF");
        t.showPath = true;
    } else {
        t.path = base + QLatin1Char('.') + fileType;
    }
    return t;
}

bool TargetExists(const QString& path) {
    const QFileInfo fi(path);
    // An empty file counts as absent, and so does one just made by ReserveFile.
    return fi.isFile() && fi.size() > 0;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    // Inode numbers repeat across file systems, so the device has to match too.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {
Error FileError(int err, const QString& what) {
    switch (err) {
    case ENOENT:
        return Error(ErrorNumber::FileNotFound, QStringLiteral("File not found: ") + what);
    case ENOTDIR:
        return Error(ErrorNumber::PathNotFound, QStringLiteral("Path not found: ") + what);
    case EACCES:
    case EPERM:
    case EROFS:
        return Error(ErrorNumber::PermissionDenied, QStringLiteral("Permission denied: ") + what);
    case ENOSPC:
        return Error(61, QStringLiteral("Disk full: ") + what);
    default:
        return Error(75, QStringLiteral("Path/File access error: ") + what);
    }
}

// Reads the whole of a file descriptor's remaining contents in blocks and hands them on.
template <typename Sink> bool ReadAll(int fd, Sink&& sink) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!sink(buf, size_t(n))) return false;
    }
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// True when the two files hold the same bytes.
bool SameContents(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 16);
        if (x != fb.read(x.size())) return false;
    }
    return fb.atEnd();
}
} // namespace

QString TemporaryNameBeside(const QString& target) {
    return HiddenTemporaryName(target, QString::number(QRandomGenerator::global()->generate(), 36));
}

void FlushToDisk(const QString& path) {
    // Read-only access is enough for fsync and also lets a folder be opened, which MoveFileSafely
    // relies on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(errno, path);
    const bool ok = ::fsync(fd) == 0;
    // Kept before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!ok) throw FileError(err, path);
}

void ReplaceFile(const QString& from, const QString& to) {
    // A rename cannot cross file systems; MoveFileSafely handles that case itself.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileError(errno, to);
}

void CopyFileSafely(const QString& source, const QString& target) {
    // Checked first so that an unreadable source is reported under its own name. Later failures
    // are put down to the target, and there ENOENT becomes "Path not found", as it points to a
    // missing folder.
    if (::access(QFile::encodeName(source).constData(), R_OK) != 0) throw FileError(errno, source);
    AtomicFile::ReplaceWithCopy(source, target, [&](int err, const QString&) {
        throw FileError(err == ENOENT ? ENOTDIR : err, target);
    });
}

void MoveFileSafely(const QString& source, const QString& target) {
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) == 0) return;
    // Only EXDEV, a move between file systems, goes on to copying. ENOENT can mean either side: if
    // the source still exists, the target's folder is missing and the target is named.
    if (errno != EXDEV)
        throw FileError(errno, errno == ENOENT && QFileInfo::exists(source) ? target : source);
    // The order matters: the source goes last, so an interruption leaves two copies rather than
    // none. If deleting fails, the error is thrown with both files in place.
    CopyFileSafely(source, target);
    FlushToDisk(QFileInfo(target).absolutePath()); // the new name is on the disk too
    DeleteSource(source);
}

void DeleteSource(const QString& source) {
    if (::unlink(QFile::encodeName(source).constData()) != 0) throw FileError(errno, source);
}

bool ReserveFile(const QString& path) {
    // O_EXCL makes the test and the creation one step, so two programs asking for the same name
    // cannot both get true.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw FileError(errno, path);
    }
    ::close(fd);
    return true;
}
