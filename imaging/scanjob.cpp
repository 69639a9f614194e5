/*
 * Runs a batch scan by driving the scanning tool in a child process and turning its printed lines
 * into signals and lists of files. Start launches the tool, ReadLines takes in its output while it
 * runs, and Ended sorts out how it finished and emits Finished. One watchdog timer covers two
 * waits: the time limit for the next sheet and, after Cancel, the grace period. The flags hung_
 * and cancelled_ carry what happened to Ended, which words the failure text from them.
 */
#include "imaging/scanjob.h"

#include "image/codecs/childprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>

namespace {
// After Cancel, the tool finishes the sheet under way and stops; one that does not
// within this time is killed.
constexpr int CancelGraceMs = 20000;

// Rounds up to whole seconds and gives at least one, so 1500 ms reads "2 seconds" and 0 ms "1
// second".
QString Seconds(int ms) {
    const int s = qMax(1, (ms + 999) / 1000);
    return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}
} // namespace

// An empty text or a resolution of 0 leaves its option out, so that choice stays with the tool.
QStringList ScanToolArguments(const ScanRequest& r) {
    // --progress: a line for each sheet read, which also tells a long document from a
    // hung scanner.
    QStringList args{QStringLiteral("scan"), r.folder, QStringLiteral("--progress")};
    if (!r.device.trimmed().isEmpty()) args << QStringLiteral("--device") << r.device.trimmed();
    if (!r.source.isEmpty()) args << QStringLiteral("--source") << r.source;
    if (!r.mode.isEmpty()) args << QStringLiteral("--mode") << r.mode;
    if (r.resolution > 0) args << QStringLiteral("--resolution") << QString::number(r.resolution);
    // Separated by spaces; a value holding spaces is put in double quotes.
    for (const QString& o : QProcess::splitCommand(r.options))
        args << QStringLiteral("--option") << o;
    if (r.separate) args << QStringLiteral("--separate");
    return args;
}

// Lines of an unknown kind are skipped. A second "sources" or "modes" line replaces the first,
// while devices and resolutions add up.
ScannerOffer ParseScannerOffer(const QString& output) {
    ScannerOffer o;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype sp = line.indexOf(QLatin1Char(' '));
        // Without a space sp is -1 and left(-1) gives the whole line, so a bare word becomes the
        // kind with an empty rest. The device name below relies on the same rule when no tab
        // follows it.
        const QString kind = line.left(sp), rest = sp < 0 ? QString() : line.mid(sp + 1);
        const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (kind == QLatin1String("device")) {
            const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
            o.devices.append({rest.left(tab), tab < 0 ? QString() : rest.mid(tab + 1)});
        } else if (kind == QLatin1String("sources")) {
            o.sources = words;
        } else if (kind == QLatin1String("modes")) {
            o.modes = words;
        } else if (kind == QLatin1String("resolutions")) {
            // toInt gives 0 for a word that is no number, so "75 x 300" yields 75 and 300.
            for (const QString& w : words)
                if (const int dpi = w.toInt(); dpi > 0) o.resolutions.append(dpi);
        }
    }
    return o;
}

QString ScanToolProgram() {
    return ChildProcess::OurProgram(QStringLiteral("filomat-image"));
}

ScanJob::ScanJob(QObject* parent) : QObject(parent) {
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &ScanJob::TimedOut);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &ScanJob::ReadLines);
    connect(&process_, &QProcess::finished, this, &ScanJob::Ended);
    // QProcess emits no finished signal when the program cannot start, so Finished has to come
    // from here. The other errors are left to Ended, since a crash is followed by finished and
    // would otherwise be reported twice.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        failure_ = QStringLiteral("Cannot start the scanning tool %1: %2")
                       .arg(process_.program(), process_.errorString());
        emit Finished();
    });
}

ScanJob::~ScanJob() {
    if (Running()) {
        process_.kill();
        // The tool must be gone before its leftovers are removed, or it could still be writing
        // them.
        process_.waitForFinished(5000);
        RemoveHiddenLeftovers();
    }
}

