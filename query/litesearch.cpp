/*
 * Builds and runs a search window inside an MDI area. ShowForm finds or creates the window; the
 * constructor lays out controls, buttons and menus, and RunLoadSequence then opens the database,
 * fills the lists from the table's fields and restores the saved positions, in an order where each
 * step uses what the one before left. Buttons, menus and grid events meet in shared methods such
 * as RunQuery and ShowCurrentImage. The open database and table definition live in the shared
 * AppState, not in the window.
 */
#include "litesearch.h"
#include "shell/savesettings.h"

#include "querydefaults.h"
#include "querynavigation.h"
#include "widgets/classicfont.h"
#include "archive/dao.h"
#include "archive/fulltext.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/grid.h"
#include "system/profile.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/childwindow.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <functional>

namespace {
const QString FormName = QStringLiteral("Litesearch");
// In twips: at 96 dpi, 15 twips to the pixel, this is 638 by 388 pixels.
constexpr double DesignWidth = 9570, DesignHeight = 5820;
// What the first design's caption, menu bar and borders took of the window's size.
constexpr double ClassicFrameWidth = 120, ClassicFrameHeight = 690;
constexpr double GridLeft = 180, GridTop = 2520;

void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Twips::Rect(left, top, width, height));
}

// Key preview: sees every key pressed in the window before the focused control does,
// through an application-wide filter that passes every event on.
class KeyPreview : public QObject {
public:
    // The window is also the QObject parent, so the filter cannot outlive it even if closeEvent
    // never runs.
    KeyPreview(QWidget* window, std::function<void(int)> key)
        : QObject(window), window_(window), key_(std::move(key)) {
        qApp->installEventFilter(this);
    }
    ~KeyPreview() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // A key press nobody accepts travels on to the parent widgets and passes here again each
        // time, so key_ must bear being called more than once for one press.
        if (w && (w == window_ || window_->isAncestorOf(w)))
            key_(static_cast<QKeyEvent*>(event)->key());
        return false;
    }

private:
    QWidget* window_;
    std::function<void(int)> key_;
};

// Shows or hides the main toolbar's query navigation buttons 7 and 8.
void ShowQueryButtons(bool visible) {
    IgnoreErrors([visible] {
        if (MDIForm1* main = MainForm()) {
            main->Thebutton(7)->setVisible(visible);
            main->Thebutton(8)->setVisible(visible);
        }
    });
}
} // namespace

// Q_INIT_RESOURCE cannot be used inside a namespace, hence a plain static function at file level.
// It makes the icons available even when they are linked in from a static library.
static void InitIcons() {
    Q_INIT_RESOURCE(litesearch);
}

Litesearch* Litesearch::Instance() {
    return FindForm<Litesearch>(FormName);
}

Litesearch* Litesearch::ShowForm() {
    bool made = false;
    Litesearch* form = LoadForm<Litesearch>(FormName, [] { return new Litesearch; }, &made);
    // Only a new window is loaded; one that is already open keeps its filters, its grid and its
    // database.
    if (made) form->RunLoadSequence();
    QMdiArea* area = form->mdiArea();
    // Taken before show() and raise(), which may themselves change the active window. An already
    // active window gets no state change, so Activated is called directly below; otherwise the
    // windowStateChanged handler does it.
    const bool wasActive = area && area->activeSubWindow() == form;
    form->show();
    form->raise();
    if (area && !wasActive)
        area->setActiveSubWindow(form);
    else
        form->Activated();
    return form;
}

