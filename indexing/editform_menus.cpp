// The menu bar of the entry window.
#include "editform.h"
#include "indexing/chains.h"
#include "indexing/databaseform.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/menuentry.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {
// One menu line as plain data for AddEntry. The caption is decoded as UTF-8 and its "&" marks the
// access key; an empty key sequence, written {}, leaves the entry without a shortcut.
struct Entry {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
};

// Adds a menu entry whose shortcut works wherever the focus is inside the window.
QAction* AddEntry(QWidget* window, QMenu* menu, const Entry& e, std::function<void()> run) {
    return AddMenuEntry(menu, e.name, QString::fromUtf8(e.caption), e.shortcut, std::move(run),
                        window);
}
} // namespace

// Fills the menu bar from left to right. BuildFileMenu and BuildEditMenu return finished menus
// that still have to be added here; the bar creates the other menus itself. It is meant to run
// once per window, since each run would append another full set.
void Editform::BuildMenus() {
    menuBar_->addMenu(BuildFileMenu());
    menuBar_->addMenu(BuildEditMenu());

    // Search is an action directly on the bar, with no menu to hand to AddEntry, so its name and
    // connection are set by hand and its call goes through RunHandler here.
    QAction* search = menuBar_->addAction(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("mnuSearch"));
    connect(search, &QAction::triggered, this, [this] { RunHandler([this] { Search(); }); });

    QMenu* windows = menuBar_->addMenu(QStringLiteral("&Windows"));
    windows->setObjectName(QStringLiteral("mnuWindows"));
    // The list is rebuilt whenever the menu is about to open, so windows opened, closed or
    // retitled in the meantime need no tracking.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] { FillWindowsMenu(windows); });

    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddEntry(this, help, {"mnuOnlineHelp", "Online &Help", {}},
             [] { Dialogs().SendKey(Qt::Key_F1); });
    AddEntry(this, help, {"mnuTechInfo", "&TechInfo", {}}, [] { ShellOps().ShowTechInfo(); });
    AddEntry(this, help, {"mnuSupport", "Technical &Support", {}},
             [] { ShellOps().ShowSupport(); });
}

