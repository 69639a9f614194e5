// The entry aids of the entry window: AutoText, Repeat, templates, the special-character
// list, hard return, the Edit menu's clipboard and undo, and the search by leading
// characters. Each works on the window's focused box.
#include "editform.h"
#include "entryaids.h"
#include "widgets/classicfont.h"
#include "widgets/dialogs.h"
#include "archive/sqltext.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/appstate.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>

namespace {
// Hands the key presses of the boxes to a function while it wants them.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(QObject*, QKeyEvent*)> keys)
        : QObject(parent), keys_(std::move(keys)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::KeyPress && keys_(watched, static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QObject*, QKeyEvent*)> keys_;
};

struct Hourglass {
    Hourglass() { System::SetHourglass(true); }
    ~Hourglass() { System::SetHourglass(false); }
};
} // namespace

QLineEdit* Editform::FocusedBox() const {
    return qobject_cast<QLineEdit*>(focusWidget());
}

void Editform::AutoText() {
    InsertAutoText(FocusedBox());
}

void Editform::Repeat() {
    const int i = EntryIndexOf(FocusedBox());
    if (i < 0) return;
    // Only boxes 0 to 15 are remembered at Confirm.
    if (i >= RememberedCount) {
        Dialogs().Beep();
        return;
    }
    SetEntryText(i, App().RepeatValues.value(i));
    Dialogs().SendKey(Qt::Key_Tab);
}

void Editform::CreateTemplate() {
    QStringList& t = App().TemplateValues;
    t.clear();
    for (int i = 0; i < RememberedCount; ++i)
        t.append(EntryText(i));
}

void Editform::PostTemplate() {
    const QStringList& t = App().TemplateValues;
    for (int i = 0; i < RememberedCount; ++i) {
        if (i == App().ImagefileEntryIndex && !EntryText(i).isEmpty()) continue;
        SetEntryText(i, t.value(i));
    }
}

void Editform::BuildAsciilist() {
    asciilist_ = new QListWidget(client_);
    asciilist_->setObjectName(QStringLiteral("Asciilist"));
    asciilist_->setAccessibleName(QStringLiteral("ASCII Characters"));
    asciilist_->setFont(ClassicFont(12));
    asciilist_->addItems(SpecialCharacterRows());
    // The list never takes the focus: the box keeps its caret, and a box that loses the
    // focus hides the list.
    asciilist_->setFocusPolicy(Qt::NoFocus);
    asciilist_->hide();
    connect(asciilist_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Asciilist_Click(asciilist_->row(item)); });
    // While the list is shown, the box's arrow keys choose a row, Enter takes it and Esc
    // closes the list.
    auto* keys = new KeyFilter(this, [this](QObject* watched, QKeyEvent* e) {
        if (!asciilist_->isVisible() || watched != Entry(asciiTargetIndex_)) return false;
        const int row = asciilist_->currentRow();
        switch (e->key()) {
        case Qt::Key_Down:
            asciilist_->setCurrentRow(qMin(row + 1, asciilist_->count() - 1));
            return true;
        case Qt::Key_Up:
            asciilist_->setCurrentRow(qMax(row - 1, 0));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Asciilist_Click(row);
            return true;
        case Qt::Key_Escape:
            asciilist_->hide();
            return true;
        default:
            return false;
        }
    });
    // Boxes made later lie past the table's fields and are never shown.
    for (QLineEdit* box : entries_)
        if (box) box->installEventFilter(keys);
}

void Editform::ShowAsciiList() {
    if (!asciilist_) BuildAsciilist();
    const int focused = EntryIndexOf(FocusedBox());
    asciiTargetIndex_ = focused >= 0 ? focused : FocusedEntryIndex();
    asciilist_->setGeometry(Twips::Rect(0, 480, 915, 2430));
    asciilist_->setCurrentRow(0);
    asciilist_->show();
    asciilist_->raise();
}

void Editform::Asciilist_Click(int row) {
    const QChar c = SpecialCharacter(row);
    if (!c.isNull())
        if (QLineEdit* box = Entry(asciiTargetIndex_)) box->insert(QString(c));
    asciilist_->hide();
}

void Editform::HardReturn() {
    QLineEdit* box = FocusedBox();
    if (!box) return;
    // Only a box bound to a memo field holds more than one line; a one-line field would
    // store the break inside its value, so there the command only beeps.
    const int i = EntryIndexOf(box);
    if (i < 0 || FieldTypeOf(i) != FieldType::Memo) {
        Dialogs().Beep();
        return;
    }
    box->insert(QStringLiteral("\r\n"));
}

void Editform::UpdateEditMenu() {
    QLineEdit* box = FocusedBox();
    const bool selected = box && box->hasSelectedText();
    auto set = [this](const char* name, bool on) {
        if (QAction* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(on);
    };
    set("mnuPaste", QGuiApplication::clipboard()->mimeData() &&
                        QGuiApplication::clipboard()->mimeData()->hasText());
    set("mnuCut", selected);
    set("mnuCopy", selected);
    set("mnuUndo", box && box->isUndoAvailable());
}

void Editform::EditUndo() {
    if (QLineEdit* box = FocusedBox()) box->undo();
}

void Editform::EditCopy() {
    QLineEdit* box = FocusedBox();
    if (!box) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (box->hasSelectedText()) clipboard->setText(box->selectedText());
}

void Editform::EditCut() {
    QLineEdit* box = FocusedBox();
    if (!box) return;
    EditCopy();
    if (box->hasSelectedText()) box->del();
}

void Editform::EditPaste() {
    if (QLineEdit* box = FocusedBox()) box->paste();
}

void Editform::Search() {
    const QString title = QStringLiteral("Search");
    const int i = EntryIndexOf(FocusedBox());
    if (i < 0) {
        Dialogs().InputBox(QString(), title);
        return;
    }
    const QString field = labels_[i]->text();
    const QString answer = Dialogs().InputBox(SearchPrompt(field), title);
    // A blank answer (Cancel too) begins every value.
    const QString typed = answer.trimmed().isEmpty() ? QString() : answer;
    Hourglass hourglass;
    IgnoreErrors([&] {
        binder_.SetRecordSource(
            QStringLiteral("SELECT * FROM %1 WHERE %2 LIKE ? ESCAPE '\\'")
                .arg(SqlText::QuoteName(App().TableName), SqlText::QuoteName(field)),
            {LeadingCharactersPattern(typed)});
        binder_.Refresh();
        BinderRecordset& rs = binder_.Recordset();
        if (rs.Bof() && rs.Eof()) {
            Dialogs().MsgBox(QStringLiteral("No records found."), MsgButtons::OK,
                             MsgIcon::Exclamation);
            rs.AddNew();
        }
    });
}