void ScanJob::Start(const ScanRequest& request) {
    files_.clear();
    blank_.clear();
    sheets_ = 0;
    separate_ = request.separate;
    failure_.clear();
    pending_.clear();
    hung_ = cancelled_ = false;
    folder_ = QDir(request.folder).absolutePath();
    // Taken before the tool starts: RemoveHiddenLeftovers spares each name in this list, so files
    // that were already here are not deleted.
    before_ = QDir(folder_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QString tool = ScanToolProgram();
    // Finished is emitted here before Start returns, so a caller has to be connected to it before
    // calling Start.
    if (tool.isEmpty()) {
        failure_ = QStringLiteral("Cannot scan: the tool filomat-image is not installed.");
        emit Finished();
        return;
    }
    ScanRequest r = request;
    // The tool gets the absolute folder because ReadLines accepts a file only when its path
    // matches folder_ exactly.
    r.folder = folder_;
    process_.setProgram(tool);
    process_.setArguments(ScanToolArguments(r));
    process_.start();
    // Kept because QProcess reports 0 once the process has ended, and the leftovers are looked up
    // by this id after that.
    pid_ = process_.processId();
    watchdog_.start(timeLimitMs_);
}

void ScanJob::Cancel() {
    if (!Running() || cancelled_) return;
    // Once this is set, ReadLines no longer restarts the watchdog, so sheets still arriving cannot
    // stretch the grace period. A second Cancel returns above for the same reason.
    cancelled_ = true;
    ::kill(pid_t(pid_), SIGINT);
    watchdog_.start(CancelGraceMs);
}

void ScanJob::ReadLines() {
    // Output arrives in arbitrary pieces, so an unfinished line waits in pending_ for its newline.
    // Decoding only whole lines also keeps a character of several bytes from being cut in two.
    pending_ += process_.readAllStandardOutput();
    qsizetype nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        const QString raw = QString::fromLocal8Bit(pending_.left(nl));
        pending_.remove(0, nl + 1);
        // Each sheet read is a line "sheet N scanned", each file written a line of its own
        // (a note may follow a tab); the summary lines end the output.
        static const QRegularExpression sheet(QStringLiteral("^sheet (\\d+) scanned$"));
        if (const QRegularExpressionMatch m = sheet.match(raw); m.hasMatch()) {
            sheets_ = m.captured(1).toInt();
            if (!cancelled_) watchdog_.start(timeLimitMs_);
            emit SheetScanned(sheets_);
            continue;
        }
        const QString line = raw.section(QLatin1Char('\t'), 0, 0);
        const QFileInfo file(line);
        // Only an existing file directly in the target folder counts, which keeps the summary
        // lines out of files_.
        if (file.isAbsolute() && file.absolutePath() == folder_ && file.isFile()) {
            files_.append(line);
            // The note names blank pages: "blank page" for the sheet, or in a document's
            // "3 pages, blank pages 2, 3".
            static const QRegularExpression blank(
                QStringLiteral("(?:^|, )blank pages?((?: \\d+,?)*)$"));
            if (const QRegularExpressionMatch m = blank.match(raw.section(QLatin1Char('\t'), 1));
                m.hasMatch()) {
                // For "3 pages, blank pages 2, 3" the capture is " 2, 3", which gives two entries,
                // "page 2" and "page 3" after the file name. For plain "blank page" it is empty,
                // and the file name alone is entered.
                const QStringList pages = m.captured(1).split(
                    QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
                if (pages.isEmpty()) blank_ << file.fileName();
                for (const QString& p : pages)
                    blank_ << QStringLiteral("%1 page %2").arg(file.fileName(), p);
            }
            if (!cancelled_) watchdog_.start(timeLimitMs_);
            emit SheetWritten(int(files_.size()), line);
        }
    }
}

void ScanJob::TimedOut() {
    // The timer may fire after a failed start or once the tool has ended; then there is nothing to
    // kill. Otherwise the kill leads to Ended, which reports the hang.
    if (!Running()) return;
    hung_ = true;
    process_.kill();
}

void ScanJob::Ended(int exitCode, QProcess::ExitStatus status) {
    watchdog_.stop();
    // Takes in the lines that came just before the end, so the counts in the texts below include
    // them.
    ReadLines();
    const QString err = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
    // Tested before the exit status, because the watchdog's kill also shows up as an abnormal exit
    // and would be reported as a crash.
    if (hung_) {
        RemoveHiddenLeftovers();
        failure_ = cancelled_
                       ? QStringLiteral("The scanner did not stop; scanning was ended.")
                       : QStringLiteral("The scanner gave no sheet for %1; scanning was stopped.")
                             .arg(Seconds(timeLimitMs_));
        if (!files_.isEmpty())
            failure_ +=
                separate_ ? QStringLiteral(" The %1 documents completed are kept; the one "
                                           "under way was not: feed it again.")
                                .arg(files_.size())
                          : QStringLiteral(" The %1 sheets completed are kept.").arg(files_.size());
    } else if (status != QProcess::NormalExit) {
        RemoveHiddenLeftovers();
        failure_ = QStringLiteral("The scanning tool stopped unexpectedly.");
        if (!err.isEmpty()) failure_ += QLatin1Char('\n') + err;
    } else if (exitCode != 0) {
        failure_ = err.isEmpty() ? QStringLiteral("Scanning failed.") : err;
    }
    emit Finished();
}

// A killed tool may leave the sheet it was writing under its hidden temporary name,
// which carries its process id; only new hidden files of that process are removed.
void ScanJob::RemoveHiddenLeftovers() {
    const QString id = QString::number(pid_);
    const QDir dir(folder_);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(QLatin1Char('.')) || before_.contains(name)) continue;
        // The id must have a separator on both sides, so process 12 does not match a file of
        // process 123.
        if (name.contains(QLatin1Char('.') + id + QLatin1Char('-')) ||
            name.contains(QLatin1Char('-') + id + QLatin1Char('-')))
            QFile::remove(dir.filePath(name));
    }
}
