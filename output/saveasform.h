#pragma once
// The "Save As" dialog: writes the current image window's image to a file of the
// user's choosing, in the format its extension names, as a new file or as a page
// appended to a TIFF, DCX or PDF file; a PDF may carry the page's text, recognised by the
// OCR workers while the dialog shows the progress and may cancel. Loaded on first use and
// only hidden afterwards, so its type, name, folder and options stay for the next use.
#include <QDialog>

class DirListBox;
class DriveListBox;
class QCheckBox;
class SearchablePdf;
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
    // Shown for a PDF name: the page's text recognised into the file, in these languages.
    QCheckBox* Searchable() const { return searchable_; }
    QLineEdit* Languagebox() const { return languagebox_; }
    // What a searchable save is doing ("Recognising page 1 of 1...").
    QLabel* Progress() const { return progress_; }

    // Choosing a type in the list.
    void TypeChosen(int item);
    // "OK" (append false) or "&Append" (append true).
    void Save(bool append);
    // "Cancel": ends a recognition under way (nothing is written), else hides the dialog.
    void CancelClicked();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    explicit Saveasform(QWidget* parent = nullptr);
    void DirectoryChanged();
    void NameChanged(const QString& name);
    // The searchable save; false when it failed or was cancelled (the dialog stays).
    bool SaveSearchable(const QString& target, bool append);

    QComboBox* typelist_ = nullptr;
    QLineEdit* filenamebox_ = nullptr;
    FileListBox* file1_ = nullptr;
    QLabel* label3_ = nullptr;
    DirListBox* dir1_ = nullptr;
    DriveListBox* drive1_ = nullptr;
    QPushButton* buttons_[3] = {nullptr, nullptr, nullptr};
    QCheckBox* searchable_ = nullptr;
    QLabel* label6_ = nullptr;
    QLineEdit* languagebox_ = nullptr;
    QLabel* progress_ = nullptr;
    SearchablePdf* running_ = nullptr; // while a searchable save reads the text
};
