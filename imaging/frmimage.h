#pragma once
// The image window: a child window of the main window showing one image through
// ImageMan1, with the magnifier ImageMan2 inside it, the hidden page list used by
// Select Page, the printer set-up dialog CD1 and the window's menus. Its Tag is its
// slot number in the image-window registry. The window object outlives the window:
// closing hides it, and the registry opens it again on the same object.
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>

class ImageMan;
class QAction;
class QListWidget;
class QMenu;
class QMenuBar;
class QPrinter;
class QPrintDialog;
class QPageSetupDialog;

class frmImage : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmImage(QWidget* parent = nullptr);
    ~frmImage() override;

    ImageMan* ImageMan1() const { return imageMan1_; }
    ImageMan* ImageMan2() const { return imageMan2_; }
    QListWidget* Pagelist() const { return pagelist_; }
    QMenuBar* MenuBar() const { return menuBar_; }

    // CD1, the printer set-up: made on first use.
    QPrinter* Printer();
    QPrintDialog* CD1();
    QPageSetupDialog* PageSetupDialog();
    QString CD1InitDir; // the folder the dialog starts in (the database's folder)

    // The window's slot number as text ("1" as designed).
    QString Tag() const { return tag_; }
    void SetTag(const QString& tag);
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // The point within the magnifier at which a drag began, 0 when none is under way.
    int16_t DragOffsetX = 0;
    int16_t DragOffsetY = 0;

    // True from Open until the window closes.
    bool IsOpen() const { return open_; }
    // Opens the window (the load steps) when it is closed, shows it and makes it the
    // active child of the main window; an open window is only brought forward.
    void Open();

    // A menu entry by its name ("mnuZoom", "mnuCopy", ...), nullptr when none.
    QAction* MenuEntry(const QString& name) const;
    QMenu* MenuNamed(const QString& name) const;
    // The magnification entries of the View menu, entry 0 first.
    const QList<QAction*>& MagnificationEntries() const { return magEntries_; }

    // The enabled and checked states, computed each time a menu opens.
    void FileMenuOpening();
    void EditMenuOpening();
    void ViewMenuOpening();
    void WindowMenuOpening();

    // Builds the View menu's magnification entries from MagnificationList.
    void BuildMagnificationEntries();
    // Check marks of the magnification entries: only entry `checked` (-1: none).
    void CheckMagnificationEntry(int checked);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Activate();
    void Unload();
    void ResetContents();
    void ConnectImageEvents();
    void BuildMenus(); // frmimage_menus.cpp
    QAction* AddEntry(QMenu* menu, const char* name, const QString& caption,
                      const QKeySequence& shortcut, void (*handler)(frmImage*));

    QString tag_ = QStringLiteral("1");
    bool open_ = false;
    ImageMan* imageMan1_ = nullptr;
    ImageMan* imageMan2_ = nullptr;
    QListWidget* pagelist_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* magSeparator_ = nullptr;
    QList<QAction*> magEntries_;
    QList<QAction*> windowListEntries_;
    QPrinter* printer_ = nullptr;
    QPointer<QPrintDialog> cd1_;
    QPointer<QPageSetupDialog> pageSetup_;
    bool magnifierDragging_ = false;
};
