/*
 * Runs one image window inside the main window's MDI area: it builds the image view with its
 * magnifier and page list, hands their events to free functions that take the window as argument,
 * and tracks whether the window is open. The constructor only builds; Open resets the contents,
 * joins the area, runs Load, then shows and activates the window. Becoming active leads to
 * Activate, which makes this window App().CurrentImage. Closing leads to Unload, which marks the
 * slot named by tag_, and the same object can then be opened again. App() holds plain pointers to
 * the window, which the destructor clears.
 */
#include "frmimage.h"

#include "imaging/damagednotice.h"
#include "imaging/registry.h"
#include "imaging/viewing.h"
#include "imaging/windowcommands.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

frmImage::frmImage(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("frmImage"));
    // Closing must only hide the window: Open reuses this object, and App() still points to it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmImageClient"));
    client->setBackgroundRole(QPalette::Base);
    client->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(client);
    menuBar_->setObjectName(QStringLiteral("menubar"));
    layout->setMenuBar(menuBar_);
    imageMan1_ = new ImageMan(client);
    imageMan1_->setObjectName(QStringLiteral("ImageMan1"));
    new DamagedPageNotice(&imageMan1_->Document(), this);
    layout->addWidget(imageMan1_);
    // A child of ImageMan1, so its position counts from the image's corner; the mapTo call in
    // eventFilter relies on this parentage.
    imageMan2_ = new ImageMan(imageMan1_);
    imageMan2_->setObjectName(QStringLiteral("ImageMan2"));
    imageMan2_->setGeometry(Twips::Rect(60, 180, 1935, 1245));
    imageMan2_->hide();
    imageMan2_->installEventFilter(this);
    pagelist_ = new QListWidget(imageMan1_);
    pagelist_->setObjectName(QStringLiteral("Pagelist"));
    pagelist_->setGeometry(Twips::Rect(5940, 60, 855, 1590));
    pagelist_->hide();
    // For assistive tools: the image, the magnifier over it and the list of Select Page;
    // Tab goes from the image to the page list while it is shown.
    imageMan1_->setAccessibleName(QStringLiteral("Image"));
    imageMan2_->setAccessibleName(QStringLiteral("Magnifier"));
    pagelist_->setAccessibleName(QStringLiteral("Select Page"));
    ChainTabOrder({imageMan1_, pagelist_});
    setWidget(client);
    setWindowTitle(QStringLiteral("New"));
    SetTag(QStringLiteral("1"));
    resize(Twips::Size(8340, 4590));
    BuildMenus();
    ConnectImageEvents();
    // Only the change from inactive to active counts. Maximizing a window that is already active
    // also changes its state, but does not run Activate again.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                if ((newState & Qt::WindowActive) && !(oldState & Qt::WindowActive)) Activate();
            });
}

// The entries in ImageWindows are set to null, not removed, so the other windows keep their
// positions. The two dialogs work on printer_, so they are deleted before it.
frmImage::~frmImage() {
    AppState& a = App();
    if (a.CurrentImage == this) a.CurrentImage = nullptr;
    if (a.DefaultImageWindow == this) a.DefaultImageWindow = nullptr;
    for (auto& w : a.ImageWindows)
        if (w == this) w = nullptr;
    delete cd1_;
    delete pageSetup_;
    delete printer_;
}

void frmImage::ConnectImageEvents() {
    connect(imageMan1_, &ImageMan::ImageClick, this, [this] { OnImageClick(this); });
    connect(imageMan1_, &ImageMan::ImageDoubleClick, this, [this] { OnImageDoubleClick(this); });
    connect(imageMan1_, &ImageMan::ImageMouseDown, this,
            [this](int, int shift, double, double) { OnImageMouseDown(this, shift); });
    connect(
        imageMan1_, &ImageMan::RectangleSelected, this,
        [this](double l, double t, double r, double b) { RectangleSelected(this, l, t, r, b); });
    connect(imageMan1_, &ImageMan::ImageKeyDown, this,
            [this](int key, int shift) { OnImageKeyDown(this, key, shift); });
    connect(imageMan2_, &ImageMan::ImageMouseDown, this,
            [this](int, int shift, double, double) { OnMagnifierMouseDown(this, shift); });
    connect(pagelist_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { PagelistClicked(this, pagelist_->row(item)); });
}