QMenu* Editform::BuildFileMenu() {
    // The bar is made the parent because adding an existing menu to a QMenuBar does not transfer
    // ownership; without a parent nothing would delete the menu.
    auto* m = new QMenu(QStringLiteral("&File"), menuBar_);
    m->setObjectName(QStringLiteral("mnuFile"));
    AddEntry(this, m, {"mnuUpdate", "&Update Record", QKeySequence(Qt::CTRL | Qt::Key_U)},
             [this] { Confirm(); });
    m->addSeparator();
    // The three combined updates are passed as plain functions that receive no window pointer,
    // unlike Update Record above, which calls a method of this window.
    AddEntry(this, m, {"mnuUpdateNext", "&Update + Next", QKeySequence(Qt::CTRL | Qt::Key_N)},
             UpdateNext);
    AddEntry(this, m,
             {"mnuUpdateCommit", "Update &AND Commit", QKeySequence(Qt::CTRL | Qt::Key_F12)},
             UpdateCommit);
    AddEntry(this, m,
             {"mnuUpdateCommitNext", "Update&+Commit+Next",
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)},
             UpdateCommitNext);
    m->addSeparator();
    AddEntry(this, m, {"mnuRestore", "&Restore Record", {}}, [this] { Restore(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuFirst", "&First Record", {}}, [this] { FirstRecord(); });
    AddEntry(this, m, {"mnuNext", "&Next Record", {}}, [this] { NextRecord(); });
    AddEntry(this, m, {"mnuPrior", "&Prior Record", {}}, [this] { PriorRecord(); });
    AddEntry(this, m, {"mnuLast", "&Last Record", {}}, [this] { LastRecord(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuDelete", "&Delete Record", {}}, [this] { Delete(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuDatabaseSelection", "Database &Selection", QKeySequence(Qt::Key_F9)},
             [] { Databaseform::ShowForm(); });
    QMenu* query = m->addMenu(QStringLiteral("&Query"));
    query->setObjectName(QStringLiteral("mnuQuery"));
    AddEntry(this, query, {"mnuQueryDefault", "&Query (Default)", QKeySequence(Qt::Key_F8)},
             [] { Query().ShowLitesearch(); });
    AddEntry(this, query, {"mnuQueryLite", "Query (&Lite)", {}}, [] { Query().ShowLitesearch(); });
    // Built with an empty handler and disabled at once, so it shows greyed and cannot be chosen.
    // It needs a real handler before it is enabled.
    AddEntry(this, query, {"mnuQueryAdvanced", "Query (&Advanced)", {}}, {})->setEnabled(false);
    m->addSeparator();
    AddEntry(this, m, {"mnuImaging", "&Imaging", QKeySequence(Qt::Key_F12)},
             [this] { ShowImage(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuExit", "E&xit", {}}, [] { ShellOps().EndProgram(); });
    return m;
}

QMenu* Editform::BuildEditMenu() {
    auto* m = new QMenu(QStringLiteral("&Edit"), menuBar_);
    m->setObjectName(QStringLiteral("mnuEdit"));
    AddEntry(this, m, {"mnuUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
             [this] { EditUndo(); });
    AddEntry(this, m, {"mnuCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
             [this] { EditCut(); });
    AddEntry(this, m, {"mnuCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
             [this] { EditCopy(); });
    AddEntry(this, m, {"mnuPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
             [this] { EditPaste(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuClearScreen", "Clear &Screen", {}}, [this] { Clear(); });
    AddEntry(this, m, {"mnuClone", "C&lone Record", {}}, [this] { Clone(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuHardReturn", "&Hard Return", {}}, [this] { HardReturn(); });
    AddEntry(this, m, {"mnuAscii", "&ASCII Characters", {}}, [this] { ShowAsciiList(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuAutoText", "AutoTe&xt", QKeySequence(Qt::Key_F2)},
             [this] { AutoText(); });
    AddEntry(this, m, {"mnuRepeat", "&Repeat ", QKeySequence(Qt::Key_F3)}, [this] { Repeat(); });
    AddEntry(this, m, {"mnuCreateTemplate", "Create Template", {}}, [this] { CreateTemplate(); });
    AddEntry(this, m, {"mnuPostTemplate", "Post Template", QKeySequence(Qt::CTRL | Qt::Key_F3)},
             [this] { PostTemplate(); });
    m->addSeparator();
    AddEntry(this, m, {"mnuIncrement", "&Increment ImageFile", QKeySequence(Qt::CTRL | Qt::Key_I)},
             IncrementImageFile);
    // The clipboard and undo entries follow the focused box as the menu opens; once it
    // closes their keys work again, and each does nothing where it has nothing to act on.
    connect(m, &QMenu::aboutToShow, this, [this] { UpdateEditMenu(); });
    connect(m, &QMenu::aboutToHide, this, [m] {
        // A disabled QAction ignores its shortcut too, so all four are enabled again. They are
        // looked up by name: these strings have to match the ones given to AddEntry above, and one
        // that is not found is skipped silently.
        for (const char* name : {"mnuUndo", "mnuCut", "mnuCopy", "mnuPaste"})
            if (QAction* a = m->findChild<QAction*>(QLatin1String(name))) a->setEnabled(true);
    });
    return m;
}

// Lists the MDI area's current windows, one checkable entry each, with the active one ticked.
// Clearing first keeps entries from piling up with each opening; with no area the menu stays
// empty.
void Editform::FillWindowsMenu(QMenu* menu) {
    menu->clear();
    QMdiArea* area = mdiArea();
    if (!area) return;
    for (QMdiSubWindow* w : area->subWindowList()) {
        QAction* a = menu->addAction(w->windowTitle());
        a->setCheckable(true);
        a->setChecked(w == area->activeSubWindow());
        // The guarded pointer turns null if the window is destroyed while the menu still lists it,
        // so a late click does nothing instead of reaching a deleted object.
        connect(a, &QAction::triggered, area, [area, w = QPointer<QMdiSubWindow>(w)] {
            if (w) area->setActiveSubWindow(w);
        });
    }
}

// Takes the text now in the Imagefile box, so a path typed but not yet saved is the one used. Does
// nothing when there is no such box.
void Editform::ShowImage() {
    if (QLineEdit* box = ImagefileBox()) Imaging().ShowRecordImage(box->text());
}
