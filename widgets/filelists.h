#pragma once
// Drive, directory and file lists in the manner of the classic list boxes, used by the
// database selection window, the document directory window and the Open and Save As
// dialogs. A "drive" is a mount point (and the home folder); paths use '/'; file
// patterns match without regard to case.
#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

namespace FileLists {
// True when name matches one of the ';'-separated globs of pattern ("*.tif;*.tiff"),
// without regard to case. An empty pattern matches everything.
bool MatchesPattern(const QString& name, const QString& pattern);
// The non-hidden files of dir matching pattern, sorted by name without regard to case.
// Throws Error 76 when dir is not a folder.
QStringList ListFiles(const QString& dir, const QString& pattern);
// The non-hidden sub-folders of dir (names), sorted without regard to case.
QStringList ListFolders(const QString& dir);
// The mount points offered as drives, and the home folder, sorted.
QStringList Drives();
// The drive (longest mount point of drives) that holds path; "/" when none does.
QString DriveOf(const QString& path, const QStringList& drives);
// path without a trailing '/' (except the root), made absolute and clean.
QString CleanPath(const QString& path);
} // namespace FileLists

class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);
    QString Drive() const; // the chosen mount point
    void
    SetDrive(const QString& path); // chooses the drive holding path; emits Change when it differs
    int ListCount() const { return count(); }
    QString List(int i) const { return itemText(i); }
    void Refresh(); // re-reads the mount points, keeping the choice when it is still there

signals:
    void Change(); // the chosen drive changed (by the user or SetDrive)

private:
    bool quiet_ = false;
};

class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Opens a folder: lists its ancestors and its sub-folders. Throws Error 76 "Path not
    // found" when it is not a folder (the list stays as it was). Emits Change when it differs.
    void SetPath(const QString& path);
    // Sub-folders are 0 .. ListCount()-1; the open folder is -1, its parent -2, and so on.
    int ListCount() const { return int(subfolders_.size()); }
    QString List(int index) const; // the full path of an entry
    int ListIndex() const;         // the selected entry (-1, the open folder, when none is)
    void SetListIndex(int index);
    void Refresh();

signals:
    void Change(); // Path changed
    void Click();  // the user clicked an entry (or moved the selection with the keys)

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int RowOf(int index) const { return index + int(ancestors_.size()); }
    void Fill();
    QString path_;
    QStringList ancestors_;  // root first, the open folder last
    QStringList subfolders_; // full paths
};

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    void SetPath(const QString& path); // throws Error 76 when not a folder; refills the list
    QString Pattern() const { return pattern_; }
    void SetPattern(const QString& pattern); // one or more ';'-separated globs; refills
    int ListCount() const { return count(); }
    QString List(int i) const;
    int ListIndex() const { return currentRow(); } // -1 when none is selected
    void SetListIndex(int index);                  // selects (or clears with -1) and emits Click
    QString FileName() const;                      // the selected name, "" when none
    int IndexOf(const QString& name) const;        // without regard to case, -1 when absent
    void Refresh();                                // re-reads the folder; selection cleared

signals:
    void Click();
    void DblClick();
    void PathChange();
    void PatternChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const QStringList& names); // shows the names, none selected
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};
