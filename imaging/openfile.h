#pragma once
// The Open dialog: a file list by type, folder and drive. It is hidden, never
// closed, after use: its folder, pattern and selected file are the browsing position.
#include <QDialog>

class OpenFileList;
class OpenDirList;
class OpenDriveList;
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
    OpenFileList* File1() const { return file1_; }
    OpenDirList* Dir1() const { return dir1_; }
    QLabel* Dirlabel() const { return dirlabel_; }
    OpenDriveList* Drive1() const { return drive1_; }
    QComboBox* Typebox() const { return typebox_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // The pattern of a file-type entry ("TIFF(*.tif)" gives "*.tif").
    static QString PatternOfType(int item, const QString& text);
    // Sets the folder of both lists (and the label); throws Error when it is missing.
    void SetFolder(const QString& path);
    // The chosen folder's path with the separator at its end.
    QString FolderWithSeparator() const;

    void TypeChosen(int item);
    void Ok();
    void Cancel();

private:
    QLineEdit* filebox_ = nullptr;
    OpenFileList* file1_ = nullptr;
    OpenDirList* dir1_ = nullptr;
    QLabel* dirlabel_ = nullptr;
    OpenDriveList* drive1_ = nullptr;
    QComboBox* typebox_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
