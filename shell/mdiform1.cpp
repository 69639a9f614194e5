/*
 * Builds the main window and gives the rest of the program its way to it. The constructor stacks
 * toolbar, client area and status line in one frame, fills the menus, and then registers the
 * window in AppState, where MainForm, MainMdiArea and ActiveChildTag look it up on each call. Menu
 * entries hand their work to the port objects. Activation of a child window decides whether the
 * frame's own menu keys are live, and closing the window ends the event loop.
 */
#include "mdiform1.h"

#include "widgets/classicfont.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/menuentry.h"
#include "shell/picturebutton.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {
// The status line's drive label (twips).
constexpr double DiskdriveboxLeft = 7980, DiskdriveboxWidth = 255;

const char* const NoDatabaseMessage =
    "No default database has been selected.  Please select a databse from the File menu or "
    "create a new database.  Please review the online help or the tutorial.";

// A menu entry of the frame; one with a function key is also in withKeys, which steps
// aside while a child window with menus of its own is active.
QAction* addEntry(QList<QAction*>& withKeys, QMenu* menu, const char* name, const QString& caption,
                  std::function<void()> run, QKeySequence shortcut = QKeySequence()) {
    QAction* a = AddMenuEntry(menu, name, caption, shortcut, std::move(run));
    if (!shortcut.isEmpty()) {
        // The action's own shortcut is emptied while a child with menus is active, so the key is
        // kept in a property from which it can be restored.
        a->setProperty("Shortcut", shortcut);
        withKeys.append(a);
    }
    return a;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    return m;
}
} // namespace

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDIForm1"));
    setProperty("Tag", QStringLiteral("Master"));
    setWindowTitle(QStringLiteral("Filomat "));

    auto* frame = new QWidget(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new Imagetoolbar(frame);
    mdiArea_ = new QMdiArea(frame);
    mdiArea_->setObjectName(QStringLiteral("MdiArea"));
    mdiArea_->setBackground(palette().brush(QPalette::Dark));
    layout->addWidget(toolbar_);
    // The stretch factor gives the client area all the spare height; the toolbar and the status
    // line have fixed heights.
    layout->addWidget(mdiArea_, 1);
    // There is no central widget yet, so the status line is first made a child of the window;
    // adding it to the layout moves it into frame.
    buildStatusLine();
    layout->addWidget(picture1_);
    setCentralWidget(frame);
    buildMenus();
    // A child window with menus of its own brings its own keys (the entry window's F12,
    // say); while it is active the frame's menu keys step aside, so no key is ambiguous.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // The area also sends a null sub-window when no child is active; that counts as no child
        // menus, and the frame gets its keys back.
        const bool childMenus = sub && sub->widget() && sub->widget()->findChild<QMenuBar*>();
        for (QAction* a : std::as_const(shortcutActions_))
            a->setShortcut(childMenus ? QKeySequence()
                                      : a->property("Shortcut").value<QKeySequence>());
    });

    setWindowState(Qt::WindowMaximized);
    App().MainWindow = this;
}

MDIForm1::~MDIForm1() {
    // The area is deleted by the base class destructor, after shortcutActions_ is gone, so a late
    // activation signal would make the lambda walk a destroyed list.
    mdiArea_->disconnect(this); // the area reports its closing children while it goes
    // Only this window's own registration is cleared; another window registered since then stays.
    if (App().MainWindow == this) App().MainWindow = nullptr;
}