Litesearch::Litesearch(QWidget* parent) : QMdiSubWindow(parent) {
    InitIcons();
    setObjectName(FormName);
    setProperty("Tag", Tag());
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The window is destroyed after closing, so pointers to it must not be kept across code that
    // runs events, unless they are QPointers.
    setAttribute(Qt::WA_DeleteOnClose);

    const ChildFrame frame = BuildChildFrame(this, QStringLiteral("Litesearch"), this);
    QFont bold = ClassicFont();
    bold.setBold(true);
    frame.body->setFont(bold);
    menuBar_ = frame.menuBar;
    client_ = frame.client;

    // The controls come first because they set up client_'s children that later code relies on;
    // client_ and menuBar_ must be set before any of the three Build calls.
    BuildControls();
    BuildButtons();
    BuildMenus();
    SetWindowSize(DesignWidth, DesignHeight);

    keyPreview_ = new KeyPreview(this, [this](int key) {
        if (key == Qt::Key_Escape && !closing_) StopRequested = 1;
    });
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                // Reacts only to the step from inactive to active. Without the test of the earlier
                // state, every other state change of an active window would pull the focus back to
                // the first filter.
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive) && !closing_)
                    Activated();
            });
    AddChildWindow(this);
}

void Litesearch::BuildControls() {
    yellowbox_ = new QLabel(client_);
    yellowbox_->setObjectName(QStringLiteral("yellowbox"));
    yellowbox_->setAttribute(Qt::WA_TranslucentBackground);
    Place(yellowbox_, 1320, 90, 1995, 255);
    // Without mouse tracking, moves are reported only while a button is held, and the hover text
    // would not be cleared.
    yellowbox_->setMouseTracking(true);
    yellowbox_->installEventFilter(this);

    static const char* const andorText[2] = {"And", "Or"};
    static const double andorLeft[2] = {3420, 4140}, andorTop[2] = {150, 120};
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(andorText[i]), client_);
        o->setObjectName(QStringLiteral("Andor_%1").arg(i));
        Place(o, andorLeft[i], andorTop[i], 690, 255);
        andor_[i] = o;
    }
    andor_[0]->setChecked(true);

    struct LabelPlace {
        const char* text;
        double left, top;
    };
    static const LabelPlace labelPlaces[7] = {
        {"Search Field:", 120, 450},  {"Search Operator:", 120, 1050}, {"Filter:", 120, 1620},
        {"Search Field:", 3420, 450}, {"Search Operator:", 3420, 1050}, {"Filter:", 3420, 1620},
        {"List:", 6540, 150}};
    for (int i = 0; i < 7; ++i) {
        auto* l = new QLabel(QString::fromLatin1(labelPlaces[i].text), client_);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        Place(l, labelPlaces[i].left, labelPlaces[i].top, i == 6 ? 1000 : 2895, 270);
        labels_[i] = l;
    }
    // These are the two "Search Field:" captions, one for each filter row.
    for (int i : {0, 3}) {
        QFont f = ClassicFont(9.75);
        f.setBold(true);
        labels_[i]->setFont(f);
    }
    labels_[0]->setMouseTracking(true);
    labels_[0]->installEventFilter(this);

    for (int i = 0; i < 2; ++i) {
        const double left = i == 0 ? 120 : 3420;
        auto* field = new QComboBox(client_);
        field->setObjectName(QStringLiteral("Fieldbox_%1").arg(i));
        Place(field, left, 720, 2895, 300);
        // activated fires only for a choice made by the user, so setCurrentIndex in ReadDefaults
        // does not move the focus.
        connect(field, &QComboBox::activated, this, [this, i] { FocusCriteria(i); });
        fieldbox_[i] = field;
        auto* op = new QComboBox(client_);
        op->setObjectName(QStringLiteral("Operatorbox_%1").arg(i));
        Place(op, left, 1320, 2895, 300);
        connect(op, &QComboBox::activated, this, [this, i] { FocusCriteria(i); });
        operatorbox_[i] = op;
        auto* filter = new QLineEdit(client_);
        filter->setObjectName(QStringLiteral("criteriabox_%1").arg(i));
        Place(filter, left, 1890, i == 0 ? 2955 : 2895, 315);
        criteriabox_[i] = filter;
    }

    selectbox_ = new QListWidget(client_);
    selectbox_->setObjectName(QStringLiteral("Selectbox"));
    selectbox_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Place(selectbox_, 6540, 420, 1635, 1785);

    grid_ = new Grid(client_);
    grid_->setObjectName(QStringLiteral("Thegrid"));
    grid_->move(Twips::Point(GridLeft, GridTop));
    grid_->hide(); // shown by the first search
    connect(grid_, &Grid::DblClick, this, [this] { ShowCurrentImage(); });
    connect(grid_, &Grid::KeyDown, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete) RemoveSelectedRows();
    });
    // Rows can be deleted while a fill is running, so the insertion row has to follow. With
    // fillAt_ at 10, removing 2 rows from row 3 makes it 8; with fillAt_ at 4, removing 5 rows
    // from row 3 puts it inside the gap, so it becomes 3. Rows removed at or after fillAt_ leave
    // it alone.
    connect(grid_, &Grid::RowsRemoved, this, [this](int first, int count) {
        if (fillAt_ >= first + count)
            fillAt_ -= count;
        else if (fillAt_ > first)
            fillAt_ = first;
    });
}

