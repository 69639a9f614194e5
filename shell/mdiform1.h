#pragma once
// The main window: a multiple-document frame with the toolbar Imagetoolbar on top, the
// client area in which child windows live, and the status line Picture1 at the bottom.
// It is the program's start-up object; closing it ends the program.
#include <QMainWindow>

class Imagetoolbar;
class PictureButton;
class QLabel;
class QMdiArea;
class QTimer;

class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    ~MDIForm1() override;

    // The client area: other windows add their child windows here.
    QMdiArea* MdiArea() const { return mdiArea_; }
    Imagetoolbar* Toolbar() const { return toolbar_; }
    // A toolbar button (0-16; 20-36 and 40-56 hold the pictures); other windows show and
    // hide buttons 4-13 with setVisible().
    PictureButton* Thebutton(int index) const;
    QLabel* helpbox() const;
    QTimer* Timer1() const;
    QWidget* Picture1() const { return picture1_; }
    QLabel* Diskdrivebox() const { return diskdrivebox_; }
    QLabel* Diskdrivealert() const { return diskdrivealert_; }

    // Shows the substitute drive and its notice in the status line, or clears both for "".
    void ShowDriveSubstitution(const QString& drive);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildStatusLine();

    Imagetoolbar* toolbar_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    QWidget* picture1_ = nullptr;
    QLabel* diskdrivebox_ = nullptr;
    QLabel* diskdrivealert_ = nullptr;
    QList<QAction*> shortcutActions_; // menu entries with a function key
};

// The main window (AppState::MainWindow) and its client area; nullptr before start-up.
MDIForm1* MainForm();
QMdiArea* MainMdiArea();
// The Tag of the main window's active child window ("Edit", "SQL2", an image window's
// slot number), read from the child or the sub-window holding it; "" when there is none.
QString ActiveChildTag();
// The text the status line shows while a drive substitution is in force.
inline constexpr const char* DriveSubstitutionNotice = "Disk Drive Substitution in effect";
// Ends the program at once: no questions, nothing saved.
void EndProgram();
