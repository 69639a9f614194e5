#include "staletemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Parts {
    QString stem, ext; // the name split at its last dot ("" when it has none)
};
Parts Split(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}
} // namespace

QString HiddenTemporaryName(const QString& target, const QString& tag) {
    const QFileInfo fi(target);
    const Parts p = Split(fi.fileName());
    return fi.dir().filePath(
        QStringLiteral(".~%1-%2-%3%4").arg(p.stem).arg(qint64(::getpid())).arg(tag, p.ext));
}

bool ProcessRuns(qint64 pid) {
    if (pid <= 0) return true; // not ours to judge
    if (pid == qint64(::getpid())) return true;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

namespace {
// When a running process started, from the kernel's process table; invalid when unknown.
QDateTime ProcessStarted(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid)), boot(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !boot.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')'); // the command name may hold blanks
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the line, the 20th after the name: clock ticks since the machine started.
    if (close < 0 || fields.size() < 20) return {};
    bool ok = false;
    const qint64 ticks = fields[19].toLongLong(&ok);
    if (!ok) return {};
    qint64 bootTime = -1;
    for (const QByteArray& l : boot.readAll().split('\n'))
        if (l.startsWith("btime ")) bootTime = l.mid(6).trimmed().toLongLong();
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (bootTime < 0 || hz <= 0) return {};
    return QDateTime::fromMSecsSinceEpoch(bootTime * 1000 + ticks * 1000 / hz, Qt::UTC);
}
} // namespace

bool WriterRuns(qint64 pid, const QDateTime& wroteAt) {
    if (!ProcessRuns(pid)) return false;
    if (pid == qint64(::getpid()) || !wroteAt.isValid()) return true;
    const QDateTime started = ProcessStarted(pid);
    // Allow for the coarse clocks of both (boot time in whole seconds).
    return !started.isValid() || started <= wroteAt.addSecs(2);
}

QStringList StaleTemporaries(const QString& target) {
    const QFileInfo fi(target);
    const QString name = fi.fileName();
    if (name.isEmpty()) return {};
    const Parts p = Split(name);
    const QString hidden =
        QStringLiteral("\\.~%1-(\\d+)-[0-9a-z]+%2")
            .arg(QRegularExpression::escape(p.stem), QRegularExpression::escape(p.ext));
    const QString codec = QStringLiteral("\\.(\\d+)-\\d+\\.tmp");
    const QRegularExpression ours(QStringLiteral("^%1$").arg(hidden));
    const QRegularExpression codecs(
        QStringLiteral("^\\.%1%2$").arg(QRegularExpression::escape(name), codec));
    const QRegularExpression nested(QStringLiteral("^\\.%1%2$").arg(hidden, codec));
    // Names of the filing before its names carried the writer: no process to ask, so they
    // go once nothing has changed them for an hour (they are never the only copy).
    const QRegularExpression unowned(
        QStringLiteral("^\\.~%1-[0-9a-z]+%2$")
            .arg(QRegularExpression::escape(p.stem), QRegularExpression::escape(p.ext)));
    const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QStringList stale;
    const QDir dir = fi.dir();
    for (const QString& entry :
         dir.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        QList<qint64> owners;
        if (auto m = ours.match(entry); m.hasMatch())
            owners << m.captured(1).toLongLong();
        else if (auto m = codecs.match(entry); m.hasMatch())
            owners << m.captured(1).toLongLong();
        else if (auto m = nested.match(entry); m.hasMatch())
            owners << m.captured(1).toLongLong() << m.captured(2).toLongLong();
        else if (!unowned.match(entry).hasMatch())
            continue;
        const QDateTime wrote = QFileInfo(dir.filePath(entry)).lastModified();
        if (owners.isEmpty() && !(wrote < anHourAgo)) continue;
        bool dead = true;
        for (qint64 pid : owners)
            dead = dead && !WriterRuns(pid, wrote);
        if (dead) stale << dir.filePath(entry);
    }
    return stale;
}

int RemoveStaleTemporaries(const QString& target) {
    int removed = 0;
    for (const QString& path : StaleTemporaries(target))
        if (QFile::remove(path)) ++removed;
    return removed;
}

QString PrivateFolderTemplate(const QString& tag) {
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral(".filomat-%1-%2-XXXXXX").arg(tag).arg(qint64(::getpid())));
}

int RemoveStalePrivateFolders(const QString& tag) {
    const QRegularExpression ours(QStringLiteral("^\\.filomat-%1-(\\d+)-[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(tag)));
    const QDir temp(QDir::tempPath());
    int removed = 0;
    for (const QString& entry : temp.entryList({QStringLiteral(".filomat-*")},
                                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const auto m = ours.match(entry);
        if (!m.hasMatch()) continue;
        const QString path = temp.filePath(entry);
        // A real folder of this user's (the temporary folder is everyone's), not a link.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (WriterRuns(m.captured(1).toLongLong(), QFileInfo(path).lastModified())) continue;
        if (QDir(path).removeRecursively()) ++removed;
    }
    return removed;
}