// The lambdas ask for their port when an entry is triggered, not while the menus are built.
// Entries given no key stay out of shortcutActions_.
void MDIForm1::buildMenus() {
    QMenuBar* bar = menuBar();
    QList<QAction*>& keys = shortcutActions_;
    QMenu* file = addMenu(bar, "mnu", QStringLiteral("&File"));
    addEntry(
        keys, file, "mnuDBSelection", QStringLiteral("&Database Selection"),
        [] { Indexing().ShowDatabaseform(); }, QKeySequence(Qt::Key_F9));
    addEntry(
        keys, file, "mnuEdit", QStringLiteral("Data &Edit and Indexing"),
        [] { Indexing().ShowEditform(); }, QKeySequence(Qt::Key_F11));
    addEntry(
        keys, file, "mnuQuery2", QStringLiteral("&Query "), [] { Query().ShowLitesearch(); },
        QKeySequence(Qt::Key_F8));
    addEntry(
        keys, file, "mnuImaging", QStringLiteral("&Imaging "), [] { Imaging().ShowImaging(); },
        QKeySequence(Qt::Key_F12));
    addEntry(
        keys, file, "mnuScan", QStringLiteral("Scan"), [] { Imaging().ShowScanform(); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    file->addSeparator();
    addEntry(keys, file, "mnuExit", QStringLiteral("E&xit"), [] { ShellOps().EndProgram(); });

    QMenu* setup = addMenu(bar, "mnuSetup", QStringLiteral("Set&up"));
    addEntry(keys, setup, "mnuSetuppref", QStringLiteral("Set&up, Preferences"),
             [] { ShellOps().ShowSetupForm(); });

    QMenu* help = addMenu(bar, "mnuHelp", QStringLiteral("&Help"));
    addEntry(keys, help, "mnuonlineHelp", QStringLiteral("Online &Help"),
             [] { ShellOps().ShowHelp(); });
    addEntry(keys, help, "mnuTechInfo", QStringLiteral("&TechInfo"),
             [] { ShellOps().ShowTechInfo(); });
    addEntry(keys, help, "mnuSupport", QStringLiteral("Technical &Support"),
             [] { ShellOps().ShowSupport(); });
}

void MDIForm1::buildStatusLine() {
    picture1_ = new QWidget(centralWidget() ? centralWidget() : this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setAutoFillBackground(true);
    QPalette pal = picture1_->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    picture1_->setPalette(pal);
    picture1_->setFixedHeight(Twips::ToPixels(270));
    picture1_->setFont(ClassicFont());

    auto label = [this](const char* name, double left, double width) {
        auto* l = new QLabel(picture1_);
        l->setObjectName(QLatin1String(name));
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setGeometry(Twips::Rect(left, 0, width, 270));
        return l;
    };
    diskdrivebox_ = label("Diskdrivebox", DiskdriveboxLeft, DiskdriveboxWidth);
    diskdrivealert_ = label("Diskdrivealert", 8280, 2535);
}

// Null for an index outside the array or in one of its gaps, such as 17, so callers must check
// before using it.
PictureButton* MDIForm1::Thebutton(int index) const {
    return toolbar_->Thebutton(index);
}
QLabel* MDIForm1::helpbox() const {
    return toolbar_->helpbox();
}
QTimer* MDIForm1::Timer1() const {
    return toolbar_->Timer1();
}

void MDIForm1::ShowDriveSubstitution(const QString& drive) {
    diskdrivebox_->setText(drive);
    // The box was made for a drive letter; a longer mount point widens it to the left,
    // its right edge staying before the notice.
    QRect box = Twips::Rect(DiskdriveboxLeft, 0, DiskdriveboxWidth, 270);
    const int needed = diskdrivebox_->fontMetrics().horizontalAdvance(drive) + 2;
    // The box is computed afresh from the constants on each call, so an earlier widening does not
    // linger. If it covers pixels 532 to 548 and 60 are needed, its left edge moves to 548 + 1 -
    // 60 = 489; a still longer text stops at the window's left edge.
    if (needed > box.width()) box.setLeft(qMax(0, box.right() + 1 - needed));
    diskdrivebox_->setGeometry(box);
    diskdrivealert_->setText(drive.isEmpty() ? QString() : QLatin1String(DriveSubstitutionNotice));
}

bool MDIForm1::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && App().NoDatabaseWarning == 1) {
        // Cleared before the message opens: closing the message activates this window again, and a
        // flag still set would bring up the same message once more.
        App().NoDatabaseWarning = 0;
        Dialogs().MsgBox(QLatin1String(NoDatabaseMessage), MsgButtons::OK, MsgIcon::Exclamation);
    }
    return handled;
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    event->accept();
    IgnoreErrors(EndProgram);
}

// Null too when the registered main window is of another class, the case MainMdiArea goes on to
// handle.
MDIForm1* MainForm() {
    return qobject_cast<MDIForm1*>(App().MainWindow);
}

QMdiArea* MainMdiArea() {
    if (MDIForm1* f = MainForm()) return f->MdiArea();
    // A plain main window whose central widget is the area (benchmarks build one).
    auto* main = qobject_cast<QMainWindow*>(App().MainWindow);
    return main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
}

QString ActiveChildTag() {
    QMdiArea* area = MainMdiArea();
    // currentSubWindow() still gives the last active child while another window, such as a dialog,
    // is in front; activeSubWindow() would then give none.
    QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    if (!sub) return QString();
    QVariant tag = sub->property("Tag");
    // The sub-window's own Tag wins, even an empty one; the widget inside is asked only if the
    // property was never set.
    if (!tag.isValid() && sub->widget()) tag = sub->widget()->property("Tag");
    return tag.toString();
}

void EndProgram() {
    // exit() tells the event loop to return with code 0, so statements after a call to EndProgram
    // still run.
    QCoreApplication::exit(0);
}
