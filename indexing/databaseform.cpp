/*
 * Lets the user pick an archive and one of its tables, from the file lists or by server URI, and
 * stores the pair in the settings file on OK. Changes cascade from drive to directory to file
 * list, and a file click or server choice ends in ListTables. The working choice is kept in App(),
 * not in the window, so Activate can select it again whenever the window becomes active.
 * serverChosen_ tells which side owns the choice and must be set before ListTables, which may
 * choose a table at once.
 */
#include "databaseform.h"
#include "shell/savesettings.h"

#include "indexing/editform.h"
#include "indexing/jetconversion.h"
#include "widgets/classicfont.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/filelists.h"
#include "system/profile.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/menuentry.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/queryport.h"
#include "shell/ports/shellport.h"

#include "archive/pgengine.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

namespace {
const QString kCaption = QStringLiteral("Database Selection");
// The recent server archives kept in the settings file, most recent first.
constexpr int kRecentServers = 5;
// The setting is one tab-separated string. Skipping empty parts makes an empty setting an empty
// list instead of one blank entry.
QStringList RecentServers() {
    return Profile::ReadWhole("Database", "Servers", "", App().IniFile)
        .split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}
const QString kClickHint = QStringLiteral("Click ou your selection");
const QString kDoubleClickHint = QStringLiteral("Double-click ou your selection");

void ShowErrorText(const Error& e) {
    Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
}

// Runs a handler step; an error ends it with a message box showing the error's text.
void OrShowError(const std::function<void()>& step) {
    // CatchError hands back an error with number 0 when the step ran through.
    Error e = CatchError(step);
    if (e.number() != 0) ShowErrorText(e);
}

// The workspace is created on first use and then shared through App(), so later calls get the same
// one.
std::shared_ptr<Workspace> Engine() {
    if (!App().DefaultWorkspace) App().DefaultWorkspace = DefaultWorkspace();
    return App().DefaultWorkspace;
}

// Gives "/data/" for "/data" and leaves the root "/" as it is, so a file name can be appended
// directly.
QString WithSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}


} // namespace

Databaseform::Databaseform(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Databaseform"));
    // Closing destroys the window, so a pointer from ShowForm must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    BuildMenus();
    BuildControls();
    // Load: top edge at 36 twips, centred horizontally on the screen (errors ignored).
    IgnoreErrors([this] {
        // Needs the size set by BuildControls, so it comes after it. With a screen 28800 twips
        // wide and a frame of 9270, left is 9765.
        const double left = (Twips::ScreenWidth() - Twips::FromPixels(frameGeometry().width())) / 2;
        move(Twips::Point(left, 36));
    });
}

Databaseform::~Databaseform() = default;

Databaseform* Databaseform::ShowForm() {
    auto* w = LoadForm<Databaseform>(QStringLiteral("Databaseform"));
    w->show();
    w->raise();
    // The activation reaches event(), which runs Activate and so selects the stored choice again.
    w->activateWindow();
    return w;
}

// The lambdas fetch Query(), ShellOps() and Imaging() when an entry is used, not while the menu is
// built.
void Databaseform::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    AddMenuEntry(file, "mnuQuery2", QStringLiteral("&Query "), QKeySequence(Qt::Key_F8),
                 [] { Query().ShowLitesearch(); });
    AddMenuEntry(file, "mnuDataEdit", QStringLiteral("Data &Edit and Indexing"),
                 QKeySequence(Qt::Key_F11), [] { Editform::ShowForm(); });
    AddMenuEntry(file, "mnuImaging", QStringLiteral("&Imaging"), QKeySequence(Qt::Key_F12),
                 [this] { ImagingMenu(); });
    file->addSeparator();
    AddMenuEntry(file, "exitmenu", QStringLiteral("E&xit"), {}, [] { ShellOps().EndProgram(); });
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpmenu"));
    AddMenuEntry(help, "helpsubmenu1", QStringLiteral("Online &Help"), {},
                 [] { ShellOps().ShowHelp(); });
    AddMenuEntry(help, "mnuTechInfo", QStringLiteral("&TechInfo"), {},
                 [] { ShellOps().ShowTechInfo(); });
    AddMenuEntry(help, "mnuSupport", QStringLiteral("Technical &Support"), {},
                 [] { ShellOps().ShowSupport(); });
}

