#pragma once
// The list controls of the Open and Disk Drive Substitution dialogs: the files of a
// folder by pattern, the folders of a folder, and the drives (mount points).
// The file list keeps its listing and reads the folder again only when the folder,
// the pattern or the folder's contents changed.
#include <QComboBox>
#include <QDateTime>
#include <QListWidget>
#include <QString>

class OpenFileList : public QListWidget {
    Q_OBJECT
public:
    explicit OpenFileList(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Throws Error 76 when the folder does not exist.
    void SetPath(const QString& path);
    // Patterns separated by ";" ("*.tif;*.gif"), matched without regard to case.
    QString Pattern() const { return pattern_; }
    void SetPattern(const QString& pattern);
    // Reads the folder again when its contents changed since the last reading.
    void Refresh();
    int ListCount() const { return count(); }
    QString List(int index) const;
    int ListIndex() const { return currentRow(); }
    void SetListIndex(int index); // -1: none selected
    QString FileName() const;     // the selected entry, "" when none
    int Readings() const { return readings_; } // how often the folder was read

private:
    void Reload();
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    QDateTime readTime_;
    QString readPath_, readPattern_;
    int readings_ = 0;
};

class OpenDirList : public QListWidget {
    Q_OBJECT
public:
    explicit OpenDirList(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    void SetPath(const QString& path); // throws Error 76 when the folder does not exist
signals:
    void Change(const QString& path);

private:
    QString path_;
};

class OpenDriveList : public QComboBox {
    Q_OBJECT
public:
    explicit OpenDriveList(QWidget* parent = nullptr);
    QString Drive() const; // the chosen mount point's path
    void SetDrive(const QString& path);
    // The mount point that holds path.
    static QString DriveOf(const QString& path);
signals:
    void Change(const QString& drive);
};