void Litesearch::BuildButtons() {
    static const char* const names[ButtonCount] = {"search", "image", "clear"};
    static const double lefts[ButtonCount] = {60, 420, 780};
    for (int i = 0; i < ButtonCount; ++i) {
        // Hidden holders keep the two pictures of each button: for i = 1, image_up is in slot 21
        // and image_down in slot 41. The highest slot is 42, which is why buttons_ has 43 places;
        // a fourth button needs a larger array.
        for (int offset : {ReleasedOffset, PressedOffset}) {
            auto* holder = new PictureButton(QStringLiteral("Thebutton"), i + offset, client_);
            holder->SetPicture(QPixmap(
                QStringLiteral(":/litesearch/%1_%2.png")
                    .arg(QLatin1String(names[i]), offset == PressedOffset ? "down" : "up")));
            Place(holder, 6900 + 330 * i, offset == PressedOffset ? 2685 : 2340, 360, 330);
            holder->hide();
            buttons_[i + offset] = holder;
        }
        auto* b = new PictureButton(QStringLiteral("Thebutton"), i, client_);
        // Taken from the released holder, so the holders must be made before the visible button.
        b->SetPicture(buttons_[i + ReleasedOffset]->pixmap());
        Place(b, lefts[i], 30, 360, 330);
        buttons_[i] = b;
        connect(b, &PictureButton::MouseMove, this, &Litesearch::ShowHoverText);
        connect(b, &PictureButton::MouseDown, this, [this](int k) {
            buttons_[k]->SetPicture(buttons_[k + PressedOffset]->pixmap());
        });
        // A press that does not end in a click must put the released picture back here, since
        // ButtonClick will not run.
        connect(b, &PictureButton::ClickCancelled, this, [this](int k) {
            buttons_[k]->SetPicture(buttons_[k + ReleasedOffset]->pixmap());
        });
        connect(b, &PictureButton::Click, this, &Litesearch::ButtonClick);
    }
}

PictureButton* Litesearch::Thebutton(int i) const {
    // The slots between the three groups are empty, so an index such as 10 is in range and still
    // gives nullptr.
    return i >= 0 && i < int(buttons_.size()) ? buttons_[i] : nullptr;
}

void Litesearch::ButtonClick(int i) {
    IgnoreErrors([&] {
        buttons_[i]->SetPicture(buttons_[i + ReleasedOffset]->pixmap());
        // Drawn at once, because a search started below can keep the event loop from painting the
        // released button.
        buttons_[i]->repaint();
        // Pending events may close the window; the QPointer turns null once it is destroyed, and
        // then no member may be touched.
        QPointer<Litesearch> self(this);
        System::DoEvents();
        if (!self) return;
        switch (i) {
        case 0:
            RunQuery();
            break;
        case 1:
            ShowCurrentImage();
            break;
        case 2:
            Clear();
            break;
        }
    });
}

void Litesearch::ShowHoverText(int i) {
    static const char* const texts[ButtonCount] = {"Search (F8)", "Display image (F12)",
                                                    "Clear all"};
    if (i >= 0 && i < ButtonCount) yellowbox_->setText(QString::fromLatin1(texts[i]));
}

void Litesearch::SetWindowSize(double width, double height) {
    // The sizes are those of the whole window as first designed; the client area keeps
    // its designed share and this platform's title bar, menu bar and frame go around it.
    SizeChildWindow(this, menuBar_, width, height, ClassicFrameWidth, ClassicFrameHeight);
}