void Databaseform::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // Without tracking, mouse moves arrive only while a button is down, and the hint in Commentbox
    // would not follow the pointer.
    client->setMouseTracking(true);
    client->installEventFilter(this);
    setCentralWidget(client);
    client->setFixedSize(Twips::Size(9270, 5175 - 195));

    // Base colours the lists' background, Window the labels'; the labels also need
    // autoFillBackground to paint it.
    auto white = [](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Window, Qt::white);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    // Rows run left to right on screen, while index is the label's place in thelabel_: the first
    // column, Drives, is Thelabel(3). The tab and naming code below relies on this row order.
    const struct {
        int index;
        double left;
        const char* text;
    } labels[] = {{3, 180, "Drives:"},
                  {0, 2220, " Directories:"},
                  {1, 4260, " Databases:"},
                  {2, 6300, " Tables:"}};
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromLatin1(l.text), client);
        label->setObjectName(QStringLiteral("Thelabel_%1").arg(l.index));
        label->setProperty("Index", l.index);
        label->setFrameShape(QFrame::Box);
        label->setFont(ClassicFont(12));
        white(label);
        label->setGeometry(Twips::Rect(l.left, 240, 1920, 300));
        label->setMouseTracking(true);
        label->installEventFilter(this);
        thelabel_[l.index] = label;
    }
    okButton_ = new QPushButton(QStringLiteral("&OK"), client);
    okButton_->setObjectName(QStringLiteral("OKButton"));
    okButton_->setGeometry(Twips::Rect(8340, 240, 795, 345));
    connect(okButton_, &QPushButton::clicked, this, [this] { OKButtonClick(); });

    drivelist_ = new DriveListBox(client);
    drivelist_->setObjectName(QStringLiteral("Drivelist"));
    drivelist_->setGeometry(Twips::Rect(180, 600, 1920, 315));
    white(drivelist_);

    commentbox_ = new QLabel(client);
    commentbox_->setObjectName(QStringLiteral("Commentbox"));
    commentbox_->setFont(ClassicFont(9.75));
    commentbox_->setWordWrap(true);
    commentbox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    commentbox_->setAttribute(Qt::WA_TranslucentBackground);
    commentbox_->setGeometry(Twips::Rect(180, 1350, 1935, 825));

    serverlabel_ = new QLabel(QStringLiteral("Server archive:"), client);
    serverlabel_->setObjectName(QStringLiteral("Serverlabel"));
    serverlabel_->setGeometry(Twips::Rect(180, 2280, 1920, 255));
    serverbox_ = new QComboBox(client);
    serverbox_->setObjectName(QStringLiteral("Serverbox"));
    serverbox_->setEditable(true);
    // Typed text is not added to the list by the box; the recent servers change only through
    // OKButtonClick.
    serverbox_->setInsertPolicy(QComboBox::NoInsert);
    serverbox_->setGeometry(Twips::Rect(180, 2580, 1920, 315));
    serverbox_->lineEdit()->setPlaceholderText(QStringLiteral("postgresql://user@host/db"));
    IgnoreErrors([this] { serverbox_->addItems(RecentServers()); });
    // Filling an empty combo box makes its first entry current; -1 undoes that, so no server looks
    // chosen at the start.
    serverbox_->setCurrentIndex(-1);
    LabelControl(serverlabel_, serverbox_, QStringLiteral("Server archive"));
    serverbox_->lineEdit()->setAccessibleName(QStringLiteral("Server archive"));
    // Enter in the box and a recent server picked from its list.
    // Enter in the box (taken here: the box would pass it on twice) or a recent server
    // picked from its list.
    serverbox_->lineEdit()->installEventFilter(this);
    // activated fires for a user's pick only, so the setEditText call in Activate does not open
    // the archive a second time.
    connect(serverbox_, &QComboBox::activated, this, [this] { ServerChoose(); });

    dirlist_ = new DirListBox(client);
    dirlist_->setObjectName(QStringLiteral("Dirlist"));
    dirlist_->setGeometry(Twips::Rect(2220, 600, 1920, 4305));
    filelist_ = new FileListBox(client);
    filelist_->setObjectName(QStringLiteral("Filelist"));
    filelist_->SetPattern(QStringLiteral("*.MDB"));
    filelist_->setGeometry(Twips::Rect(4260, 600, 1920, 4320));
    tablelist_ = new QListWidget(client);
    tablelist_->setObjectName(QStringLiteral("Tablelist"));
    tablelist_->setGeometry(Twips::Rect(6300, 600, 1920, 4320));
    for (QWidget* w : {static_cast<QWidget*>(dirlist_), static_cast<QWidget*>(filelist_),
                       static_cast<QWidget*>(tablelist_)}) {
        white(w);
        w->setMouseTracking(true);
        // Mouse events of a scroll area go to its viewport, so tracking and the filter are needed
        // there and not just on the list.
        static_cast<QAbstractScrollArea*>(w)->viewport()->setMouseTracking(true);
        static_cast<QAbstractScrollArea*>(w)->viewport()->installEventFilter(this);
    }

    // The directory list opens at the drive of the current folder.
    IgnoreErrors([this] { dirlist_->SetPath(QDir::currentPath()); });
    // The Change signals are not connected yet, so the starting path is handed from list to list
    // here.
    IgnoreErrors([this] { filelist_->SetPath(dirlist_->Path()); });
    IgnoreErrors([this] { drivelist_->SetDrive(dirlist_->Path()); });

    // Each list is named by the label above it; Tab goes through them left to right, then OK.
    const QList<QWidget*> lists = {drivelist_, dirlist_, filelist_, tablelist_};
    for (int column = 0; column < 4; ++column) {
        // Column 0 takes labels[0].index, which is 3, and so pairs the drive list with
        // Thelabel(3).
        QLabel* label = thelabel_[labels[column].index];
        LabelControl(label, lists[column], ControlName(label->text()));
    }
    ChainTabOrder({drivelist_, serverbox_, dirlist_, filelist_, tablelist_, okButton_});

    // Connected last, so that filling the lists above runs none of these handlers; DirClick, for
    // one, would clear the choice held in App().
    connect(drivelist_, &DriveListBox::Change, this, [this] { DriveChange(); });
    connect(dirlist_, &DirListBox::Change, this, [this] { DirChange(); });
    connect(dirlist_, &DirListBox::Click, this, [this] { DirClick(); });
    connect(filelist_, &FileListBox::Click, this, [this] { FileClick(); });
    connect(tablelist_, &QListWidget::itemClicked, this, [this] { TableClick(); });
}

