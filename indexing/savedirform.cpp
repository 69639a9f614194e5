/*
 * Lets the user pick the directory and graphics format for filed documents, in an MDI subwindow
 * when there is a main area and otherwise in a window of its own. Browsing changes just the label
 * in this window; Ok copies the choice into App(), the entry window's panel and the settings.
 * Activation goes the other way and reloads App().DestDirectory and the label from the entry
 * window. ShowWindow has to run Load before it asks for Frame, because Load may put the form into
 * a subwindow.
 */
#include "savedirform.h"
#include "shell/savesettings.h"

#include "indexing/filing.h"
#include "indexing/filingcontext.h"
#include "indexing/filingframe.h"
#include "indexing/filingplace.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/filelists.h"
#include "system/profile.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/mdiform1.h"
#include "shell/menuentry.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString FormName = QStringLiteral("Savedirform");
const QString Section = QStringLiteral("EditSetup");
// The window's width, and the height of its client area below the menu bar: the OK and
// Close buttons stand at 4230 to 4545 twips, so the whole window is higher than this by
// this platform's title bar, menu bar and frame.
constexpr double WindowWidth = 2715, ClientHeight = 4695;

// An entry window without a filing panel counts the same as a panel with an empty label.
QString EntryDirectoryLabel() {
    FilingFrame* panel = EntryFilingPanel();
    return panel ? panel->Dirbox()->text() : QString();
}

// The directory the entry window's label shows, with its separator; "" when none is set
// (never the root, which the clerk did not choose).
QString LabelDirectory() {
    const QString label = EntryDirectoryLabel();
    return label.isEmpty() ? QString() : DirectoryWithSeparator(label);
}

// "C:/Scans" becomes "C:/Scans/" and "C:/" stays as it is. An empty path would become "/", which
// is why Ok tests for empty text first.
QString WithSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

Savedirform* Savedirform::ShowWindow() {
    bool made = false;
    auto* form = LoadForm<Savedirform>(
        FormName, [] { return new Savedirform; }, &made);
    // Load runs once per form. A second run would fill the format list twice and add the widget to
    // the MDI area again.
    if (made) form->Load();
    QWidget* frame = form->Frame();
    frame->show();
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        sub->mdiArea()->setActiveSubWindow(sub);
    else
        frame->activateWindow();
    // Called directly as well, since a window that is already active gives no new activation
    // signal. The label is then up to date in either case.
    form->Activated();
    return form;
}

Savedirform::Savedirform(QWidget* parent) : QWidget(parent) {
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Document Directory"));
    // Closing destroys the form, and the destructor takes its name out of the form registry, so
    // the registry keeps no pointer to a deleted window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);

    auto* menuBar = new QMenuBar(this);
    menuBar_ = menuBar;
    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddMenuEntry(help, "mnuOnlineHelp", QStringLiteral("Online &Help"), {},
                 [] { Dialogs().SendKey(Qt::Key_F1); });
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The layout puts the menu bar above the client widget, so the twip positions below count from
    // under the menu.
    box->setMenuBar(menuBar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("SavedirformClient"));
    box->addWidget(client, 1);

    Place(new QLabel(QStringLiteral("Graphics Format"), client), "Label1", 180, 60, 2235, 225);
    formatlist_ = Place(new QComboBox(client), "Formatlist", 180, 300, 1275, 300);
    Place(new QLabel(QStringLiteral("Directory"), client), "Label2", 180, 660, 2235, 225);
    dir1_ = Place(new DirListBox(client), "Dir1", 180, 900, 2235, 1830);
    Place(new QLabel(QStringLiteral("Drive"), client), "Label3", 180, 2820, 2235, 225);
    drive1_ = Place(new DriveListBox(client), "Drive1", 180, 3060, 2235, 315);
    Place(new QLabel(QStringLiteral("Selected Directory:"), client), "Label4", 180, 3480, 2235,
          210);
    directorybox_ = Place(new QLabel(client), "Directorybox", 180, 3690, 2235, 255);
    QPalette red = directorybox_->palette();
    red.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    directorybox_->setPalette(red);
    okbutton_ =
        Place(new QPushButton(QStringLiteral("&OK"), client), "OKbutton", 300, 4230, 735, 315);
    closebutton_ = Place(new QPushButton(QStringLiteral("&Close"), client), "closebutton", 1680,
                         4230, 735, 315);

    connect(okbutton_, &QPushButton::clicked, this, &Savedirform::Ok);
    connect(closebutton_, &QPushButton::clicked, this, &Savedirform::CloseWindow);
    // A new drive moves just the directory list; the label follows through that list's own Change
    // signal.
    connect(drive1_, &DriveListBox::Change, this, [this] {
        // A drive that cannot be read leaves the directory list where it is.
        IgnoreErrors([this] { dir1_->SetPath(drive1_->Drive()); });
    });
    connect(dir1_, &DirListBox::Change, this, [this] { DirectoryChanged(dir1_->Path()); });
}

Savedirform::~Savedirform() {
    UnregisterForm(FormName, this);
}

// The outer window that is shown, moved and closed: the subwindow once Load has added the form to
// an MDI area, before that or without an area the form itself.
QWidget* Savedirform::Frame() const {
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub ? static_cast<QWidget*>(sub) : const_cast<Savedirform*>(this);
}

