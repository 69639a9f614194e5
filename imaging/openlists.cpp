/*
 * Fills three list controls from the file system: files by pattern, subfolders, and mount points.
 * The file and folder lists check a path before they store it, so a failed SetPath leaves the old
 * folder and listing in place. The folder and drive lists report a new choice through Change,
 * while the file list is told its folder by SetPath and reads it through Refresh and Reload.
 */
#include "openlists.h"

#include "platform/error.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
void RequireFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) throw Error(76, QStringLiteral("Path not found"));
}

QString Clean(const QString& path) {
    // One spelling for each folder, since the lists compare paths as text: "/a/b/../c/" becomes
    // "/a/c".
    QString p = QDir::cleanPath(path);
    return p;
}
} // namespace

OpenFileList::OpenFileList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("File1"));
}

void OpenFileList::SetPath(const QString& path) {
    RequireFolder(path);
    path_ = Clean(path);
    Refresh();
}

void OpenFileList::SetPattern(const QString& pattern) {
    pattern_ = pattern;
    if (!path_.isEmpty()) Refresh();
}

void OpenFileList::Refresh() {
    if (path_.isEmpty()) return;
    // The time is taken before the folder is read. A file added during the reading gives the
    // folder a later time, so the next Refresh reads again.
    const QDateTime modified = QFileInfo(path_).lastModified();
    if (path_ == readPath_ && pattern_ == readPattern_ && modified == readTime_) return;
    readTime_ = modified;
    readPath_ = path_;
    readPattern_ = pattern_;
    Reload();
}

void OpenFileList::Reload() {
    ++readings_;
    QStringList filters;
    // Empty parts are dropped: "*.tif; ;*.gif" gives two filters. With none left, QDir lists all
    // files.
    for (const QString& p : pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty()) filters << p.trimmed();
    QDir dir(path_);
    const QStringList names =
        dir.entryList(filters, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Refilling is not a choice by the user, so no selection signals go out while the rows are
    // replaced.
    const QSignalBlocker block(this);
    clear();
    addItems(names);
    setCurrentRow(-1);
}

QString OpenFileList::List(int index) const {
    const QListWidgetItem* it = item(index);
    if (!it) throw Error(381, QStringLiteral("Invalid property array index"));
    return it->text();
}

void OpenFileList::SetListIndex(int index) {
    if (index < -1 || index >= count()) throw Error(380, QStringLiteral("Invalid property value"));
    setCurrentRow(index);
}

QString OpenFileList::FileName() const {
    const QListWidgetItem* it = currentItem();
    return it && currentRow() >= 0 ? it->text() : QString();
}

OpenDirList::OpenDirList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("Dir1"));
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        // The name is copied because SetPath clears the list, which deletes the item. From "/a/b",
        // ".." leads to "/a" and "c" to "/a/b/c".
        const QString name = it->text();
        IgnoreErrors([&] {
            SetPath(name == QLatin1String("..") ? QFileInfo(path_).dir().path()
                                                : QDir(path_).filePath(name));
        });
    });
}

void OpenDirList::SetPath(const QString& path) {
    RequireFolder(path);
    const QString p = Clean(path);
    // The listing is rebuilt even for the same folder, but Change is emitted only for a different
    // one, after path_ and the rows are up to date.
    const bool changed = p != path_;
    path_ = p;
    clear();
    if (!QDir(path_).isRoot()) addItem(QStringLiteral(".."));
    addItems(QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    if (changed) emit Change(path_);
}

OpenDriveList::OpenDriveList(QWidget* parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("Drive1"));
    QStringList roots;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        if (s.isValid() && s.isReady() && !roots.contains(s.rootPath())) roots << s.rootPath();
    roots.sort();
    addItems(roots);
    // Connected after the box is filled, so the first entry becoming current emits no Change.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Change(Drive()); });
}

QString OpenDriveList::Drive() const { return currentText(); }

void OpenDriveList::SetDrive(const QString& path) {
    const QString root = DriveOf(path);
    int i = findText(root);
    // A mount point that appeared after the box was filled is added at the end.
    if (i < 0) {
        addItem(root);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

QString OpenDriveList::DriveOf(const QString& path) {
    const QStorageInfo s(path);
    return s.isValid() ? s.rootPath() : QStringLiteral("/");
}
