/*
 * Turns a list of image paths into stored page texts by sending one-line requests to a pool of
 * child processes and parsing the one-line JSON each writes back. Paths become tasks in a queue,
 * Dispatch hands each free worker one task, and the worker's signals (output, end, failed start)
 * bring the result back, store it and lead to the next Dispatch. The queue, workers and counts are
 * shared without locks, since the handlers run as event loop callbacks. Nothing is read until
 * Dispatch runs from a loop, either the one inside Run or, after Enqueue, the caller's.
 */
#include "archive/fulltextreader.h"

#include "archive/fulltext.h"
#include "system/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <deque>
#include <optional>

namespace {
// One request to a worker. A counting task (page -1) is never stored: its answer is replaced in
// the queue by a task for each page still to read.
struct Task {
    QString image;
    int page = -1; // -1: count the file's pages
    FileStamp stamp;
    int pageCount = 0;
    int attempts = 0;
};

// The worker beside this executable (the build folder), else in the installed
// program's libexec folder.
QString DefaultWorker() {
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("filomat-ocr-worker"));
    const QString installed = QDir::cleanPath(
        here.filePath(QStringLiteral("../" FILOMAT_LIBEXECDIR "/filomat/filomat-ocr-worker")));
    // With neither file present the path beside the executable is returned, so that is the one a
    // start failure names.
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

// A process with at most one task in hand, reused for many. The signal handlers hold a reference
// to it, so it lives behind a unique_ptr and keeps its address when the vector grows.
struct Worker {
    QProcess process;
    QTimer timer;
    QByteArray buffer;
    std::optional<Task> task;
    bool timedOut = false;
    bool closed = false; // its input closed: it ends, and a fresh one takes its place
};
} // namespace

struct FullTextReader::Impl {
    FullTextIndex& index;
    FullTextOptions options;
    std::deque<Task> queue;
    std::vector<std::unique_ptr<Worker>> workers;
    FullTextProgress progress;
    std::function<void(const FullTextProgress&)> report;
    std::function<void()> changed;
    // Kept here until Run can throw it, since an exception must not pass through Qt's event loop.
    std::optional<Error> failure;
    bool background = false; // Enqueue: no loop waits, workers end when idle
    bool cancelled = false;
    // Also the context object of the connections and zero timers. Declared last, it is destroyed
    // first, which cuts the handlers before the workers go.
    QEventLoop loop;

    Impl(FullTextIndex& i, FullTextOptions o) : index(i), options(std::move(o)) {
        if (options.worker.isEmpty()) options.worker = DefaultWorker();
        if (options.jobs <= 0) options.jobs = std::max(1, QThread::idealThreadCount());
    }

    // A file that is missing or could not be counted adds 1 here too, without touching done or
    // total, so failed can exceed done.
    void Fail(const QString& reason, int pages = 1) {
        progress.failed += pages;
        progress.reasons[reason] += pages;
    }

    // Queues the pages of a counted file that are still to read.
    void Plan(const Task& file, int pageCount) {
        // With 10 pages of which 3 are still to read, skipped grows by 7, total by 3, and 3 tasks
        // join the end of the queue.
        const QVector<int> pages = index.PagesToRead(file.image, file.stamp, pageCount);
        progress.skipped += pageCount - int(pages.size());
        progress.total += int(pages.size());
        for (int p : pages)
            queue.push_back({file.image, p, file.stamp, pageCount, 0});
    }

    void StorePage(const Task& t, const QJsonObject& answer) {
        PageText page;
        page.image = t.image;
        page.page = t.page;
        page.pageCount = t.pageCount;
        page.stamp = t.stamp;
        page.failure = answer.value(QStringLiteral("error")).toString();
        // Only an absent text is a failure; an empty one is a blank page read successfully.
        if (page.failure.isEmpty() && !answer.contains(QStringLiteral("text")))
            page.failure = QStringLiteral("The reader gave no text.");
        page.text = answer.value(QStringLiteral("text")).toString();
        for (const QJsonValue& v : answer.value(QStringLiteral("words")).toArray()) {
            const QJsonArray w = v.toArray();
            // A word is [x, y, w, h, text]; an entry of another length is left out and the rest of
            // the page kept.
            if (w.size() == 5)
                page.words.append({QRect(w[0].toInt(), w[1].toInt(), w[2].toInt(), w[3].toInt()),
                                   w[4].toString()});
        }
        try {
            index.Store({page});
        } catch (const Error& e) {
            failure = e;
            // With the queue empty no new page is handed out; the loop ends once the workers still
            // busy have finished, and Run then throws the error.
            queue.clear();
            return;
        }
        ++progress.done;
        if (page.failure.isEmpty())
            ++progress.read;
        else
            Fail(page.failure);
        if (report) report(progress);
    }

