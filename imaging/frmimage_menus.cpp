// The image window's menus: captions, access keys and shortcuts, the handlers they
// call, and the enabled and checked states computed each time a menu opens.
#include "frmimage.h"

#include "imaging/browsing.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/scanform.h"
#include "imaging/viewing.h"
#include "imaging/windowcommands.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/menuentry.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/outputport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {
// The query window's stepping commands, in a fresh window first when so set.
void StepQueryImage(void (QueryPort::*step)()) {
    // The step is a pointer to a QueryPort member, so next and prior share this one check. The
    // window has to be made before the step runs; with a setting other than 1 no window is made
    // here.
    if (App().NewFrameMethod == 1) NewImageWindow();
    (Query().*step)();
}

// A menu whose entry in the bar or in its parent menu has the menu's name too.
template <class Bar>
QMenu* AddMenu(QWidget* parent, Bar* bar, const QString& name, const QString& title) {
    // Bar is a template parameter because a QMenuBar and a parent QMenu both take addMenu. The
    // window, not the bar, is the menu's parent.
    auto* m = new QMenu(title, parent);
    m->setObjectName(name);
    // With the name on the entry too, MenuEntry finds it: ViewMenuOpening greys out the whole
    // Rotate submenu through "mnuRotate".
    m->menuAction()->setObjectName(name);
    bar->addMenu(m);
    return m;
}
} // namespace

// Handlers are plain function pointers, so the lambdas in BuildMenus can capture nothing and get
// the window as their argument. A null handler leaves run empty, for an entry that does nothing.
QAction* frmImage::AddEntry(QMenu* menu, const char* name, const QString& caption,
                            const QKeySequence& shortcut, void (*handler)(frmImage*)) {
    std::function<void()> run;
    if (handler) run = [this, handler] { handler(this); };
    // Each image window has the same shortcuts: they act in the window that has the focus.
    return AddMenuEntry(menu, name, caption, shortcut, std::move(run), this);
}

