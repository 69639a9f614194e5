#include "editform.h"

#include "filing.h"
#include "filingframe.h"
#include "widgets/imageman.h"
#include "archive/sqltext.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/childwindow.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"
#include "shell/ports/imagingport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QColor LabelBlue(0x00, 0x00, 0x80);

void Place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(Twips::Rect(left, top, width, height));
}
} // namespace

static void InitIcons() {
    Q_INIT_RESOURCE(editform);
}

Editform::Session& Editform::session() {
    static Session s;
    return s;
}

QString Editform::LastActivatedImage() {
    return session().lastActivatedImage;
}

void Editform::ResetWindowState() {
    session() = Session();
}

void Editform::ForgetActivatedImage() {
    session().lastActivatedImage = QStringLiteral("xxxyyyzzz");
}

Editform* Editform::Instance() {
    return FindForm<Editform>(QStringLiteral("Editform"));
}

Editform* Editform::Load() {
    bool made = false;
    auto* form = LoadForm<Editform>(
        QStringLiteral("Editform"), [] { return new Editform; }, &made);
    if (!made) return form;
    const bool loaded = form->RunLoadSequence();
    // The caption is set once the window has its controls and size: the frame elides it
    // anew at every step of building otherwise.
    form->setWindowTitle(QStringLiteral("Data Edit and Indexing"));
    if (!loaded) {
        UnregisterForm(QStringLiteral("Editform"), form);
        form->closing_ = true;
        form->deleteLater();
        return nullptr;
    }
    return form;
}

Editform* Editform::ShowForm() {
    Editform* form = Load();
    if (!form) return nullptr;
    if (QMdiArea* area = form->mdiArea()) {
        // Becoming the active child window runs Activate; a window already active runs it here.
        const bool wasActive = area->activeSubWindow() == form;
        form->show();
        if (area->activeSubWindow() != form)
            area->setActiveSubWindow(form);
        else if (wasActive)
            form->Activate();
    } else {
        form->show();
        form->Activate();
    }
    return form;
}

namespace {
constexpr Qt::WindowFlags FrameFlags = Qt::SubWindow | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowCloseButtonHint;

// The window is made inside the main frame's area from the start: made on its own and
// moved in later, it would be reparented with all its controls and have its frame and
// title worked out again at each step.
QWidget* AreaViewport(QWidget* parent) {
    if (parent) return parent;
    QMdiArea* area = MainMdiArea();
    return area ? area->viewport() : nullptr;
}
} // namespace

Editform::Editform(QWidget* parent)
    : QMdiSubWindow(AreaViewport(parent), FrameFlags), binder_(this) {
    InitIcons();
    setObjectName(QStringLiteral("Editform"));
    setProperty("Tag", Tag());
    if (!parentWidget()) setWindowFlags(FrameFlags);
    setAttribute(Qt::WA_DeleteOnClose);

    const ChildFrame frame = BuildChildFrame(this, QStringLiteral("Editform"), this);
    menuBar_ = frame.menuBar;
    client_ = frame.client;

    BuildControls();
    BuildButtons();
    BuildMenus();
    SetTabOrder();
    // Sized once, by the load, to the column the table's fields make.

    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive) && !closing_)
                    Activate();
            });
    AddChildWindow(this);
}

void Editform::BuildControls() {
    actionbox_ = new QLabel(client_);
    actionbox_->setObjectName(QStringLiteral("Actionbox"));
    Place(actionbox_, 1560, 60, 1935, 195);
    actionbox_->setMouseTracking(true);
    actionbox_->installEventFilter(this);

    filing_ = new FilingFrame(client_);
    Place(filing_, 60, 360, 4515, 1245);
    filing_->setMouseTracking(true);
    filing_->installEventFilter(this);

    picture2_ = new QWidget(client_);
    picture2_->setObjectName(QStringLiteral("Picture2"));
    Place(picture2_, 60, 1650, 4155, 4935);
    picture1_ = new QWidget(picture2_);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    Place(picture1_, 0, 0, 4155, 12000);

    vscroll_ = new QScrollBar(Qt::Vertical, client_);
    vscroll_->setObjectName(QStringLiteral("VScroll1"));
    vscroll_->setRange(0, 12);
    vscroll_->setPageStep(11);
    vscroll_->setSingleStep(1);
    vscroll_->move(Twips::Point(4260, 1680));
    connect(vscroll_, &QScrollBar::valueChanged, this, &Editform::ScrollTo);
    connect(vscroll_, &QScrollBar::sliderMoved, this, &Editform::ScrollTo);

    utility_ = new QLineEdit(client_);
    utility_->setObjectName(QStringLiteral("Utility"));
    utility_->setFrame(false);
    Place(utility_, 6300, 120, 555, 345);
    // It lies outside the window and takes the focus only when told to, never by Tab.
    utility_->setFocusPolicy(Qt::NoFocus);
}

