#include "scan/scanbatch.h"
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

using Step = QList<ScannedFile>;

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
    std::future<Step> Run(std::function<Step()> job) {
        std::packaged_task<Step()> task(std::move(job));
        std::future<Step> result = task.get_future();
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
            std::packaged_task<Step()> task;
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
    std::packaged_task<Step()> task_;
    bool done_ = false;
    std::thread thread_;
};

QString Kept(const QStringList& files, bool documents) {
    const QString one = documents ? QStringLiteral("document") : QStringLiteral("sheet");
    if (files.isEmpty()) return QStringLiteral("no %1 was kept").arg(one);
    if (files.size() == 1)
        return QStringLiteral("1 %1 was kept (%2)").arg(one, QFileInfo(files.first()).fileName());
    return QStringLiteral("%1 %2s were kept (%3 to %4)")
        .arg(files.size())
        .arg(one, QFileInfo(files.first()).fileName(), QFileInfo(files.last()).fileName());
}

// The batch itself, with the writer started and the scanner (if any) open.
ScanBatchResult RunBatch(Writer& writer, ScanAssembly& assembly, const PageFeed& feed,
                         const ScanBatchHooks& hooks, const Separation& separation) {
    ScanBatchResult result;
    // Each page is put into its file on the writer while the next one is read; a write
    // is finished (and reported) before the next starts, so the files come in order.
    std::future<Step> writing;
    Error stop(0, QString());
    int stoppedAt = 0;
    auto finishWrite = [&] {
        if (!writing.valid()) return;
        Step step;
        const Error failure = CatchError([&] { step = writing.get(); });
        if (failure.number() != 0) {
            if (stop.number() == 0) stop = failure;
            return;
        }
        for (const ScannedFile& f : step) {
            result.scanned << f;
            result.files << f.file;
            if (!f.blankPages.isEmpty()) result.blank << f.file;
            if (hooks.fileWritten) hooks.fileWritten(f);
        }
    };
    auto finishBatch = [&] {
        writing = writer.Run([&assembly] { return assembly.Finish(); });
        finishWrite();
    };
    for (int sheet = 1; stop.number() == 0; ++sheet) {
        if (hooks.sheetStarts) hooks.sheetStarts(sheet);
        auto page = std::make_shared<ImagePage>();
        bool more = false;
        const Error failure = CatchError([&] { more = feed.next(*page, hooks.keepGoing); });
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
            finishBatch();
            stoppedAt = sheet - 1;
            break;
        }
        result.sheets = sheet;
        if (hooks.sheetScanned) hooks.sheetScanned(sheet);
        writing = writer.Run([&assembly, page, sheet] { return assembly.Add(*page, sheet); });
        if (!feed.feeder) {
            finishWrite();
            if (stop.number() == 0) finishBatch();
            stoppedAt = sheet;
            break;
        }
    }
    result.separators = assembly.Separators();
    if (stop.number() == 0) return result;
    // The writer is idle now: the document under way is dropped here.
    const ScanAssembly::Dropped dropped = assembly.Abandon();
    if (result.files.isEmpty() && dropped.sheets == 0 && stop.number() != ScanErrors::Stopped &&
        stop.number() != ScanErrors::Cancelled)
        throw stop;
    // Through the duplexer every sheet gives two pages; the clerk counts sheets of paper.
    auto paper = [&](int side) { return feed.duplex ? (side + 1) / 2 : side; };
    result.complete = false;
    result.errorNumber = stop.number();
    result.errorText = QStringLiteral("%1 At sheet %2, %3.")
                           .arg(stop.text())
                           .arg(paper(stoppedAt))
                           .arg(Kept(result.files, separation.on));
    if (separation.on && dropped.firstSheet > 0)
        result.errorText +=
            QStringLiteral(" The document begun at sheet %1 was not kept: feed it again from "
                           "that sheet.")
                .arg(paper(dropped.firstSheet));
    return result;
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
                               const ScanBatchHooks& hooks, const Separation& separation) {
    if (!QFileInfo(dir).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("There is no folder %1.").arg(dir));
    const bool duplex = settings.source.compare(QLatin1String("Duplex"), Qt::CaseInsensitive) == 0;
    ScanAssembly assembly(dir, separation, duplex);
    Writer writer; // before the scanner: see Writer
    Scanner scanner(settings.device);
    scanner.Apply(settings);
    const PageFeed feed{[&scanner](ImagePage& page, const std::function<bool()>& keepGoing) {
                            return scanner.ScanSheet(page, keepGoing);
                        },
                        scanner.FeedsSheets(), duplex};
    return RunBatch(writer, assembly, feed, hooks, separation);
}

ScanBatchResult ScanPagesIntoFolder(const QString& dir, const PageFeed& feed,
                                    const ScanBatchHooks& hooks, const Separation& separation) {
    if (!QFileInfo(dir).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("There is no folder %1.").arg(dir));
    ScanAssembly assembly(dir, separation, feed.duplex);
    Writer writer;
    return RunBatch(writer, assembly, feed, hooks, separation);
}
