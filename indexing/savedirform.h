#pragma once
// The "Document Directory" window: chooses the document directory and the graphics
// format that committed images are filed into, for the entry window's filing panel
// and the settings file. A child window of the main frame, placed just left of the
// entry window.
#include <QWidget>

class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class DirListBox;
class DriveListBox;

class Savedirform : public QWidget {
    Q_OBJECT
public:
    // Loads the window when needed, shows it and brings it to the front.
    static Savedirform* ShowWindow();
    ~Savedirform() override;

    QComboBox* Formatlist() const { return formatlist_; }
    QLabel* Directorybox() const { return directorybox_; }
    DirListBox* Dir1() const { return dir1_; }
    DriveListBox* Drive1() const { return drive1_; }
    QPushButton* OKbutton() const { return okbutton_; }
    QPushButton* Closebutton() const { return closebutton_; }

    // The window became the active one: DestDirectory follows the entry window's label.
    void Activated();
    // The directory list moved to path: Directorybox shows it, nothing else changes yet.
    void DirectoryChanged(const QString& path);
    // "&OK": DestDirectory becomes the chosen directory; stores the choice in the entry
    // window's panel and the settings file.
    void Ok();
    // "&Close": closes the window, storing nothing.
    void CloseWindow();

protected:
    bool event(QEvent* e) override;

private:
    explicit Savedirform(QWidget* parent = nullptr);
    void Load();
    void StartLists();
    QWidget* Frame() const; // the sub-window in the main frame, or this window

    QComboBox* formatlist_ = nullptr;
    DirListBox* dir1_ = nullptr;
    DriveListBox* drive1_ = nullptr;
    QLabel* directorybox_ = nullptr;
    QPushButton* okbutton_ = nullptr;
    QPushButton* closebutton_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
};