void Editform::BuildButtons() {
    static const char* const names[4] = {"clear", "confirm", "next", "prior"};
    for (int i = 4; i < ButtonArraySize; ++i) {
        auto* holder = new PictureButton(QStringLiteral("Thebutton"), i, client_);
        const bool pressed = i >= 8;
        // Stored uncompressed (BMP), which decodes several times faster than PNG.
        holder->SetPicture(QPixmap(QStringLiteral(":/editform/%1_%2.bmp")
                                       .arg(QLatin1String(names[i % 4]), pressed ? "down" : "up"),
                                   "BMP"));
        holder->hide();
        buttons_[i] = holder;
    }
    // Left to right: prior, next, clear, confirm.
    static const int order[4] = {3, 2, 0, 1};
    int left = 60;
    for (int i : order) {
        auto* b = new PictureButton(QStringLiteral("Thebutton"), i, client_);
        b->SetPicture(buttons_[i + 4]->pixmap());
        Place(b, left, 15, 360, 330);
        left += 360;
        buttons_[i] = b;
        b->setAccessibleName(ActionText(i));
        connect(b, &PictureButton::MouseMove, this, &Editform::ShowActionText);
        connect(b, &PictureButton::MouseDown, this,
                [this](int k) { buttons_[k]->SetPicture(buttons_[k + 8]->pixmap()); });
        connect(b, &PictureButton::ClickCancelled, this,
                [this](int k) { buttons_[k]->SetPicture(buttons_[k + 4]->pixmap()); });
        connect(b, &PictureButton::Click, this, &Editform::ButtonClick);
    }
}

// Tab follows the layout: the buttons left to right, the filing panel row by row, then
// the column of entry boxes from the top and its scroll bar.
void Editform::SetTabOrder() {
    QList<QWidget*> order = {buttons_[3],
                             buttons_[2],
                             buttons_[0],
                             buttons_[1],
                             filing_->Autodelete(),
                             filing_->Autodub(),
                             filing_->Browsebutton(),
                             filing_->Filenamebox(),
                             filing_->Confirmbutton(0),
                             filing_->Confirmbutton(1),
                             filing_->Nextnumberbox(),
                             filing_->Dubbutton()};
    order.append(vscroll_); // the entry boxes go before it as they are made

    ChainTabOrder(order);
}

void Editform::ButtonClick(int i) {
    buttons_[i]->SetPicture(buttons_[i + 4]->pixmap());
    buttons_[i]->repaint(); // the released picture is back on screen before the command runs
    System::DoEvents();
    switch (i) {
    case 0:
        Clear();
        break;
    case 1:
        Confirm();
        break;
    case 2:
        NextRecord();
        break;
    case 3:
        PriorRecord();
        break;
    }
}

QString Editform::ActionText(int button) {
    static const char* const texts[4] = {"Clear screen", "Confirm transaction", "Next record",
                                         "Prior record"};
    return button >= 0 && button < 4 ? QString::fromLatin1(texts[button]) : QString();
}

void Editform::ShowActionText(int button) {
    actionbox_->setText(ActionText(button));
}

void Editform::ClearActionbox() {
    actionbox_->clear();
}

void Editform::SetWindowSize(double width, double height) {
    // Sizes are those of the whole window as first designed, whose caption, menu bar and
    // borders took ClassicFrame twips; the client area keeps its designed size and the
    // window adds this platform's own title bar, menu bar and frame around it.
    SizeChildWindow(this, menuBar_, width, height, ClassicFrameWidth, ClassicFrameHeight);
}