bool Databaseform::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    // Coming back from a message box (ours or another's) is not a new activation: the
    // box of a failed activation would otherwise bring itself back for ever.
    if (e->type() == QEvent::WindowDeactivate)
        overModal_ = QApplication::activeModalWidget() != nullptr;
    // After an error box closes, this activation is skipped once and the flag cleared, so the next
    // activation from another window selects the choice again.
    if (e->type() == QEvent::WindowActivate) {
        if (!overModal_) Activate();
        overModal_ = false;
    }
    return handled;
}

bool Databaseform::eventFilter(QObject* watched, QEvent* e) {
    // The filter is already installed on the client area and labels before the server box exists,
    // so serverbox_ can be null here.
    if (serverbox_ && watched == serverbox_->lineEdit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ServerChoose();
            // Returning true consumes the key, so the line edit and the combo box never see Enter.
            return true;
        }
    }
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) {
        if (watched == filelist_->viewport() || watched == tablelist_->viewport())
            commentbox_->setText(kClickHint);
        else if (watched == dirlist_->viewport())
            commentbox_->setText(kDoubleClickHint);
        else
            commentbox_->setText(QString());
    }
    return QMainWindow::eventFilter(watched, e);
}

// Replays the stored choice through the same handlers a user's click would run, so the lists, the
// tables and App() end up in step. An empty name leaves the window as it is.
void Databaseform::Activate() {
    AppState& a = App();
    if (a.DatabaseName.isEmpty()) return;
    if (PgEngine::IsServerName(a.DatabaseName)) {
        serverbox_->setEditText(a.DatabaseName);
        ServerChoose();
        return;
    }
    OrShowError([&] {
        const QString name = a.DatabaseName;
        // For "/data/letters.mdb" cut is 5, giving the directory "/data/" and the file part
        // "letters.mdb".
        const int cut = int(name.lastIndexOf(QLatin1Char('/')));
        a.DatabaseDirectory = name.left(qMax(cut, 0)) + QLatin1Char('/');
        const QString filePart = name.mid(cut + 1);
        const QString before = dirlist_->Path();
        dirlist_->SetPath(a.DatabaseDirectory);
        if (dirlist_->Path() == before) DirChange(); // same folder: refill as a change would
        for (int i = 0; i < filelist_->ListCount(); ++i)
            if (filelist_->List(i).toUpper() == filePart.toUpper()) {
                // The click can convert a Jet file and enter Activate again, which refills this
                // list; the loop must therefore end right after it.
                filelist_->SetListIndex(i); // runs the file click
                break;
            }
    });
}

