/*
 * Builds the Setup dialog from tables of rows, fills its boxes from AppState after rereading the
 * settings file, and writes them back on OK. The numbers in the tables index entries_ and labels_,
 * and loading and saving use the same numbers, so they tie a box to its setting. OK saves first
 * and touches AppState only when that succeeded, then rereads the file and closes. Closing
 * unregisters and deletes the window, so each opening starts with a new object.
 */
#include "setupform.h"

#include "widgets/classicfont.h"
#include "system/numbers.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/helpcommands.h"
#include "shell/loadsettings.h"
#include "shell/menuentry.h"
#include "shell/savesettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Places in twips. The frame's four boxes are small, the other boxes wide; every label
// stands right-aligned to the left of its box.
constexpr double FrameLeft = 120, FrameTop = 60, FrameWidth = 6135, FrameHeight = 615;
constexpr double SmallLabelWidth = 600, SmallBoxWidth = 600, FrameBoxTop = 240;
// The wide boxes end at 1920 + 4215 = 6135, and the buttons are aligned to that edge too.
constexpr double RowLeft = 120, RowLabelWidth = 1680, WideBoxLeft = 1920, WideBoxWidth = 4215;
// The seven wide rows start at 780 to 780 + 6 * 345 = 2850; the last ends at 3135, just above the
// buttons at 3240. Another row needs the buttons moved down and the window made taller.
constexpr double FirstRowTop = 780, RowStep = 345, BoxHeight = 285;
constexpr double ButtonTop = 3240, ButtonWidth = 1095, ButtonHeight = 375;

// The wide rows, top to bottom: caption and box (-1 is Combo1).
struct Row {
    const char* caption;
    int entry;
};
// Reordering the rows changes the places and the tab order only. Changing a number moves the
// caption to another setting, and Form_Load and WriteAndApply must follow.
constexpr Row WideRows[] = {
    {"Startup", -1}, {"MagnificationList", 9}, {"Print Offset Left", 5}, {"Print Offset Top", 6},
    {"Options", 10}, {"Substitute Drive", 4},  {"Fixed Path", 7}};
// The frame's boxes, left to right.
constexpr Row FrameRows[] = {{"Width", 0}, {"Height", 1}, {"State", 2}, {"Scale", 3}};

// The position in this list is the value stored under Startup, so the order must stay. A further
// entry also needs the upper limit of 3 in Form_Load raised.
const char* const StartupEntries[] = {"None", "Imaging", "Query", "Editing"};

QLabel* MakeLabel(QWidget* parent, const char* caption, QWidget* buddy, const QRect& r) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    // The buddy must have its object name by now: the box Entry_4 gets the label Label_Entry_4.
    l->setObjectName(QStringLiteral("Label_%1").arg(buddy->objectName()));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    l->setGeometry(r);
    buddy->setAccessibleName(QString::fromLatin1(caption));
    return l;
}

// Numbers as plain decimal text: 75 as "75", a fraction with a decimal point.
QString Decimal(double v) {
    // Seven significant digits suit values held as float: 0.1 shows as 0.1, not with the stray
    // digits that widening to double brings out. From 10000000 up the text turns to exponent form.
    return QString::number(v, 'g', 7);
}
} // namespace

SetupForm::SetupForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SetupForm"));
    // close() also deletes the window, so a pointer from ShowSetupForm is good only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Setup"));
    setFont(ClassicFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("SetupFormMenus"));
    box->setMenuBar(menuBar_);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("SetupFormClient"));
    box->addWidget(client, 1);

    BuildControls(client);
    BuildMenus();
    resize(Twips::Size(6495, 4515));
    // Comes last because it fills the boxes and the list that BuildControls creates.
    Form_Load();
}

void SetupForm::BuildControls(QWidget* client) {
    auto* frame = new QGroupBox(QStringLiteral("Startup Window"), client);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(Twips::Rect(FrameLeft, FrameTop, FrameWidth, FrameHeight));

    // Creates box i and files it in entries_, which is where loading, saving and Entry(i) find it.
    auto makeEntry = [this](QWidget* parent, int i, const QRect& r) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("Entry_%1").arg(i));
        e->setProperty("Index", i);
        e->setGeometry(r);
        entries_[i] = e;
        return e;
    };
    // Tab order follows creation: the frame's boxes, then the rows, then the buttons.
    double left = 0;
    // Places are relative to the frame. Each pair takes 600 + 60 + 600 + 240 = 1500 twips, so the
    // labels start at 0, 1500, 3000 and 4500, and the last box ends at 5760, inside the frame's
    // 6135.
    for (const Row& r : FrameRows) {
        QLineEdit* e = makeEntry(
            frame, r.entry,
            Twips::Rect(left + SmallLabelWidth + 60, FrameBoxTop, SmallBoxWidth, BoxHeight));
        labels_[r.entry] = MakeLabel(frame, r.caption, e,
                                     Twips::Rect(left, FrameBoxTop, SmallLabelWidth, BoxHeight));
        left += SmallLabelWidth + 60 + SmallBoxWidth + 240;
    }
    double top = FirstRowTop;
    for (const Row& r : WideRows) {
        const QRect boxRect = Twips::Rect(WideBoxLeft, top, WideBoxWidth, BoxHeight);
        const QRect labelRect = Twips::Rect(RowLeft, top, RowLabelWidth, BoxHeight);
        // An index of -1 would be outside the arrays, so the list and its label are kept in
        // members of their own.
        if (r.entry < 0) {
            combo1_ = new QComboBox(client);
            combo1_->setObjectName(QStringLiteral("Combo1"));
            combo1_->setGeometry(boxRect);
            comboLabel_ = MakeLabel(client, r.caption, combo1_, labelRect);
        } else {
            labels_[r.entry] =
                MakeLabel(client, r.caption, makeEntry(client, r.entry, boxRect), labelRect);
        }
        top += RowStep;
    }
    const char* const captions[2] = {"&OK", "&Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]), client);
        b->setObjectName(QStringLiteral("OKButton_%1").arg(i));
        b->setProperty("Index", i);
        // Counted back from the right edge at 6135: OK starts at 6135 - 2190 - 120 = 3825 and ends
        // at 4920, and Cancel runs from 5040 to 6135, which leaves 120 between them.
        b->setGeometry(
            Twips::Rect(WideBoxLeft + WideBoxWidth - (2 - i) * ButtonWidth - (1 - i) * 120,
                        ButtonTop, ButtonWidth, ButtonHeight));
        // The index is captured by value, since the loop variable is gone when the click comes.
        connect(b, &QPushButton::clicked, this, [this, i] { OKButton_Click(i); });
        okButtons_[i] = b;
    }
}

