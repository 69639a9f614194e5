#pragma once
// The database selection window: drive, directory and database file lists, a box for an
// archive on a server (with the recent ones), and the tables of the chosen archive. The choice lives in AppState (DatabaseName, TableName);
// OK stores it in the settings file.
#include <QMainWindow>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class DriveListBox;
class DirListBox;
class FileListBox;

class Databaseform : public QMainWindow {
    Q_OBJECT
public:
    explicit Databaseform(QWidget* parent = nullptr);
    ~Databaseform() override;

    // Loads the window (once) and brings it to the front.
    static Databaseform* ShowForm();

    DriveListBox* Drivelist() const { return drivelist_; }
    DirListBox* Dirlist() const { return dirlist_; }
    FileListBox* Filelist() const { return filelist_; }
    QListWidget* Tablelist() const { return tablelist_; }
    QPushButton* OKButton() const { return okButton_; }
    QLabel* Commentbox() const { return commentbox_; }
    QLabel* Thelabel(int i) const { return thelabel_[i]; }
    // An archive on a server: its connection URI typed, or one of the recent ones.
    QComboBox* Serverbox() const { return serverbox_; }

    // Event handlers, public so that other windows and tests can drive them.
    void Activate(); // re-selects the stored choice
    void DriveChange();
    void DirChange();
    void DirClick();
    void FileClick();
    void TableClick();
    void ServerChoose(); // opens the archive the server box names and lists its tables
    void OKButtonClick();
    void ImagingMenu(); // ensures an image window

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void BuildMenus();
    void SetChoiceFromLists();
    void ListTables();

    DriveListBox* drivelist_ = nullptr;
    DirListBox* dirlist_ = nullptr;
    FileListBox* filelist_ = nullptr;
    QListWidget* tablelist_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QLabel* commentbox_ = nullptr;
    QLabel* thelabel_[4] = {};
    QLabel* serverlabel_ = nullptr;
    QComboBox* serverbox_ = nullptr;
    bool serverChosen_ = false; // the choice is the server box's, not the file lists'
    bool overModal_ = false; // deactivated by a modal box
};