// Both dialogs are made on this one printer, so what is set in one holds in the other. It has no
// parent; the destructor deletes it.
QPrinter* frmImage::Printer() {
    if (!printer_) printer_ = new QPrinter(QPrinter::HighResolution);
    return printer_;
}

QPrintDialog* frmImage::CD1() {
    if (!cd1_) {
        cd1_ = new QPrintDialog(Printer(), this);
        cd1_->setObjectName(QStringLiteral("CD1"));
    }
    return cd1_;
}

QPageSetupDialog* frmImage::PageSetupDialog() {
    if (!pageSetup_) pageSetup_ = new QPageSetupDialog(Printer(), this);
    return pageSetup_;
}

// The tag is kept twice: tag_ is what Unload reads, the dynamic property makes it readable through
// Qt's property system. Set it here so that the two agree.
void frmImage::SetTag(const QString& tag) {
    tag_ = tag;
    setProperty("Tag", tag);
}

// Puts a reused window back to its state as built. The two calls on the image are wrapped
// separately, so that an error in the first does not skip the second. The tag returns to "1" as
// well, so a slot number has to be set after Open, not before it.
void frmImage::ResetContents() {
    IgnoreErrors([this] { imageMan1_->SetFileName(QString()); });
    IgnoreErrors([this] { imageMan1_->SetTag(QString()); });
    imageMan2_->hide();
    pagelist_->hide();
    DragOffsetX = DragOffsetY = 0;
    SetTag(QStringLiteral("1"));
    setWindowTitle(QStringLiteral("New"));
}

void frmImage::Open() {
    QMdiArea* area = MainMdiArea();
    if (open_) {
        if (area && mdiArea() == area)
            area->setActiveSubWindow(this);
        else
            show();
        return;
    }
    ResetContents();
    // On a later opening the window is already in the area and is not added again.
    if (area && mdiArea() != area) area->addSubWindow(this);
    // Set before Load and the activation below, since Activate does nothing while open_ is false.
    open_ = true;
    Load();
    show();
    if (area) area->setActiveSubWindow(this);
}

void frmImage::Load() {
    System::DoEvents();
    AppState& a = App();
    // A magnification of 0 counts as unset. The default has to be in place before
    // BuildMagnificationEntries compares the list with it.
    if (a.Magnification == 0) a.Magnification = 48;
    const int w = a.StartupWidth, h = a.StartupHeight;
    // A 1 or 2 in either setting sizes the window from the screen: on a screen of 15360 by 11520
    // twips it becomes 11460 by 9348. Otherwise the settings are the size itself, with each
    // dimension defaulting on its own: 0 and 5000 give 8340 by 5000.
    if (w == 1 || w == 2 || h == 1 || h == 2) {
        resize(Twips::Size(Twips::ScreenWidth() * 0.75 - 60, Twips::ScreenHeight() * 0.9 - 1020));
    } else {
        showNormal();
        // A size of 0 (no settings) keeps the designed size.
        resize(Twips::Size(w > 0 ? w : 8340, h > 0 ? h : 4590));
    }
    move(x(), Twips::ToPixels(15));
    BuildMagnificationEntries();
    CD1InitDir = a.DatabaseDirectory;
    for (int i = 4; i <= 9; ++i)
        SetToolbarButtonVisible(i, true);
}

void frmImage::Activate() {
    if (!open_) return;
    System::DoEvents();
    App().CurrentImage = this;
    UpdatePageStatus();
}

