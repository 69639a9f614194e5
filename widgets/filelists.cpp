/*
 * Lists folders, files and mounted volumes, and shows them in a drive box, a folder list and a
 * file list. Paths pass through CleanPath first, so that they can be compared as plain strings.
 * The folder and file lists read the disk before they touch their own state, so a folder that
 * cannot be listed throws and leaves the old contents standing. The three widgets do not know each
 * other: each reports by signal, and whoever owns them passes the new path on.
 */
#include "widgets/filelists.h"

#include "system/error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

namespace FileLists {
namespace {
// Names that differ only in case fall back to an exact comparison, so "A.txt" comes before
// "a.txt". Without it they would count as equal, and std::sort may leave equal items in any order.
void SortNoCase(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}

QStringList Entries(const QString& dir, QDir::Filters filters) {
    const QFileInfo fi(dir);
    // QDir takes an empty name for the working directory and gives an empty list for a missing
    // one, so both are refused here instead of passing for a real folder.
    if (dir.isEmpty() || !fi.isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("Path not found: '%1'").arg(dir));
    QStringList names = QDir(dir).entryList(filters | QDir::NoDotAndDotDot);
    SortNoCase(names);
    return names;
}

// A pattern's globs, compiled once for matching many names.
class Globs {
public:
    // Splits "*.mdb; *.ldb" into two trimmed globs, each matched against the whole name without
    // regard to case. An empty pattern accepts all names. So does "*.*", which as a plain glob
    // would miss names without a dot; once one is met the remaining globs no longer matter.
    explicit Globs(const QString& pattern) {
        const QStringList globs = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        all_ = globs.isEmpty();
        for (const QString& g : globs) {
            const QString glob = g.trimmed();
            if (glob == QLatin1String("*.*") || glob == QLatin1String("*")) all_ = true;
            if (all_) return;
            res_.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob),
                                           QRegularExpression::CaseInsensitiveOption));
        }
    }
    bool Matches(const QString& name) const {
        if (all_) return true;
        for (const QRegularExpression& re : res_)
            if (re.match(name).hasMatch()) return true;
        return false;
    }

private:
    bool all_ = false;
    QList<QRegularExpression> res_;
};
} // namespace

bool MatchesPattern(const QString& name, const QString& pattern) {
    return Globs(pattern).Matches(name);
}

QStringList ListFiles(const QString& dir, const QString& pattern) {
    QStringList names = Entries(dir, QDir::Files);
    const Globs globs(pattern);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const QString& n) { return !globs.Matches(n); }),
                names.end());
    return names;
}

QStringList ListFolders(const QString& dir) {
    return Entries(dir, QDir::Dirs);
}

QStringList Drives() {
    QStringList drives;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        if (!s.isValid() || !s.isReady()) continue;
        const QString root = CleanPath(s.rootPath());
        // Kernel and runtime mounts are left out, with whatever is mounted below them.
        if (root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys")) ||
            root.startsWith(QLatin1String("/dev")) || root.startsWith(QLatin1String("/run")))
            continue;
        if (!drives.contains(root)) drives << root;
    }
    // DriveOf falls back to "/", so the list must contain it for a lookup of the result to
    // succeed.
    if (!drives.contains(QLatin1String("/"))) drives << QStringLiteral("/");
    const QString home = CleanPath(QDir::homePath());
    if (!drives.contains(home)) drives << home;
    SortNoCase(drives);
    return drives;
}

// The longest root that holds the path wins: with "/", "/mnt" and "/mnt/data", the path
// "/mnt/data/x" gives "/mnt/data". The added slash keeps "/mnt/database" out of "/mnt/data"; "/"
// is tested apart because adding a slash would make it "//".
QString DriveOf(const QString& path, const QStringList& drives) {
    const QString p = CleanPath(path);
    QString best = QStringLiteral("/");
    for (const QString& d : drives) {
        const bool holds = d == QLatin1String("/") || p == d || p.startsWith(d + QLatin1Char('/'));
        if (holds && d.size() >= best.size()) best = d;
    }
    return best;
}

// Makes the path absolute and drops dots and a trailing slash, except for the root itself:
// "/mnt/a/../b/" becomes "/mnt/b". An empty path becomes the working directory. Symbolic links are
// not resolved.
QString CleanPath(const QString& path) {
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}
} // namespace FileLists

// ---------------------------------------------------------------------------------------

DriveListBox::DriveListBox(QWidget* parent) : QComboBox(parent) {
    Refresh();
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (!quiet_) emit Change();
    });
}

QString DriveListBox::Drive() const {
    return currentText();
}

void DriveListBox::SetDrive(const QString& path) {
    // Matches against the entries on show rather than a fresh volume list, so the result can be
    // found in the box. Change is emitted only when the selection moves.
    QStringList drives;
    for (int i = 0; i < count(); ++i)
        drives << itemText(i);
    const int i = findText(FileLists::DriveOf(path, drives));
    if (i >= 0 && i != currentIndex()) setCurrentIndex(i);
}

