#pragma once
// Reads the pages of images into a FullTextIndex through worker processes
// (filomat-ocr-worker), one per core by default, each started with OMP_THREAD_LIMIT=1,
// bounded in memory (its address space) and in time (killed when a page takes longer).
// A page whose worker died is tried once more, then stored as failed with the reason;
// each page is stored in a transaction of its own, so a killed program leaves whole pages.
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class FullTextIndex;

struct FullTextOptions {
    QString worker;                   // the worker's path; empty: beside this executable
    QString languages = QStringLiteral("eng");
    int jobs = 0;                     // 0: one per core
    int pageSeconds = 300;            // a page's time limit
    int memoryMb = 1024;              // a worker's address-space limit
};

struct FullTextProgress {
    int done = 0;  // pages stored (read or failed) so far
    int total = 0; // pages known to read so far (grows as files are counted)
    int read = 0, skipped = 0, failed = 0;
    bool cancelled = false;     // Cancel() ended the run before every page was read
    QMap<QString, int> reasons; // failure text -> pages
};

class FullTextReader {
public:
    FullTextReader(FullTextIndex& index, FullTextOptions options);
    ~FullTextReader();
    // Reads every page of `images` not read yet (see FullTextIndex::PagesToRead); calls
    // `progress` after each page stored. Returns the counts; throws Error when the index
    // cannot be written.
    FullTextProgress Run(const QStringList& images,
                         const std::function<void(const FullTextProgress&)>& progress = {});
    // Queues the pages of `images` not read yet and returns at once: they are read while
    // the event loop runs, by workers that take only idle processor time (SCHED_IDLE),
    // and the workers end when nothing waits. `changed` (when set)
    // is called whenever what waits changes.
    void Enqueue(const QStringList& images);
    // Ends a Run from within its loop (a button, a timer): the pages not stored yet are
    // dropped, the workers stopped, and Run returns with `cancelled` set.
    void Cancel();
    void SetChanged(std::function<void()> changed);
    // Files to count and pages to read that wait or are being read.
    int Waiting() const;
    // The process ids of the running workers (for the crash tests).
    QList<qint64> WorkerIds() const;

    FullTextReader(const FullTextReader&) = delete;
    FullTextReader& operator=(const FullTextReader&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The one-line summary: "12 pages read, 30 skipped, 1 failed (reason: 1)".
QString FullTextSummary(const FullTextProgress& p);
