#pragma once
// The "Save As" dialog: writes the current image window's image to a file of the
// user's choosing, in the format its extension names, as a new file or as a page
// appended to a TIFF or DCX file. Loaded on first use and only hidden afterwards, so
// its type, name and folder stay for the next use.
#include <QDialog>

class DirListBox;
class DriveListBox;
class FileListBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Saveasform : public QDialog {
    Q_OBJECT
public:
    // Loads the dialog when needed and shows it.
    static Saveasform* ShowWindow();
    ~Saveasform() override;

    QComboBox* Typelist() const { return typelist_; }
    QLineEdit* Filenamebox() const { return filenamebox_; }
    FileListBox* File1() const { return file1_; }
    QLabel* Label3() const { return label3_; }
    DirListBox* Dir1() const { return dir1_; }
    DriveListBox* Drive1() const { return drive1_; }
    QPushButton* Thebutton(int i) const { return buttons_[i]; }

    // Choosing a type in the list.
    void TypeChosen(int item);
    // "OK" (append false) or "&Append" (append true).
    void Save(bool append);

private:
    explicit Saveasform(QWidget* parent = nullptr);
    void DirectoryChanged();

    QComboBox* typelist_ = nullptr;
    QLineEdit* filenamebox_ = nullptr;
    FileListBox* file1_ = nullptr;
    QLabel* label3_ = nullptr;
    DirListBox* dir1_ = nullptr;
    DriveListBox* drive1_ = nullptr;
    QPushButton* buttons_[3] = {nullptr, nullptr, nullptr};
};
