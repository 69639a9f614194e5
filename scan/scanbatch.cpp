#include "scan/scanbatch.h"
#include "system/error.h"
#include "system/staletemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Renames from to to unless to exists. False with errno EEXIST when it does.
bool RenameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name too.
    if (::link(a.constData(), b.constData()) != 0) return false;
    ::unlink(a.constData());
    return true;
}

// Writes the page under a hidden name beside the next free SCANnnnn.TIF at or after
// *serial, checks it, and renames it there; returns the file and leaves *serial on it.
QString WriteScan(const QString& dir, int* serial, const ImagePage& page) {
    for (;; ++*serial) {
        const QString target = ScanFileName(dir, *serial);
        if (QFileInfo::exists(target)) continue;
        RemoveStaleTemporaries(target);
        const QString hidden = HiddenTemporaryName(target, QStringLiteral("scan"));
        const Error failure = CatchError([&] {
            Codecs::WritePage(hidden, page, false, QStringLiteral("tif"));
            std::unique_ptr<ImageSource> back = Codecs::Open(hidden);
            const PageFacts f = back->Facts(0);
            if (back->PageCount() != 1 || f.width != page.image.width() ||
                f.height != page.image.height())
                throw Error(ErrorNumber::PermissionDenied,
                            QStringLiteral("%1 did not read back as written.").arg(target));
        });
        if (failure.number() != 0) {
            QFile::remove(hidden);
            throw failure;
        }
        if (RenameNoReplace(hidden, target)) return target;
        const int why = errno;
        QFile::remove(hidden);
        if (why != EEXIST)
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("Cannot name the scan %1: %2.")
                            .arg(target, QString::fromLocal8Bit(std::strerror(why))));
    }
}

QString Kept(const QStringList& files) {
    if (files.isEmpty()) return QStringLiteral("no sheet was kept");
    if (files.size() == 1)
        return QStringLiteral("1 sheet was kept (%1)").arg(QFileInfo(files.first()).fileName());
    return QStringLiteral("%1 sheets were kept (%2 to %3)")
        .arg(files.size())
        .arg(QFileInfo(files.first()).fileName(), QFileInfo(files.last()).fileName());
}

} // namespace

int NextScanSerial(const QString& dir) {
    static const QRegularExpression name(QStringLiteral("^SCAN(\\d{1,9})\\.TIF$"),
                                         QRegularExpression::CaseInsensitiveOption);
    int highest = 0;
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(f);
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toInt());
    }
    return highest + 1;
}

QString ScanFileName(const QString& dir, int serial) {
    return QDir(dir).filePath(
        QStringLiteral("SCAN%1.TIF").arg(serial, 4, 10, QLatin1Char('0')));
}

ScanBatchResult ScanIntoFolder(const QString& dir, const ScanSettings& settings,
                               const ScanBatchHooks& hooks) {
    if (!QFileInfo(dir).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("There is no folder %1.").arg(dir));
    Scanner scanner(settings.device);
    scanner.Apply(settings);
    const bool feeder = scanner.FeedsSheets();
    ScanBatchResult result;
    int serial = NextScanSerial(dir);
    for (int sheet = 1;; ++sheet) {
        if (hooks.sheetStarts) hooks.sheetStarts(sheet);
        ImagePage page;
        const Error failure = CatchError([&] {
            if (!scanner.ScanSheet(page, hooks.keepGoing)) {
                page = ImagePage{};
                return;
            }
            result.files << WriteScan(dir, &serial, page);
            ++serial;
        });
        if (failure.number() != 0) {
            if (result.files.isEmpty() && failure.number() != ScanErrors::Stopped &&
                failure.number() != ScanErrors::Cancelled)
                throw failure;
            result.complete = false;
            result.errorNumber = failure.number();
            result.errorText = QStringLiteral("%1 At sheet %2, %3.")
                                   .arg(failure.text())
                                   .arg(sheet)
                                   .arg(Kept(result.files));
            return result;
        }
        if (page.image.isNull()) { // the feeder is empty
            if (sheet == 1)
                throw Error(ScanErrors::FeederEmpty,
                            QStringLiteral("There is no paper in the document feeder."));
            return result;
        }
        if (hooks.fileWritten) hooks.fileWritten(result.files.last());
        if (!feeder) return result;
    }
}