    void Answered(Worker& w, const QJsonObject& answer) {
        if (!w.task) return;
        // Copied before the reset, which destroys the original and marks the worker free for the
        // next Dispatch.
        const Task t = *w.task;
        w.task.reset();
        w.timer.stop();
        if (t.page < 0) {
            if (answer.contains(QStringLiteral("pages")))
                Plan(t, answer.value(QStringLiteral("pages")).toInt());
            else
                Fail(answer.value(QStringLiteral("error")).toString());
        } else {
            StorePage(t, answer);
        }
    }

    void Output(Worker& w) {
        // Output arrives in arbitrary pieces: an answer cut in two stays in the buffer until its
        // line break comes.
        w.buffer += w.process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = w.buffer.indexOf('\n')) >= 0) {
            const QByteArray line = w.buffer.left(nl);
            w.buffer.remove(0, nl + 1);
            // A line that is not a JSON object becomes an error answer, so its task ends at once
            // instead of holding the worker until the time limit.
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            Answered(w, doc.isObject() ? doc.object()
                                       : QJsonObject{{QStringLiteral("error"),
                                                      QStringLiteral("The reader's answer was "
                                                                     "not understood.")}});
        }
        Dispatch();
    }

    // A worker that ended with a page in hand: the page is tried once more, then failed.
    void Ended(Worker& w) {
        // The Worker is started again later, and half a line left by the dead process would spoil
        // the first answer of the new one.
        w.buffer.clear();
        w.timer.stop();
        if (w.task) {
            Task t = *w.task;
            w.task.reset();
            // The time limit is tested first, because a process ended by kill() reports a
            // CrashExit as well.
            const QString reason =
                w.timedOut ? QStringLiteral("The page took longer than %1 s.").arg(options.pageSeconds)
                : w.process.exitStatus() == QProcess::CrashExit
                    ? QStringLiteral("The reader stopped (out of memory or killed).")
                    : QStringLiteral("The reader ended (exit code %1).").arg(w.process.exitCode());
            // The first end raises attempts from 0 to 1 and puts the task at the front again; the
            // second makes it 2 and the task fails.
            if (++t.attempts < 2)
                queue.push_front(t);
            else if (t.page < 0)
                Fail(reason);
            else
                StorePage(t, QJsonObject{{QStringLiteral("error"), reason}});
        }
        w.timedOut = false;
        // Deferred, because this runs inside the process's own finished signal and Dispatch may
        // restart or destroy that very process.
        QTimer::singleShot(0, &loop, [this] { Dispatch(); });
    }

    // Unlike a worker that ended, a failed start is not tried again: every worker runs the same
    // path from the options.
    void NotStarted(Worker& w) {
        w.timer.stop();
        const QString reason = QStringLiteral("The reader '%1' could not start (%2).")
                                   .arg(options.worker, w.process.errorString());
        // The failure may be reported after a task was already handed over, so that task rejoins
        // the others.
        if (w.task) queue.push_front(*w.task);
        w.task.reset();
        for (const Task& t : queue)
            if (t.page < 0) Fail(reason); else StorePage(t, {{QStringLiteral("error"), reason}});
        queue.clear();
        QTimer::singleShot(0, &loop, [this] { Dispatch(); });
    }

    Worker& NewWorker() {
        workers.push_back(std::make_unique<Worker>());
        Connect(*workers.back());
        return *workers.back();
    }

    void Connect(Worker& w) {
        w.timer.setSingleShot(true);
        // Only kills: the finished signal that follows takes the task through Ended, which decides
        // on the second try.
        QObject::connect(&w.timer, &QTimer::timeout, &loop, [&w] {
            w.timedOut = true;
            w.process.kill();
        });
        QObject::connect(&w.process, &QProcess::readyReadStandardOutput, &loop, [this, &w] { Output(w); });
        QObject::connect(&w.process, &QProcess::finished, &loop, [this, &w] { Ended(w); });
        // A crash also emits finished, so handling it here would treat the same end twice. A
        // failed start emits no finished.
        QObject::connect(&w.process, &QProcess::errorOccurred, &loop, [this, &w](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) NotStarted(w);
        });
        w.process.setProcessChannelMode(QProcess::SeparateChannels);
        // Error output must not mix with the JSON lines, and as nothing reads it, it would
        // otherwise pile up in memory.
        w.process.setStandardErrorFile(QProcess::nullDevice());
    }

    void Start(Worker& w) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Parallel work comes from the number of processes, so each is held to one OpenMP thread
        // to keep them from competing for cores.
        env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
        w.process.setProcessEnvironment(env);
        QStringList args = {QStringLiteral("--lang"), options.languages,
                            QStringLiteral("--memory-mb"), QString::number(options.memoryMb)};
        if (background) args << QStringLiteral("--idle"); // never slow the program down
        w.process.start(options.worker, args);
    }

    // Gives the queue's next tasks to idle workers, starting workers up to `jobs`.
    void Dispatch() {
        // Workers that ended after their input was closed are made anew (never while one
        // of their own signals runs: Dispatch runs from the loop or another's output).
        for (auto& wp : workers)
            if (wp->closed && wp->process.state() == QProcess::NotRunning && !wp->task) {
                // Cut before the old Worker is destroyed, as the handlers refer to it.
                QObject::disconnect(&wp->process, nullptr, &loop, nullptr);
                wp = std::make_unique<Worker>();
                Connect(*wp);
            }
        int idle = 0;
        for (auto& wp : workers)
            idle += !wp->task;
        // New workers cover only what the idle ones cannot: with 5 tasks, 2 workers of which 1 is
        // idle, and 4 jobs, min(5 - 1, 4 - 2) = 2 are made. The sizes are cast to int so that more
        // idle workers than tasks gives a negative number and no start.
        for (int more = std::min<int>(int(queue.size()) - idle, options.jobs - int(workers.size()));
             more > 0; --more)
            NewWorker();
        for (auto& wp : workers) {
            Worker& w = *wp;
            if (w.task || w.closed || queue.empty()) continue;
            if (w.process.state() == QProcess::NotRunning) {
                Start(w);
                if (w.process.state() == QProcess::NotRunning) return; // NotStarted ran
            }
            w.task = queue.front();
            queue.pop_front();
            const Task& t = *w.task;
            // The path comes last: "pages", tab, path to count, or "read", tab, 0-based page, tab,
            // path. This is why Add refuses paths with tabs or line breaks.
            const QString request = t.page < 0
                                        ? QStringLiteral("pages\t%1\n").arg(t.image)
                                        : QStringLiteral("read\t%1\t%2\n").arg(t.page).arg(t.image);
            // The process may still be starting; QProcess holds the bytes until it runs. The time
            // limit set next therefore includes the start.
            w.process.write(request.toUtf8());
            w.timer.start(options.pageSeconds * 1000);
        }
        bool busy = false;
        for (auto& wp : workers)
            busy = busy || wp->task.has_value();
        if (changed) changed();
        if (busy || !queue.empty()) return;
        loop.quit();
        if (background)
            for (auto& wp : workers)
                if (wp->process.state() != QProcess::NotRunning && !wp->closed) {
                    // A closed worker gets no more tasks. If new ones are queued while it is
                    // ending, they wait until Ended calls Dispatch, which replaces it.
                    wp->closed = true;
                    wp->process.closeWriteChannel();
                }
    }

    // Plans the files: their pages known from the index are queued at once, the others
    // counted by a worker first.
    void Add(const QStringList& images) {
        QStringList seen;
        for (const QString& image : images) {
            if (image.isEmpty() || seen.contains(image)) continue;
            seen.append(image);
            // A request is one line of tab-separated fields: such a path cannot be asked for.
            if (image.contains(QLatin1Char('\n')) || image.contains(QLatin1Char('\t')) ||
                image.contains(QLatin1Char('\r'))) {
                Fail(QStringLiteral("The path holds a tab or a line break."));
                continue;
            }
            // Taken when the file is queued and stored with its pages, so a file that changes
            // while waiting no longer matches and is read again next time.
            const FileStamp stamp = StampOf(image);
            if (stamp.size < 0) {
                Fail(QStringLiteral("The file is missing."));
                continue;
            }
            const int known = index.StoredPageCount(image, stamp);
            if (known >= 0)
                Plan({image, -1, stamp, known, 0}, known);
            else
                queue.push_back({image, -1, stamp, 0, 0});
        }
    }

    void StopWorkers() {
        for (auto& wp : workers) {
            // Must come first: waitForFinished emits finished, and Ended would queue the killed
            // page again.
            QObject::disconnect(&wp->process, nullptr, &loop, nullptr);
            if (wp->process.state() == QProcess::NotRunning) continue;
            wp->process.closeWriteChannel();
            if (wp->task) wp->process.kill(); // a page in hand is read again next time
            // Blocks the caller for up to 3 s, and up to 3 s more after a kill, for each worker in
            // turn.
            if (!wp->process.waitForFinished(3000)) {
                wp->process.kill();
                wp->process.waitForFinished(3000);
            }
        }
        workers.clear();
    }
};

