#include "scan/scanbatch.h"
#include "scan/blankpage.h"
#include "system/atomicfile.h"
#include "system/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct NameTaken {};

struct Written {
    QString file;
    bool blank = false;
}; // another writer took the name between our look and our rename

// Writes the page as the next free SCANnnnn.TIF at or after *serial (a new file beside
// it, read back, renamed into place without replacing anything); returns the file and
// leaves *serial on it.
QString WriteScan(const QString& dir, int* serial, const ImagePage& page) {
    for (;; ++*serial) {
        const QString target = ScanFileName(dir, *serial);
        if (QFileInfo::exists(target)) continue;
        try {
            AtomicFile::Pending file(
                target,
                [](int err, const QString&) {
                    if (err == EEXIST) throw NameTaken{};
                },
                AtomicFile::Mode::CreateNew);
            Codecs::WritePage(file.path(), page, false, QStringLiteral("tif"));
            file.Commit([&](const QString& written) {
                std::unique_ptr<ImageSource> back = Codecs::Open(written);
                const PageFacts f = back->Facts(0);
                if (back->PageCount() != 1 || f.width != page.image.width() ||
                    f.height != page.image.height())
                    throw Error(ErrorNumber::PermissionDenied,
                                QStringLiteral("%1 did not read back as written.").arg(target));
            });
            return target;
        } catch (const NameTaken&) {
        }
    }
}

// One thread for the whole batch that runs the writes handed to it, one at a time. It
// is started before the scanner opens and stopped after it closes: backends start and
// stop threads of their own for each sheet (and may signal one by a stale id), so no
// thread of ours may begin between them and take over a finished one's identity.
class Writer {
public:
    Writer() : thread_([this] { Loop(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    std::future<Written> Run(std::function<Written()> job) {
        std::packaged_task<Written()> task(std::move(job));
        std::future<Written> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            task_ = std::move(task);
        }
        wake_.notify_all();
        return result;
    }

private:
    void Loop() {
        for (;;) {
            std::packaged_task<Written()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return done_ || task_.valid(); });
                if (!task_.valid()) return;
                task = std::move(task_);
            }
            task();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::packaged_task<Written()> task_;
    bool done_ = false;
    std::thread thread_;
};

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
    return QDir(dir).filePath(QStringLiteral("SCAN%1.TIF").arg(serial, 4, 10, QLatin1Char('0')));
}

ScanBatchResult ScanIntoFolder(const QString& dir, const ScanSettings& settings,
                               const ScanBatchHooks& hooks) {
    if (!QFileInfo(dir).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("There is no folder %1.").arg(dir));
    Writer writer; // before the scanner: see Writer
    Scanner scanner(settings.device);
    scanner.Apply(settings);
    const bool feeder = scanner.FeedsSheets();
    ScanBatchResult result;
    int serial = NextScanSerial(dir);
    // Each sheet is written on a worker while the scanner reads the next one; a write
    // is finished (and reported) before the next starts, so the files come in order.
    std::future<Written> writing;
    Error stop(0, QString());
    int stoppedAt = 0;
    auto finishWrite = [&] {
        if (!writing.valid()) return;
        Written written;
        const Error failure = CatchError([&] { written = writing.get(); });
        if (failure.number() != 0) {
            if (stop.number() == 0) stop = failure;
            return;
        }
        result.files << written.file;
        if (written.blank) result.blank << written.file;
        ++serial;
        if (hooks.fileWritten) hooks.fileWritten(written.file, written.blank);
    };
    for (int sheet = 1; stop.number() == 0; ++sheet) {
        if (hooks.sheetStarts) hooks.sheetStarts(sheet);
        auto page = std::make_shared<ImagePage>();
        bool more = false;
        const Error failure = CatchError([&] { more = scanner.ScanSheet(*page, hooks.keepGoing); });
        finishWrite();
        if (failure.number() != 0 && stop.number() == 0) stop = failure;
        if (stop.number() != 0) {
            stoppedAt = failure.number() != 0 ? sheet : sheet - 1;
            break;
        }
        if (!more) {
            if (sheet == 1)
                throw Error(ScanErrors::FeederEmpty,
                            QStringLiteral("There is no paper in the document feeder."));
            break;
        }
        writing = writer.Run([&dir, &serial, page] {
            return Written{WriteScan(dir, &serial, *page), IsBlankPage(page->image)};
        });
        if (!feeder) {
            finishWrite();
            stoppedAt = sheet;
            break;
        }
    }
    if (stop.number() == 0) return result;
    if (result.files.isEmpty() && stop.number() != ScanErrors::Stopped &&
        stop.number() != ScanErrors::Cancelled)
        throw stop;
    result.complete = false;
    result.errorNumber = stop.number();
    result.errorText = QStringLiteral("%1 At sheet %2, %3.")
                           .arg(stop.text())
                           .arg(stoppedAt)
                           .arg(Kept(result.files));
    return result;
}
