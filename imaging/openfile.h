#pragma once
// The Open dialog: a file list by type, folder and drive. It is hidden, never
// closed, after use: its folder, pattern and selected file are the browsing position.
#include <QDateTime>
#include <QDialog>

class FileListBox;
class DirListBox;
class DriveListBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Openfile : public QDialog {
    Q_OBJECT
public:
    explicit Openfile(QWidget* parent = nullptr);
    static const QString AllGraphicsPattern;

    QLineEdit* Filebox() const { return filebox_; }
    FileListBox* File1() const { return file1_; }
    DirListBox* Dir1() const { return dir1_; }
    QLabel* Dirlabel() const { return dirlabel_; }
    DriveListBox* Drive1() const { return drive1_; }
    QComboBox* Typebox() const { return typebox_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // The pattern of a file-type entry ("TIFF(*.tif)" gives "*.tif").
    static QString PatternOfType(int item, const QString& text);
    // Sets the folder of both lists (and the label); throws Error when it is missing.
    // The same folder is read again only when its contents changed.
    void SetFolder(const QString& path);
    // "Refreshes" the file list: reads the folder again only when its contents, the
    // folder or the pattern changed since the last reading (keeping the selection
    // otherwise).
    void RefreshListing();
    // Sets the file list's pattern (a new reading).
    void SetPattern(const QString& pattern);
    // How often the file list has read its folder.
    int Readings() const { return readings_; }
    // The chosen folder's path with the separator at its end.
    QString FolderWithSeparator() const;

    // The path chosen by the last OK, handed over once: "" after it was taken, and after
    // Cancel when nothing was chosen since.
    QString TakeChosenPath();

    void TypeChosen(int item);
    void Ok();
    void Cancel();

private:
    QLineEdit* filebox_ = nullptr;
    FileListBox* file1_ = nullptr;
    DirListBox* dir1_ = nullptr;
    QLabel* dirlabel_ = nullptr;
    DriveListBox* drive1_ = nullptr;
    QComboBox* typebox_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    void NoteReading();
    QString readPath_, readPattern_;
    QDateTime readTime_;
    int readings_ = 0;
    QString chosen_;
};