void Litesearch::RunLoadSequence() {
    AppState& a = App();
    setWindowTitle(QStringLiteral("Search Lite"));
    // Searching only reads: an archive this user cannot write is searched read-only.
    // What keeps it from opening at all is said, as is a table that cannot be read.
    Error failed(0, QString());
    // Dropped before opening, so that a failed open leaves both empty and the checks below do not
    // meet the previous window's database.
    a.QueryDatabase.reset();
    a.QueryTableDef.reset();
    {
        auto workspace = a.DefaultWorkspace ? a.DefaultWorkspace : DefaultWorkspace();
        const Error writable = CatchError(
            [&] { a.QueryDatabase = workspace->OpenDatabase(a.DatabaseName, false, false); });
        // The first error is not reported: only when the read-only attempt fails too does failed
        // receive an error.
        if (writable.number() != 0)
            failed = CatchError(
                [&] { a.QueryDatabase = workspace->OpenDatabase(a.DatabaseName, false, true); });
    }
    // On a 1920 by 1080 screen at 96 dpi this gives 28680 by 14880 twips, or 1912 by 992 pixels.
    // The grid then gets 28320 by 11580 twips, or 1888 by 772 pixels.
    const double width = Twips::ScreenWidth() - 120;
    const double height = Twips::ScreenHeight() - 1320;
    IgnoreErrors([&] {
        showNormal();
        move(0, 0);
        SetWindowSize(width, height);
    });
    IgnoreErrors([&] {
        grid_->resize(Twips::Size(width - GridLeft - 180, height - GridTop - 780));
    });
    // Entered only with an open database, so an error from opening is not overwritten by this
    // assignment.
    if (a.QueryDatabase) {
        // A table that is not there is told below, as a table without Imagefile.
        failed = CatchError([&] { a.QueryTableDef = a.QueryDatabase->TableDefByName(a.TableName); });
        if (failed.number() == ErrorNumber::ItemNotFound) failed = Error(0, QString());
    }
    bool hasImagefile = false;
    IgnoreErrors([&] {
        if (!a.QueryTableDef) return;
        const TableDef& def = *a.QueryTableDef;
        // Both field boxes get every field, in table order, so a position in them equals the
        // field's ordinal. The list of fields to show is filled in the first pass only.
        for (int r = 0; r < 2; ++r) {
            for (int j = 0; j < def.FieldCount(); ++j) {
                const FieldInfo& f = def.Field(j);
                fieldbox_[r]->addItem(f.Name);
                // The shared field info has a fixed number of columns; fields beyond it still
                // appear in the boxes but have no entry there.
                if (j < int(a.QueryFieldInfo[0].size())) {
                    a.QueryFieldInfo[0][j] = int16_t(f.Type);
                    // Clamped to what 16 bits hold: a size of 65536 is kept as 32767 instead of
                    // wrapping to 0.
                    a.QueryFieldInfo[1][j] = int16_t(std::min(f.Size, 32767));
                }
                if (r != 0) continue;
                if (f.Name.toUpper() == QLatin1String("IMAGEFILE")) {
                    hasImagefile = true;
                } else {
                    selectbox_->addItem(f.Name);
                    // Imagefile is left out of the list, so list positions and ordinals drift
                    // apart. With fields A, Imagefile, B the list shows A and B, and
                    // selectOrdinals_ holds 0 and 2.
                    selectOrdinals_ << j;
                }
            }
        }
    });
    IgnoreErrors([&] { // the pages' text, when the archive has been read
        // Added after the table's own fields, so their positions still equal their ordinals.
        if (hasImagefile && a.QueryDatabase && HasFullTextIndex(*a.QueryDatabase))
            for (QComboBox* field : fieldbox_)
                field->addItem(QLatin1String(QueryStatement::PageTextField));
    });
    // One message at most: without a readable table, a missing Imagefile would only be a
    // consequence of the failure already told.
    if (failed.number() != 0)
        Dialogs().MsgBox(failed.text(), MsgButtons::OK, MsgIcon::Exclamation);
    else if (!hasImagefile)
        Dialogs().MsgBox(QStringLiteral("The ") + a.TableName.toUpper() +
                             QStringLiteral(" database table does not have a field called "
                                            "'Imagefile'.  You will not be able to do a search."),
                         MsgButtons::OK, MsgIcon::Exclamation);
    for (QComboBox* op : operatorbox_)
        op->addItems(QueryStatement::OperatorTexts());
    // Comes after all boxes and the list are filled, because their counts are passed on and a
    // position can be selected only once its entry exists.
    ReadDefaults();
    ShowQueryButtons(true);
}