// Runs once, from the constructor, after menuBar_ is made. Entries appear in the order they are
// added. The names are a contract: the opening methods look entries up by name and use the result
// without a null test, so a name changed here must be changed there too.
void frmImage::BuildMenus() {
    using K = QKeySequence;
    QWidget* parent = this;

    QMenu* file = AddMenu(parent, menuBar_, QStringLiteral("mnuFile"), QStringLiteral("&File"));
    // aboutToShow comes just before the menu appears, so the states are brought up to date at that
    // moment. A shortcut does not send it and works with the states last set.
    connect(file, &QMenu::aboutToShow, this, &frmImage::FileMenuOpening);
    // Where the lambda leaves its argument unnamed, the command does not depend on this window;
    // where it is named w, the command is given this window.
    AddEntry(file, "mnuOpen", "&Open Image File", K(Qt::CTRL | Qt::Key_O),
             [](frmImage*) { OpenImageFile(); });
    AddEntry(file, "mnuNewWindow", "&New Image Window", K(Qt::CTRL | Qt::Key_Insert),
             [](frmImage*) { NewImageWindowAndOpen(); });
    AddEntry(file, "mnuNextFile", "Open - Next Image File ", K(Qt::Key_F5),
             [](frmImage*) { OpenNextFile(); });
    AddEntry(file, "mnuPriorFile", "Open - Prior Image File", K(Qt::Key_F4),
             [](frmImage*) { OpenPriorSerialFile(); });
    AddEntry(file, "mnuNextQuery", "Open - Next Image (Query) ", K(Qt::SHIFT | Qt::Key_F5),
             [](frmImage*) { StepQueryImage(&QueryPort::OpenNextQueryImage); });
    AddEntry(file, "mnuPriorQuery", "Open - Prior Image (Query)", K(Qt::SHIFT | Qt::Key_F4),
             [](frmImage*) { StepQueryImage(&QueryPort::OpenPriorQueryImage); });
    AddEntry(file, "mnuScan", "Scan", K(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
             [](frmImage*) { ShowScanform(); });
    file->addSeparator();
    AddEntry(file, "mnuClose", "&Close Image", K(Qt::Key_Delete),
             [](frmImage* w) { CloseImage(w); });
    AddEntry(file, "mnuSaveAs", "&Save Image As", K(Qt::CTRL | Qt::Key_S),
             [](frmImage*) { Output().ShowSaveas(); });
    AddEntry(file, "mnuPrint", "&Print Image", K(Qt::CTRL | Qt::Key_P),
             [](frmImage*) { Output().ShowfrmPrint(); });
    AddEntry(file, "mnuRenumber", "Renumber/Delete Pages", K(),
             [](frmImage*) { Output().ShowArrangePages(); });
    AddEntry(file, "mnuDiskDrive", "&Disk Drive Substitution", K(),
             [](frmImage*) { ShowDiskform(); });
    file->addSeparator();
    AddEntry(file, "mnuDatabase", "D&atabase Selection", K(Qt::Key_F9),
             [](frmImage*) { Indexing().ShowDatabaseform(); });
    // Query is a submenu, so the File menu takes the place of the bar here. It appears between
    // Database Selection and Data Edit because of where this call stands.
    QMenu* query = AddMenu(parent, file, QStringLiteral("mnuQuery"), QStringLiteral("&Query"));
    AddEntry(query, "mnuQueryDefault", "&Query (Default)", K(Qt::Key_F8),
             [](frmImage*) { Query().ShowLitesearch(); });
    // Opens the same window as the default entry above; only that one has the F8 key.
    AddEntry(query, "mnuQueryLite", "Query (&Lite)", K(),
             [](frmImage*) { Query().ShowLitesearch(); });
    // There is no advanced query window; the entry stays to show where it would be.
    AddEntry(query, "mnuQueryAdvanced", "Query (&Advanced)", K(), nullptr)->setEnabled(false);
    AddEntry(file, "mnuEditform", "Data &Edit and Indexing ", K(Qt::Key_F11),
             [](frmImage*) { Indexing().ShowEditform(); });
    file->addSeparator();
    AddEntry(file, "mnuExit", "E&xit", K(), [](frmImage*) { ShellOps().EndProgram(); });

    QMenu* edit = AddMenu(parent, menuBar_, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    connect(edit, &QMenu::aboutToShow, this, &frmImage::EditMenuOpening);
    AddEntry(edit, "mnuCopy", "&Copy", K(Qt::CTRL | Qt::Key_C), [](frmImage* w) { CopyImage(w); });
    AddEntry(edit, "mnuPaste", "&Paste", K(Qt::CTRL | Qt::Key_V),
             [](frmImage* w) { PasteImage(w); });
    // Qt neither shows an invisible action nor lets the user trigger it, so hiding Blankout also
    // takes Ctrl+B out of use.
    AddEntry(edit, "mnuBlankout", "&Blankout", K(Qt::CTRL | Qt::Key_B), [](frmImage* w) {
        BlankoutImage(w);
    })->setVisible(false);

    // Kept as a member because BuildMagnificationEntries adds to this menu later, each time the
    // window is loaded.
    viewMenu_ = AddMenu(parent, menuBar_, QStringLiteral("mnuView"), QStringLiteral("&View"));
    QMenu* view = viewMenu_;
    connect(view, &QMenu::aboutToShow, this, &frmImage::ViewMenuOpening);
    // Added first, so the magnification entries, which are inserted before it, come out at the top
    // of the menu. Until Load has run there are none.
    magSeparator_ = view->addSeparator();
    AddEntry(view, "mnuCustomize", "&Customize", K(), [](frmImage* w) {
        CustomizeMagnification(w);
    })->setCheckable(true);
    // Qt flips the mark of a checkable entry when it is chosen. For Fit and Zoom this does not
    // last: ViewMenuOpening sets the mark again from the actual state.
    AddEntry(view, "mnuFit", "&Fit in Window", K(Qt::CTRL | Qt::Key_F), [](frmImage* w) {
        FitInWindow(w);
    })->setCheckable(true);
    AddEntry(view, "mnuZoom", "&Zoom", K(Qt::CTRL | Qt::Key_Z), [](frmImage* w) {
        ZoomSwitch(w);
    })->setCheckable(true);
    AddEntry(view, "mnuAutoZoom", "A&utoZoom", K(Qt::Key_F6), [](frmImage* w) { AutoZoom(w); });
    AddEntry(view, "mnuInvert", "&Invert", K(), [](frmImage* w) { InvertImage(w); });
    QMenu* rotate = AddMenu(parent, view, QStringLiteral("mnuRotate"), QStringLiteral("&Rotate"));
    AddEntry(rotate, "mnuRotate90", "&90 Degrees", K(), [](frmImage* w) { RotateImage(w, 90); });
    AddEntry(rotate, "mnuRotate180", "&180 Degrees", K(Qt::CTRL | Qt::Key_R),
             [](frmImage* w) { RotateImage(w, 180); });
    AddEntry(rotate, "mnuRotate270", "&270 Degrees", K(), [](frmImage* w) { RotateImage(w, 270); });
    // The entry has to exist although it is hidden, since ViewMenuOpening sets its check mark.
    QAction* stretch = AddEntry(view, "mnuStretch", "&Stretch to Window", K(),
                                [](frmImage* w) { StretchToWindow(w); });
    stretch->setCheckable(true);
    stretch->setVisible(false);
    view->addSeparator();
    AddEntry(view, "mnuNextPage", "&Next Page", K(Qt::CTRL | Qt::Key_N),
             [](frmImage* w) { NextPage(w); });
    AddEntry(view, "mnuPreviousPage", "&Previous Page", K(), [](frmImage* w) { PreviousPage(w); });
    AddEntry(view, "mnuFirstPage", "&First Page", K(), [](frmImage* w) { FirstPage(w); });
    AddEntry(view, "mnuLastPage", "&Last Page", K(), [](frmImage* w) { LastPage(w); });
    AddEntry(view, "mnuSelectPage", "Select &Page", K(), [](frmImage* w) { SelectPage(w); });
    // A new window has no image, so the page commands start disabled; ViewMenuOpening enables them
    // for an image with two or more pages. The lookup works only because the entries were added
    // above.
    for (const char* n :
         {"mnuNextPage", "mnuPreviousPage", "mnuFirstPage", "mnuLastPage", "mnuSelectPage"})
        MenuEntry(QString::fromLatin1(n))->setEnabled(false);
    view->addSeparator();
    AddEntry(view, "mnuWindowSize", "Set Window Si&ze", K(Qt::Key_F7),
             [](frmImage* w) { SetWindowSize(w); });

    QMenu* setup = AddMenu(parent, menuBar_, QStringLiteral("mnuSetup"), QStringLiteral("Set&up"));
    AddEntry(setup, "mnuPreferences", "Set&up, Preferences", K(),
             [](frmImage*) { ShellOps().ShowSetupForm(); });

    QMenu* window =
        AddMenu(parent, menuBar_, QStringLiteral("mnuWindow"), QStringLiteral("&Window"));
    connect(window, &QMenu::aboutToShow, this, &frmImage::WindowMenuOpening);
    AddEntry(window, "mnuCascade", "&Cascade", K(), [](frmImage*) { CascadeWindows(); });
    AddEntry(window, "mnuTile", "&Tile", K(), [](frmImage*) { TileWindows(); });
    AddEntry(window, "mnuArrange", "&Arrange Icons", K(), [](frmImage*) { ArrangeIcons(); });
    AddEntry(window, "mnuClearScreen", "&Clear Screen", K(), [](frmImage*) { ClearScreen(); });
    // Has to stay the last item of this menu: WindowMenuOpening appends the list of windows at the
    // end, which puts it below this line.
    window->addSeparator()->setObjectName(QStringLiteral("mnuWindowListStart"));

    QMenu* help = AddMenu(parent, menuBar_, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    // Sends F1 instead of opening help itself, so the entry and the key take the same path.
    AddEntry(help, "mnuOnlineHelp", "Online &Help ", K(),
             [](frmImage*) { Dialogs().SendKey(Qt::Key_F1); });
    // The entries' shortcuts work before the menu is first opened: "nosave" holds from the
    // start.
    if (App().OptionsText.contains(QLatin1String("nosave"))) FileMenuOpening();
}

// "nosave" overrides everything else and disables both entries. BuildMenus also calls this
// directly, so both must have been added by then.
void frmImage::FileMenuOpening() {
    QAction* save = MenuEntry(QStringLiteral("mnuSaveAs"));
    QAction* renumber = MenuEntry(QStringLiteral("mnuRenumber"));
    if (App().OptionsText.contains(QLatin1String("nosave"))) {
        save->setEnabled(false);
        renumber->setEnabled(false);
        return;
    }
    save->setEnabled(true);
    // Disabled first, so that no current image, or an error while counting, leaves it off. One
    // page keeps it off, two enable it.
    renumber->setEnabled(false);
    IgnoreErrors([&] {
        if (ImageMan* im = CurrentImageComponent()) renumber->setEnabled(im->PageCount() >= 2);
    });
}

// A drawn image cannot be copied from here. Without a current image, or after an error, the entry
// keeps the state it had.
void frmImage::EditMenuOpening() {
    IgnoreErrors([this] {
        if (ImageMan* im = CurrentImageComponent())
            MenuEntry(QStringLiteral("mnuCopy"))->setEnabled(im->Kind() != ImageKind::Drawn);
    });
}

// Works in two parts: the marks of Fit and Stretch are cleared before the image is asked, so they
// are off when there is none. Zoom, Rotate, Invert and the page entries are set only once an image
// is found, and otherwise keep their last state.
void frmImage::ViewMenuOpening() {
    QAction* fit = MenuEntry(QStringLiteral("mnuFit"));
    QAction* stretch = MenuEntry(QStringLiteral("mnuStretch"));
    QAction* zoom = MenuEntry(QStringLiteral("mnuZoom"));
    fit->setChecked(false);
    stretch->setChecked(false);
    IgnoreErrors([&] {
        ImageMan* im = CurrentImageComponent();
        if (!im) return;
        const bool drawn = im->Kind() == ImageKind::Drawn;
        zoom->setEnabled(!drawn);
        fit->setChecked(im->FitKind() == ImageMan::Fit::Proportional);
        stretch->setChecked(im->FitKind() == ImageMan::Fit::Stretch);
        MenuEntry(QStringLiteral("mnuRotate"))->setEnabled(!drawn);
        MenuEntry(QStringLiteral("mnuInvert"))->setEnabled(!drawn);
        const int count = im->PageCount();
        const char* pages[] = {"mnuFirstPage", "mnuPreviousPage", "mnuLastPage", "mnuNextPage",
                               "mnuSelectPage"};
        // Covers a count of 0 as well as 1: there is no other page to go to.
        if (count < 2) {
            for (const char* n : pages)
                MenuEntry(QString::fromLatin1(n))->setEnabled(false);
        } else {
            // Pages count from 0. With 3 pages, page 0 turns off First and Previous, page 2 turns
            // off Last and Next because 2 + 1 equals 3, and page 1 leaves all four on.
            const int page = im->Page();
            MenuEntry(QStringLiteral("mnuFirstPage"))->setEnabled(page != 0);
            MenuEntry(QStringLiteral("mnuPreviousPage"))->setEnabled(page != 0);
            MenuEntry(QStringLiteral("mnuLastPage"))->setEnabled(page + 1 != count);
            MenuEntry(QStringLiteral("mnuNextPage"))->setEnabled(page + 1 != count);
            MenuEntry(QStringLiteral("mnuSelectPage"))->setEnabled(true);
        }
    });
    // Outside the guarded block, so it is set even when there is no image or an error occurred. It
    // asks this window's own magnifier, while the other states come from the current image.
    zoom->setChecked(imageMan2_->isVisible());
}

// Builds the window list anew at each opening, so titles, closed windows and the active mark are
// current without any tracking in between.
void frmImage::WindowMenuOpening() {
    QMenu* window = MenuNamed(QStringLiteral("mnuWindow"));
    for (QAction* a : windowListEntries_) {
        window->removeAction(a);
        a->deleteLater();
    }
    windowListEntries_.clear();
    QMdiArea* area = mdiArea();
    // The old entries are already gone here, so a window outside an area shows an empty list.
    if (!area) return;
    int n = 0;
    // Creation order keeps the numbers steady when another window is activated; stacking order
    // would shuffle them.
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        // A closed image window stays in the area as a hidden object. It is skipped before
        // counting: with the second of three hidden, the others get 1 and 2.
        if (s->isHidden()) continue;
        ++n;
        // The & makes the first digit the access key, so 1 to 9 have one each, while window 12
        // shares the key 1. The title is filled in last, so a "%1" inside it is left as it is.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(n).arg(s->windowTitle()), this);
        a->setObjectName(QStringLiteral("mnuWindowList_%1").arg(n));
        a->setCheckable(true);
        a->setChecked(s == area->activeSubWindow());
        // The window may be deleted while its entry still exists; the QPointer then turns null and
        // the click does nothing.
        QPointer<QMdiSubWindow> target(s);
        connect(a, &QAction::triggered, this, [area, target] {
            if (target) area->setActiveSubWindow(target);
        });
        window->addAction(a);
        windowListEntries_.append(a);
    }
}