void Databaseform::DriveChange() {
    tablelist_->clear();
    // A new path makes the directory list emit Change, and DirChange then updates the file list. A
    // drive that cannot be read is passed over silently.
    IgnoreErrors([this] { dirlist_->SetPath(drivelist_->Drive()); });
}

void Databaseform::DirChange() {
    tablelist_->clear();
    IgnoreErrors([this] {
        // Without the blocker, setting the drive would emit Change and run DriveChange, which
        // would replace the directory just chosen with the drive's own path.
        const QSignalBlocker quiet(drivelist_);
        drivelist_->SetDrive(dirlist_->Path());
    });
    filelist_->SetPath(dirlist_->Path());
}

// Drops the archive and table already chosen. With DatabaseName empty, a later activation has
// nothing to select.
void Databaseform::DirClick() {
    serverChosen_ = false;
    App().TableName.clear();
    App().DatabaseName.clear();
}

void Databaseform::SetChoiceFromLists() {
    AppState& a = App();
    // A server archive's name is its URI; building a path from the lists would overwrite it when
    // one of its tables is clicked.
    if (serverChosen_) return;
    a.DatabaseDirectory = WithSeparator(dirlist_->Path());
    a.DatabaseName = a.DatabaseDirectory + filelist_->FileName();
}

void Databaseform::FileClick() {
    if (filelist_->ListIndex() < 0) return;
    // Must precede SetChoiceFromLists, which does nothing while the flag is set.
    serverChosen_ = false;
    OrShowError([this] {
        AppState& a = App();
        SetChoiceFromLists();
        // Emptied before the file is opened, so that a file that fails to open never
        // leaves the tables of the previous one on offer.
        tablelist_->clear();
        if (IsJetFile(a.DatabaseName)) {
            // An empty result means there is no converted archive to open; the table list, already
            // cleared, stays empty.
            const QString archive = OfferJetConversion(a.DatabaseName, this);
            if (archive.isEmpty()) return;
            a.DatabaseName = archive;
            Activate(); // selects the new archive, whose click lists its tables
            return;
        }
        ListTables();
    });
}

// Opens the chosen archive and lists its tables; a single one is chosen at once.
void Databaseform::ListTables() {
    AppState& a = App();
    // If opening throws, the caller's OrShowError shows the message, and SelectionDatabase still
    // holds the archive opened before.
    a.SelectionDatabase = Engine()->OpenDatabase(a.DatabaseName);
    // Names starting with "MSys", the prefix of Jet's system tables, are left out of the list. The
    // test is case-sensitive, so "msysnotes" would be listed.
    for (const QString& name : a.SelectionDatabase->TableNames()) {
        a.SelectionTableDef = a.SelectionDatabase->TableDefByName(name);
        if (!name.startsWith(QLatin1String("MSys"), Qt::CaseSensitive))
            tablelist_->addItem(name);
    }
    if (tablelist_->count() == 1) {
        // setCurrentRow does not emit itemClicked, so TableClick is called directly. The count is
        // of listed names: MSysObjects and Letters together still make a single choice.
        tablelist_->setCurrentRow(0);
        TableClick();
    }
}