FullTextReader::FullTextReader(FullTextIndex& index, FullTextOptions options)
    : d(std::make_unique<Impl>(index, std::move(options))) {}

FullTextReader::~FullTextReader() {
    d->StopWorkers();
}

FullTextProgress FullTextReader::Run(const QStringList& images,
                                     const std::function<void(const FullTextProgress&)>& progress) {
    d->progress = {};
    d->report = progress;
    d->failure.reset();
    d->background = false;
    d->cancelled = false;
    d->Add(images);
    if (!d->queue.empty()) {
        // Run from inside the loop, because a quit() before exec() has no effect and the loop
        // would then never end. With nothing queued the loop is not entered at all.
        QTimer::singleShot(0, &d->loop, [this] { d->Dispatch(); });
        d->loop.exec();
    }
    // Before the throw, so no worker outlives the run when the index could not be written.
    d->StopWorkers();
    if (d->failure) throw *d->failure;
    d->progress.cancelled = d->cancelled;
    return d->progress;
}

void FullTextReader::Cancel() {
    d->cancelled = true;
    // When called from the progress callback, Output still goes on to Dispatch, which must find
    // nothing to hand out.
    d->queue.clear();
    d->loop.quit(); // Run stops the workers, a page in hand among them
}

// The counts are not reset, so they add up over several calls.
void FullTextReader::Enqueue(const QStringList& images) {
    d->background = true;
    d->failure.reset();
    d->Add(images);
    QTimer::singleShot(0, &d->loop, [this] { d->Dispatch(); });
    if (d->changed) d->changed();
}

void FullTextReader::SetChanged(std::function<void()> changed) {
    d->changed = std::move(changed);
}

// A file not counted yet is 1 here whatever its length, so the number can rise, as from 1 to 12
// for a file of 12 pages to read.
int FullTextReader::Waiting() const {
    int n = int(d->queue.size());
    for (const auto& w : d->workers)
        n += w->task.has_value();
    return n;
}

QList<qint64> FullTextReader::WorkerIds() const {
    QList<qint64> ids;
    for (const auto& w : d->workers)
        if (w->process.state() == QProcess::Running) ids.append(w->process.processId());
    return ids;
}

QString FullTextSummary(const FullTextProgress& p) {
    QString s = QStringLiteral("%1 pages read, %2 skipped, %3 failed").arg(p.read).arg(p.skipped).arg(p.failed);
    if (!p.reasons.isEmpty()) {
        QStringList parts;
        // QMap iterates in key order, so the reasons come sorted by their text, not by count.
        for (auto it = p.reasons.cbegin(); it != p.reasons.cend(); ++it)
            parts.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
        s += QStringLiteral(" (") + parts.join(QStringLiteral("; ")) + QLatin1Char(')');
    }
    return s;
}