void Litesearch::ReadDefaults() {
    const QString& ini = App().IniFile;
    IgnoreErrors([&] {
        using QueryDefaults::Position;
        fieldbox_[0]->setCurrentIndex(Position("Field1", "0", fieldbox_[0]->count(), ini));
        fieldbox_[1]->setCurrentIndex(Position("Field2", "1", fieldbox_[1]->count(), ini));
        operatorbox_[0]->setCurrentIndex(Position("Operator1", "1", operatorbox_[0]->count(), ini));
        operatorbox_[1]->setCurrentIndex(Position("Operator2", "1", operatorbox_[1]->count(), ini));
    });
    // Kept apart from the positions above, so an error there does not cost the list its selection.
    IgnoreErrors([&] {
        const QString list = QueryDefaults::ReadList(ini);
        for (int entry : QueryDefaults::ListSelection(list, selectbox_->count()))
            selectbox_->item(entry)->setSelected(true);
    });
}

void Litesearch::SaveSetting() {
    const QString section = QLatin1String(QueryDefaults::WriteSection);
    // Positions are saved, not names, so they fit only as long as the table keeps its field order.
    // A box without a choice is saved as -1.
    QVector<int> selected;
    for (int i = 0; i < selectbox_->count(); ++i)
        if (selectbox_->item(i)->isSelected()) selected << i;
    // All five in one replacement of the file; a failure is said.
    SaveSettings({{section, QStringLiteral("Field1"), QString::number(fieldbox_[0]->currentIndex())},
                  {section, QStringLiteral("Field2"), QString::number(fieldbox_[1]->currentIndex())},
                  {section, QStringLiteral("Operator1"),
                   QString::number(operatorbox_[0]->currentIndex())},
                  {section, QStringLiteral("Operator2"),
                   QString::number(operatorbox_[1]->currentIndex())},
                  {section, QStringLiteral("List"), QueryDefaults::ListText(selected)}});
}

void Litesearch::Clear() {
    criteriabox_[0]->clear();
    criteriabox_[1]->clear();
}

void Litesearch::ShowCurrentImage() {
    ShowQueryImage(grid_->Row(), grid_->Col());
}

void Litesearch::FocusCriteria(int i) {
    IgnoreErrors([&] { criteriabox_[i]->setFocus(Qt::OtherFocusReason); });
}

void Litesearch::Activated() {
    // Restored first, because a filter box in a minimized window is not visible and could not take
    // the focus.
    if (isMinimized()) showNormal();
    FocusCriteria(0);
}

bool Litesearch::eventFilter(QObject* watched, QEvent* event) {
    // Moving onto the background or a label means the mouse has left the buttons, so their hint
    // goes away. The event itself is passed on.
    if (event->type() == QEvent::MouseMove &&
        (watched == client_ || watched == yellowbox_ || watched == labels_[0]))
        yellowbox_->clear();
    return QMdiSubWindow::eventFilter(watched, event);
}

void Litesearch::closeEvent(QCloseEvent* event) {
    // Set first, so that key presses and state changes arriving during the rest of the closing are
    // ignored.
    closing_ = true;
    ++fillGeneration_; // a fill under way ends
    // Removed now and not with the window, whose destruction may come later, so the
    // application-wide filter stops at once.
    delete keyPreview_;
    keyPreview_ = nullptr;
    // From here on Instance() no longer finds this window, and ShowForm makes a new one.
    UnregisterForm(FormName, this);
    ShowQueryButtons(false);
    QMdiSubWindow::closeEvent(event);
}