void Databaseform::ServerChoose() {
    const QString uri = serverbox_->currentText().trimmed();
    if (uri.isEmpty()) return;
    OrShowError([&] {
        if (!PgEngine::IsServerName(uri))
            throw Error(5, QStringLiteral("A server archive is named by its connection URI, such "
                                          "as postgresql://clerk@dbhost/letters."));
        // The settings file stores the choice: a password never goes there.
        if (PgEngine::Redacted(uri) != uri)
            throw Error(5, QStringLiteral("The archive's name carries a password, which would be "
                                          "stored with it. Give the password through the server "
                                          "(~/.pgpass) and name the archive without it: %1")
                               .arg(PgEngine::Redacted(uri)));
        tablelist_->clear();
        // Set before ListTables, because a single table runs TableClick from there, and
        // SetChoiceFromLists would then replace the URI with a file path.
        serverChosen_ = true;
        AppState& a = App();
        a.DatabaseName = uri;
        // The old table belonged to another archive. If opening fails, the list is empty and OK
        // asks for a table instead of storing the pair.
        a.TableName.clear();
        ListTables();
    });
}

void Databaseform::TableClick() {
    QListWidgetItem* item = tablelist_->currentItem();
    if (!item) return;
    SetChoiceFromLists();
    // The name keeps its own case for later use; only the title shows capitals, "Table: LETTERS"
    // for "letters".
    App().TableName = item->text();
    setWindowTitle(kCaption + QStringLiteral("    Table: ") + App().TableName.toUpper());
}

void Databaseform::OKButtonClick() {
    // In a list widget the current item need not be selected, so both are tested.
    if (!tablelist_->currentItem() || !tablelist_->currentItem()->isSelected()) {
        Dialogs().MsgBox(QStringLiteral("Please select a table."), MsgButtons::OK,
                         MsgIcon::Exclamation);
        return;
    }
    AppState& a = App();
    // Both keys are stored in one replacement of the file, or neither: a choice that cannot
    // be stored is reported and the window stays open with nothing changed.
    QList<Profile::Entry> settings{
        {QStringLiteral("Database"), QStringLiteral("Database"), a.DatabaseName},
        {QStringLiteral("Database"), QStringLiteral("Table"), a.TableName}};
    if (PgEngine::IsServerName(a.DatabaseName)) {
        QStringList recent = RecentServers();
        // Removing before prepending moves a known server to the front without a duplicate. With A
        // to E stored, choosing C gives C, A, B, D, E; choosing a new F gives F, A, B, C, D and
        // drops E.
        recent.removeAll(a.DatabaseName);
        recent.prepend(a.DatabaseName);
        settings.append({QStringLiteral("Database"), QStringLiteral("Servers"),
                         recent.mid(0, kRecentServers).join(QLatin1Char('\t'))});
    }
    if (!SaveSettings(settings)) return;
    IgnoreErrors([] { System::DoEvents(); });
    IgnoreErrors([&] {
        // A window registered under this name is unloaded through App(), so the registration goes
        // with it; one created directly is simply closed. The steps after this use only
        // application state, since the window may be gone.
        if (a.Form(QStringLiteral("Databaseform")) == this)
            a.Unload(QStringLiteral("Databaseform"));
        else
            close();
    });
    IgnoreErrors([] { Query().CloseLitesearch(); });
    IgnoreErrors([&] {
        // Each closing step has its own IgnoreErrors, so a failure in one still lets the next run.
        if (a.Form(QStringLiteral("Editform"))) a.Unload(QStringLiteral("Editform"));
    });
}

void Databaseform::ImagingMenu() {
    // allWidgets also lists hidden windows, hence the isHidden test. An image window already open
    // is left where it is, not raised.
    for (QWidget* w : QApplication::allWidgets())
        if (!w->isHidden() && Imaging().IsImageWindow(w)) return;
    Imaging().NewImageWindow();
}