void SetupForm::BuildMenus() {
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    AddMenuEntry(file, "mnuExit", QStringLiteral("E&xit"), {}, [this] { mnuExit_Click(); });
    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddMenuEntry(help, "mnuOnlineHelp", QStringLiteral("Online &Help"), {},
                 [] { ShowOnlineHelp(); });
}

QLineEdit* SetupForm::Entry(int i) const {
    // No row uses 8, so that element keeps its initial nullptr and needs no test of its own.
    return i >= 0 && i < EntryCount ? entries_[i] : nullptr;
}

QLabel* SetupForm::LabelOf(int i) const {
    if (i == -1) return comboLabel_;
    return i >= 0 && i < EntryCount ? labels_[i] : nullptr;
}

void SetupForm::Form_Load() {
    move(0, 0);
    // The list must be filled before setCurrentIndex below, which cannot select an entry that is
    // not there yet.
    for (const char* e : StartupEntries)
        combo1_->addItem(QString::fromLatin1(e));
    LoadSettings(); // the file's values, not those changed since start-up by other means
    System::DoEvents();
    const AppState& a = App();
    entries_[0]->setText(Decimal(a.WidthSetting));
    entries_[1]->setText(Decimal(a.HeightSetting));
    entries_[2]->setText(Decimal(a.WindowStateSetting));
    entries_[3]->setText(Decimal(a.MagnificationSetting));
    entries_[9]->setText(a.MagnificationListText);
    entries_[5]->setText(Decimal(a.PrintOffsetLeft));
    entries_[6]->setText(Decimal(a.PrintOffsetTop));
    entries_[10]->setText(a.OptionsText);
    entries_[4]->setText(a.DriveSubstitutionSetting);
    entries_[7]->setText(a.FixedPath);
    // A stored value outside 0 to 3, such as 7, leaves the list with nothing selected. OK then
    // writes -1 unless the user picks an entry.
    combo1_->setCurrentIndex(a.StartupWindow >= 0 && a.StartupWindow <= 3 ? a.StartupWindow : -1);
}

void SetupForm::OKButton_Click(int index) {
    if (index == 0)
        WriteAndApply();
    else
        close();
}

void SetupForm::mnuExit_Click() {
    close();
}

// Unloading: the next show loads the dialog afresh from the file.
void SetupForm::closeEvent(QCloseEvent* event) {
    // Done before the window is deleted, so that the next ShowSetupForm builds a new one and is
    // not handed this one.
    UnregisterForm(QStringLiteral("SetupForm"), this);
    QWidget::closeEvent(event);
}

void SetupForm::WriteAndApply() {
    // Most boxes are saved without blanks at their ends; State and MagnificationList are saved
    // exactly as typed.
    auto trimmed = [this](int i) { return entries_[i]->text().trimmed(); };
    auto typed = [this](int i) { return entries_[i]->text(); };
    const QString windows = QStringLiteral("Windows"), print = QStringLiteral("Print"),
                  database = QStringLiteral("Database");
    // The key names differ from some captions: Scale is stored as Magnification, and Substitute
    // Drive as Substitution.
    const QList<Profile::Entry> keys = {
        {windows, QStringLiteral("Width"), trimmed(0)},
        {windows, QStringLiteral("Height"), trimmed(1)},
        {windows, QStringLiteral("State"), typed(2)},
        {windows, QStringLiteral("Magnification"), trimmed(3)},
        {windows, QStringLiteral("Startup"), QString::number(combo1_->currentIndex())},
        {windows, QStringLiteral("MagnificationList"), typed(9)},
        {windows, QStringLiteral("Options"), trimmed(10)},
        {print, QStringLiteral("LeftOffset"), trimmed(5)},
        {print, QStringLiteral("TopOffset"), trimmed(6)},
        {database, QStringLiteral("Substitution"), trimmed(4)},
        {database, QStringLiteral("FixedPath"), trimmed(7)},
    };
    // A file that cannot be written is reported and nothing changes; the dialog stays
    // open with what was typed.
    if (!SaveSettings(keys)) return;
    // Reached only once the file is written, so a failed save leaves AppState as it was. These
    // three are set straight from the boxes, the option words in lower case, before LoadSettings
    // reads the file again.
    AppState& a = App();
    a.OptionsText = trimmed(10).toLower();
    a.PrintOffsetLeft = float(LeadingNumber(trimmed(5)));
    a.PrintOffsetTop = float(LeadingNumber(trimmed(6)));
    System::DoEvents();
    LoadSettings();
    close();
}

SetupForm* ShowSetupForm() {
    auto* w = LoadForm<SetupForm>(QStringLiteral("SetupForm"), App().MainWindow);
    w->show();
    // show() alone does not bring a window that is already open to the front.
    w->raise();
    w->activateWindow();
    return w;
}
