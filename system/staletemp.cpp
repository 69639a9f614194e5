#include "staletemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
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
    return fi.dir().filePath(QStringLiteral(".~%1-%2-%3%4")
                                 .arg(p.stem)
                                 .arg(qint64(::getpid()))
                                 .arg(tag, p.ext));
}

bool ProcessRuns(qint64 pid) {
    if (pid <= 0) return true; // not ours to judge
    if (pid == qint64(::getpid())) return true;
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

QStringList StaleTemporaries(const QString& target) {
    const QFileInfo fi(target);
    const QString name = fi.fileName();
    if (name.isEmpty()) return {};
    const Parts p = Split(name);
    const QString hidden = QStringLiteral("\\.~%1-(\\d+)-[0-9a-z]+%2")
                               .arg(QRegularExpression::escape(p.stem),
                                    QRegularExpression::escape(p.ext));
    const QString codec = QStringLiteral("\\.(\\d+)-\\d+\\.tmp");
    const QRegularExpression ours(QStringLiteral("^%1$").arg(hidden));
    const QRegularExpression codecs(
        QStringLiteral("^\\.%1%2$").arg(QRegularExpression::escape(name), codec));
    const QRegularExpression nested(QStringLiteral("^\\.%1%2$").arg(hidden, codec));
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
        else
            continue;
        bool dead = true;
        for (qint64 pid : owners)
            dead = dead && !ProcessRuns(pid);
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