void DriveListBox::Refresh() {
    const QString keep = currentText();
    // Clearing and refilling move the current index several times; quiet_ keeps these from going
    // out as Change. The old selection is kept by its text, and the first entry takes over when it
    // is gone.
    quiet_ = true;
    clear();
    const QStringList drives = FileLists::Drives();
    addItems(drives);
    const int i = findText(keep.isEmpty() ? FileLists::DriveOf(QDir::currentPath(), drives) : keep);
    setCurrentIndex(i >= 0 ? i : 0);
    quiet_ = false;
}

// ---------------------------------------------------------------------------------------

DirListBox::DirListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemClicked, this, [this] { emit Click(); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        IgnoreErrors([&] { SetPath(item->data(Qt::UserRole).toString()); });
    });
}

void DirListBox::SetPath(const QString& path) {
    const QString p = FileLists::CleanPath(path);
    const QStringList folders = FileLists::ListFolders(p); // throws before anything changes
    const bool changed = p != path_;
    path_ = p;
    ancestors_.clear();
    // Climbs to the root, putting each parent in front: "/mnt/data" gives "/", "/mnt",
    // "/mnt/data".
    for (QString a = p;; a = FileLists::CleanPath(a + QStringLiteral("/.."))) {
        ancestors_.prepend(a);
        if (a == QLatin1String("/")) break;
    }
    subfolders_.clear();
    for (const QString& f : folders)
        subfolders_ << (p == QLatin1String("/") ? p + f : p + QLatin1Char('/') + f);
    Fill();
    // Sent after the list is filled, so a listener sees the new folders. Setting the same path
    // again rereads the disk without a signal, which is what Refresh relies on.
    if (changed) emit Change();
}

void DirListBox::Refresh() {
    // An empty path would be cleaned into the working directory, so nothing is listed until a path
    // has been set.
    if (!path_.isEmpty()) SetPath(path_);
}

void DirListBox::Fill() {
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirIcon);
    clear();
    int depth = 0;
    for (const QString& a : ancestors_) {
        const QString name = a == QLatin1String("/") ? a : QFileInfo(a).fileName();
        auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
        // The label is indented and holds only the last name, so the full path travels with the
        // item.
        item->setData(Qt::UserRole, a);
        ++depth;
    }
    for (const QString& s : subfolders_) {
        auto* item = new QListWidgetItem(
            closed, QString(depth * 2, QLatin1Char(' ')) + QFileInfo(s).fileName(), this);
        item->setData(Qt::UserRole, s);
    }
    setCurrentRow(RowOf(-1));
}

QString DirListBox::List(int index) const {
    const int row = RowOf(index);
    if (row < 0 || row >= count()) throw Error(381, QStringLiteral("Invalid property array index"));
    return item(row)->data(Qt::UserRole).toString();
}

int DirListBox::ListIndex() const {
    const int row = currentRow();
    // Subfolders count from 0 and the open folder is -1, with its parents below that: in
    // "/mnt/data", row 0 is -3 and row 3 is 0. No current row also gives -1.
    return row < 0 ? -1 : row - int(ancestors_.size());
}

// Moves the selection without a Click, unlike the file list's setter.
void DirListBox::SetListIndex(int index) {
    const int row = RowOf(index);
    if (row < 0 || row >= count()) throw Error(381, QStringLiteral("Invalid property array index"));
    setCurrentRow(row);
}

void DirListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter opens the folder and is not passed to the base class.
        if (auto* it = currentItem())
            IgnoreErrors([&] { SetPath(it->data(Qt::UserRole).toString()); });
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before) emit Click();
}

// ---------------------------------------------------------------------------------------

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemClicked, this, [this] { emit Click(); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit DblClick(); });
}

void FileListBox::SetPath(const QString& path) {
    const QString p = FileLists::CleanPath(path);
    const QStringList names = FileLists::ListFiles(p, pattern_);
    path_ = p;
    Fill(names);
    // Sent even when the path is the same as before.
    emit PathChange();
}

void FileListBox::SetPattern(const QString& pattern) {
    pattern_ = pattern;
    // Without a path the pattern is only stored, since listing an empty path throws.
    if (!path_.isEmpty()) Refresh();
    emit PatternChange();
}

void FileListBox::Refresh() {
    Fill(FileLists::ListFiles(path_, pattern_));
}

void FileListBox::Fill(const QStringList& names) {
    clear();
    addItems(names);
    setCurrentRow(-1);
}

QString FileListBox::List(int i) const {
    if (i < 0 || i >= count()) throw Error(381, QStringLiteral("Invalid property array index"));
    return item(i)->text();
}

void FileListBox::SetListIndex(int index) {
    // Here -1 is valid and clears the selection. Click follows each accepted call, even when the
    // index stays the same.
    if (index < -1 || index >= count()) throw Error(380, QStringLiteral("Invalid property value"));
    setCurrentRow(index);
    if (index < 0) clearSelection();
    emit Click();
}

QString FileListBox::FileName() const {
    const int row = currentRow();
    return row < 0 ? QString() : item(row)->text();
}

int FileListBox::IndexOf(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentRow() >= 0) emit DblClick();
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before) emit Click();
}