// A window shows only as many boxes as its table has fields, most far fewer than 30:
// each box made costs its share of the wait for the window, so the rest wait until asked.
void Editform::MakeEntries(int last) const {
    for (int i = 0; i <= last && i < EntryCount; ++i) {
        if (entries_[i]) continue;
        auto* label = new QLabel(picture1_);
        label->setObjectName(QStringLiteral("Thelabel_%1").arg(i));
        label->setProperty("Index", i);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, LabelBlue);
        label->setPalette(lp);
        label->setAutoFillBackground(false);
        Place(label, 60, 120 + 300 * i, 1260, 240);
        label->installEventFilter(const_cast<Editform*>(this));
        if (picture1_->isVisible()) label->show(); // as if made with the window
        labels_[i] = label;

        auto* entry = new QLineEdit(picture1_);
        entry->setObjectName(QStringLiteral("Entry_%1").arg(i));
        entry->setProperty("Index", i);
        Place(entry, 1440, 90 + 300 * i, 2400, 288);
        entry->setAutoFillBackground(true);
        entry->installEventFilter(const_cast<Editform*>(this));
        entry->hide();
        // Tab goes from the filing panel down the boxes to the scroll bar.
        QWidget::setTabOrder(i == 0 ? static_cast<QWidget*>(filing_->Dubbutton()) : entries_[i - 1],
                             entry);
        entries_[i] = entry;
    }
}

QLineEdit* Editform::Entry(int i) const {
    if (i < 0 || i >= EntryCount) return nullptr;
    MakeEntries(i);
    return entries_[i];
}

QLabel* Editform::Thelabel(int i) const {
    if (i < 0 || i >= EntryCount) return nullptr;
    MakeEntries(i);
    return labels_[i];
}

QString Editform::EntryText(int i) const {
    return i >= 0 && i < EntryCount && entries_[i] ? entries_[i]->text() : QString();
}

void Editform::SetEntryText(int i, const QString& text) {
    if (text.isEmpty() && EntryText(i).isEmpty()) return; // nothing to make a box for
    if (QLineEdit* box = Entry(i)) box->setText(text);
}

QLineEdit* Editform::ImagefileBox() const {
    return Entry(App().ImagefileEntryIndex);
}

int Editform::FocusedEntryIndex() const {
    return session().focusedEntryIndex;
}

void Editform::FocusEntry(int i) {
    QLineEdit* box = Entry(i);
    if (box && !box->isHidden()) box->setFocus(Qt::OtherFocusReason);
}

void Editform::closeEvent(QCloseEvent* event) {
    ForgetActivatedImage();
    closing_ = true;
    UnregisterForm(QStringLiteral("Editform"), this);
    QMdiSubWindow::closeEvent(event);
}

void Editform::Activate() {
    if (isMinimized() || isMaximized()) showNormal();
    picture1_->update();
    picture2_->update();
    Session& s = session();
    ImageMan* image = Imaging().CurrentImageComponent();
    const QString f = image ? image->FileName() : QString();
    if (f == s.lastActivatedImage) {
        if (s.lastActivatedImage.isEmpty()) FocusEntry(0);
        return;
    }
    FocusEntry(0);
    s.lastActivatedImage = f;
    const QString table = App().TableName;
    const QString imagefileField = App().EditTableDef && App().ImagefileEntryIndex >= 0
                                       ? App().EditTableDef->Field(App().ImagefileEntryIndex).Name
                                       : QStringLiteral("Imagefile");
    IgnoreErrors([&] {
        const SqlText::Lookup lookup =
            SqlText::EqualsLookup(table, imagefileField, App().CurrentImageFile);
        binder_.SetRecordSource(lookup.statement, lookup.params);
    });
    // The last of the image's records, its boxes filled once.
    IgnoreErrors([&] { binder_.RefreshAtLast(); });
    BinderRecordset& rs = binder_.Recordset();
    IgnoreErrors([&] {
        if (rs.Bof() && rs.Eof()) rs.AddNew();
    });
    if (QLineEdit* box = ImagefileBox()) {
        const QString tag = image ? image->Tag() : QString();
        const QString shown = tag.isEmpty() ? f : tag;
        if (box->text() != shown) box->setText(shown); // the record's own value mostly
    }
    if (filing_->AutoDubChecked() && ImagefileBox())
        filing_->Filenamebox()->setText(DubFileName(ImagefileBox()->text()));
}
