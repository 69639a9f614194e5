// The entry boxes, their labels and the scroll bar of the entry window.
#include "editform.h"
#include "filingframe.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/ports/imagingport.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
const QColor FocusYellow(0xFF, 0xFF, 0x80);

void SetBoxBackground(QLineEdit* box, const QColor& c) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, c);
    box->setPalette(p);
}

// A key of one of the window's own menu entries belongs to that entry, not to the box's
// own key bindings (on X11 a text box takes Ctrl+U to erase its line, which would swallow
// Update Record and the text typed). The clipboard and undo keys stay the box's.
bool IsWindowMenuKey(const QWidget* window, const QKeyEvent* key) {
    for (QKeySequence::StandardKey own :
         {QKeySequence::Undo, QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste})
        if (key->matches(own)) return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* a : window->findChildren<QAction*>())
        if (a->isEnabled() && !a->shortcut().isEmpty() &&
            a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return true;
    return false;
}
} // namespace

int Editform::EntryIndexOf(QObject* o) const {
    if (!o) return -1; // not a box not yet made
    for (int i = 0; i < EntryCount; ++i)
        if (entries_[i] == o) return i;
    return -1;
}

int Editform::LabelIndexOf(QObject* o) const {
    if (!o) return -1;
    for (int i = 0; i < EntryCount; ++i)
        if (labels_[i] == o) return i;
    return -1;
}

int Editform::FieldTypeOf(int i) const {
    const auto& def = App().EditTableDef;
    if (!def || i < 0 || i >= def->FieldCount()) return FieldType::Other;
    return def->Field(i).Type;
}

bool Editform::eventFilter(QObject* watched, QEvent* event) {
    if (const int i = EntryIndexOf(watched); i >= 0) {
        switch (event->type()) {
        case QEvent::FocusIn:
            return EntryFocusIn(i);
        case QEvent::FocusOut:
            if (auto* fe = static_cast<QFocusEvent*>(event);
                fe->reason() == Qt::ActiveWindowFocusReason ||
                fe->reason() == Qt::PopupFocusReason || fe->reason() == Qt::MenuBarFocusReason)
                return false;
            return EntryFocusOut(i);
        case QEvent::KeyPress:
            return EntryKeyPress(i, static_cast<QKeyEvent*>(event));
        case QEvent::ShortcutOverride:
            if (!IsWindowMenuKey(this, static_cast<QKeyEvent*>(event))) return false;
            event->ignore();
            return true;
        case QEvent::MouseButtonDblClick:
            if (i == App().ImagefileEntryIndex) {
                // With no image (no image window, or one showing no file) the box keeps
                // its path: an empty one would be saved with the record.
                ImageMan* image = Imaging().CurrentImageComponent();
                const QString shown = image ? image->FileName() : QString();
                if (!shown.isEmpty()) entries_[i]->setText(shown);
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    if (const int i = LabelIndexOf(watched); i >= 0) {
        if (event->type() == QEvent::MouseButtonPress) {
            FocusEntry(i);
            return true;
        }
        return false;
    }
    if ((watched == client_ || watched == filing_ || watched == actionbox_) &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter))
        ClearActionbox();
    return QMdiSubWindow::eventFilter(watched, event);
}

bool Editform::EntryFocusIn(int i) {
    SetBoxBackground(entries_[i], FocusYellow);
    session().focusedEntryIndex = i;
    return false;
}

bool Editform::EntryFocusOut(int i) {
    if (QWidget* list = findChild<QWidget*>(QStringLiteral("Asciilist"))) list->hide();
    QLineEdit* box = entries_[i];
    SetBoxBackground(box, Qt::white);
    if (box->text().trimmed().isEmpty()) {
        if (!box->text().isEmpty()) box->setText(QString());
        return false;
    }
    if (!EntryTextAccepted(box->text(), FieldTypeOf(i))) {
        Dialogs().Beep();
        box->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

bool Editform::EntryKeyPress(int i, QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier) return false;
        Dialogs().SendKey(Qt::Key_Tab);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (event->modifiers() & ~Qt::KeypadModifier) return false;
        const int target = event->key() == Qt::Key_Up ? i - 1 : i + 1;
        FocusEntry(target);
        return true;
    }
    default:
        return false;
    }
}

void Editform::ScrollTo(int value) {
    picture1_->move(0, Twips::ToPixels(-375.0 * value));
    FocusEntry(session().focusedEntryIndex);
}
