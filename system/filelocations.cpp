/*
 * Works out where settings, data and help live and passes the answer on as a FileLocations.
 * ResolveFileLocations only looks at the disk and the environment; DataFile is what creates the
 * data folder and fills it from the shipped copy on demand. Both append file names directly, so
 * each folder string must end in a slash.
 */
#include "system/filelocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString withSlash(QString dir) {
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
QString xdgFolder(const char* variable, const char* fallback) {
    const QString v = qEnvironmentVariable(variable);
    if (!v.isEmpty() && QDir::isAbsolutePath(v)) return withSlash(v);
    return withSlash(QDir::homePath()) + QLatin1String(fallback);
}
} // namespace

FileLocations ResolveFileLocations(const QString& programFolder, const QString& name) {
    FileLocations w;
    w.ProgramFolder = withSlash(QFileInfo(programFolder).absoluteFilePath());
    const QString beside = w.ProgramFolder + name + QStringLiteral(".ini");
    const QDir bin(w.ProgramFolder);
    // cleanPath drops the trailing slash and withSlash puts it back: /usr/bin/ with the name
    // filomat gives /usr/share/filomat/.
    const QString share =
        withSlash(QDir::cleanPath(w.ProgramFolder + QStringLiteral("../share/") + name));
    w.Installed = !QFileInfo::exists(beside) && bin.dirName() == QLatin1String("bin") &&
                  QFileInfo(share).isDir();
    if (!w.Installed) {
        w.SettingsFile = beside;
        // DataFile takes equal data folders as the sign that there is nothing to copy.
        w.DataFolder = w.SharedDataFolder = w.StartFolder = w.ProgramFolder;
        w.HelpFile = w.ProgramFolder + name + QStringLiteral(".html");
        return w;
    }
    w.SettingsFile = xdgFolder("XDG_CONFIG_HOME", ".config/") + name + QLatin1Char('/') + name +
                     QStringLiteral(".ini");
    w.DataFolder = withSlash(xdgFolder("XDG_DATA_HOME", ".local/share/") + name);
    w.SharedDataFolder = share;
    w.HelpFile = share + name + QStringLiteral(".html");
    w.StartFolder = withSlash(QDir::homePath());
    return w;
}

QString DataFile(const FileLocations& where, const QString& fileName) {
    const QString target = where.DataFolder + fileName;
    const QString stock = where.SharedDataFolder + fileName;
    if (where.DataFolder == where.SharedDataFolder || QFileInfo::exists(target) ||
        !QFileInfo(stock).isFile())
        return target;
    if (!QDir().mkpath(where.DataFolder)) return target;
    const QString part = where.DataFolder + QStringLiteral(".%1.%2.part")
                                                .arg(fileName)
                                                .arg(QCoreApplication::applicationPid());
    // QFile::copy does not overwrite, so a leftover from an earlier process with the same id has
    // to go first.
    QFile::remove(part);
    if (QFile::copy(stock, part) && QFileInfo(part).size() == QFileInfo(stock).size()) {
        // The copy may inherit read-only permissions from the shipped file; the owner needs to
        // write to it.
        QFile(part).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);
        // link() refuses to replace: a file another start put there meanwhile is kept.
        if (!QFileInfo::exists(target)) QFile::rename(part, target);
    }
    // After a successful rename this name is gone, so the call clears away only a failed or
    // unneeded copy.
    QFile::remove(part);
    return target;
}