void frmImage::Unload() {
    open_ = false;
    IgnoreErrors([this] {
        bool ok = false;
        const int slot = tag_.trimmed().toInt(&ok);
        // Slot 0 and numbers past the end are passed over: with a size of 5 only slots 1 to 4 are
        // marked. A tag that is no number leaves ok false and marks nothing.
        if (ok && slot >= 1 && slot < App().ImageSlotFree.size()) App().ImageSlotFree[slot] = -1;
    });
}

void frmImage::closeEvent(QCloseEvent* event) {
    // The base class goes first because it may refuse the close; the window then stays open and
    // keeps its slot. Testing open_ keeps a second close from unloading twice.
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted() && open_) Unload();
}

QAction* frmImage::MenuEntry(const QString& name) const {
    return findChild<QAction*>(name);
}

QMenu* frmImage::MenuNamed(const QString& name) const {
    // Searching by type as well as name matters: a menu and its entry share one name.
    return findChild<QMenu*>(name);
}

void frmImage::BuildMagnificationEntries() {
    for (QAction* a : magEntries_) {
        viewMenu_->removeAction(a);
        // Deleted later, not at once, so that an entry whose own triggered signal is still running
        // stays alive until it is done.
        a->deleteLater();
    }
    magEntries_.clear();
    const auto& list = App().MagnificationList;
    auto caption = [](const std::optional<double>& v) {
        return (v ? QString::number(*v) : QString()) + QStringLiteral("%");
    };
    for (int i = 0; i < 10; ++i) {
        // The list ends at its first gap: 25, 50, none, 75 gives two entries, 25% and 50%. Entry 0
        // is made even without a value, with the caption "%" and no check mark.
        if (i > 0 && !list[i]) break;
        auto* a = new QAction(caption(list[i]), this);
        a->setObjectName(QStringLiteral("mnuMagnification_%1").arg(i));
        a->setCheckable(true);
        a->setChecked(list[i] && *list[i] == App().Magnification);
        connect(a, &QAction::triggered, this, [this, i] { ChooseMagnification(this, i); });
        viewMenu_->insertAction(magSeparator_, a);
        magEntries_.append(a);
    }
}

void frmImage::CheckMagnificationEntry(int checked) {
    for (int i = 0; i < magEntries_.size(); ++i)
        magEntries_[i]->setChecked(i == checked);
}

// The magnifier is dragged with the right mouse button held down (a left click on
// it zooms it); the grabbed point stays under the pointer where it is dropped.
bool frmImage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != imageMan2_) return QMdiSubWindow::eventFilter(watched, event);
    auto* me = dynamic_cast<QMouseEvent*>(event);
    if (!me) return false;
    const QPointF local = me->position();
    auto twips = [](double px) { return Twips::FromPixels(px); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A left press is passed on, so the magnifier's own click handling still works; the right
        // press is consumed here.
        if (me->button() != Qt::RightButton) return false;
        magnifierDragging_ = true;
        MagnifierDragOver(this, twips(local.x()), twips(local.y()));
        return true;
    case QEvent::MouseMove:
        if (!magnifierDragging_) return false;
        MagnifierDragOver(this, twips(local.x()), twips(local.y()));
        return true;
    case QEvent::MouseButtonRelease: {
        if (!magnifierDragging_ || me->button() != Qt::RightButton) return false;
        magnifierDragging_ = false;
        if (imageMan2_->rect().contains(local.toPoint())) {
            MagnifierDroppedOnItself(this, twips(local.x()), twips(local.y()));
        } else {
            // Outside the magnifier the point is turned into image coordinates: with the magnifier
            // at pixel (100, 50), a release at (-30, 10) becomes (70, 60).
            const QPointF onImage = imageMan2_->mapTo(imageMan1_, local);
            MagnifierDroppedOnImage(this, twips(onImage.x()), twips(onImage.y()));
        }
        return true;
    }
    default:
        return false;
    }
}