void Savedirform::Load() {
    for (const QString& name : App().FileTypeNames)
        formatlist_->addItem(name);
    // The list has to be filled before this point, because its count goes into the conversion of
    // the stored setting to an index.
    const double type = Profile::ReadNumber(Section, QStringLiteral("FileType"),
                                            QStringLiteral("99"), 5, App().IniFile);
    App().DestFileTypeIndex =
        FormatNumberFromSetting(type, App().DestFileTypeIndex, formatlist_->count());
    formatlist_->setCurrentIndex(App().DestFileTypeIndex);
    directorybox_->setText(LabelDirectory());

    QWidget* frame = this;
    QWidget* entry = EntryWindow();
    // addSubWindow makes the form a child of the new subwindow, so from here on Frame returns that
    // subwindow.
    if (QMdiArea* area = MainMdiArea()) {
        QMdiSubWindow* sub =
            area->addSubWindow(this, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint);
        sub->setObjectName(FormName + QStringLiteral("Window"));
        // With the form as context object, the connection ends when the form is destroyed,
        // although the area lives on.
        connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* active) {
            if (active == sub) Activated();
        });
        frame = sub;
    }
    // The size hint is used because the menu bar has not been laid out yet. Title bar and frame
    // are added for a subwindow alone, whose size includes them; the size set on a top-level
    // window leaves them out. At 96 dpi, with 15 twips to the pixel, the client area is 181 x 313
    // pixels.
    int decoration = menuBar_->sizeHint().height();
    if (frame != this) {
        decoration +=
            frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) +
            frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    }
    frame->setFixedSize(Twips::ToPixels(WindowWidth), Twips::ToPixels(ClientHeight) + decoration);
    StartLists();
    const QRect e = entry ? entry->geometry() : QRect();
    // Stands to the left of the entry window with a gap of 15 twips and level tops. Without an
    // entry window the position is left to the MDI area or the window system.
    if (entry) frame->move(e.left() - frame->width() - Twips::ToPixels(15), e.top());
}

void Savedirform::StartLists() {
    // The lists open on the document directory (else the working directory) without
    // choosing it: nothing changes until the user browses.
    QString start = EntryDirectoryLabel();
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::currentPath();
    // Both blockers last to the end of the function. Without them, setting the start path could
    // run DirectoryChanged and put a directory nobody chose into the label.
    const QSignalBlocker quietDrive(drive1_);
    const QSignalBlocker quietDir(dir1_);
    // One guard covers both steps: if the drive cannot be set, the directory list is not moved
    // either.
    IgnoreErrors([&] {
        drive1_->SetDrive(start);
        dir1_->SetPath(start);
    });
}

// Qt also sends WindowActivate to the child widgets of an activated window. The Frame test keeps
// this to the form as its own window; a subwindow is handled by the connection made in Load.
bool Savedirform::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && Frame() == this) Activated();
    return QWidget::event(e);
}

// Runs on every activation, so a directory browsed to but not confirmed gives way to the entry
// window's one when the user leaves this window and comes back.
void Savedirform::Activated() {
    App().DestDirectory = LabelDirectory();
    directorybox_->setText(App().DestDirectory);
}

// Browsing shows the directory being chosen; DestDirectory, which filing uses, and the
// entry window's label take it together on OK, so that Close leaves both as they were.
void Savedirform::DirectoryChanged(const QString& path) {
    directorybox_->setText(WithSeparator(path));
}

// Takes over directory and format, then saves both. An empty label leaves DestDirectory as it was,
// but the format is still taken. The order matters: DestDirectory is set before the panel is told
// to show it, and the panel's label is read after that, so the saved text is what the entry window
// displays.
void Savedirform::Ok() {
    if (!directorybox_->text().isEmpty()) {
        directorybox_->setText(WithSeparator(directorybox_->text()));
        App().DestDirectory = DirectoryWithSeparator(directorybox_->text());
    }
    App().DestFileType = formatlist_->currentText();
    App().DestFileTypeIndex = int16_t(formatlist_->currentIndex());
    QString label;
    if (FilingFrame* panel = EntryFilingPanel()) {
        panel->ShowChosenDirectory();
        label = panel->Dirbox()->text();
    } else {
        // Without a panel the closing separator is cut off here: "C:/Scans/" is saved as
        // "C:/Scans", while a lone "/" stays.
        label =
            App().DestDirectory.size() > 1 ? App().DestDirectory.chopped(1) : App().DestDirectory;
    }
    // With no format selected the index is -1 and 0 is saved; index 3 is written as " 3", with a
    // leading space. If saving fails, App() and the panel already hold the new choice, and OK can
    // be pressed again.
    if (!SaveSettings({{Section, QStringLiteral("DestFile"), label},
                       {Section, QStringLiteral("FileType"),
                        QLatin1Char(' ') + QString::number(qMax(0, formatlist_->currentIndex()))}}))
        return; // said; the window stays open
    CloseWindow();
}

void Savedirform::CloseWindow() {
    // Closes the outer window, so that a subwindow goes together with the form inside it.
    Frame()->close();
}
