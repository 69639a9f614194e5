/*
 * Answers the program's requests for message boxes, typed text, beeps and key presses through one
 * replaceable service. Dialogs() looks up the installed service on each call and falls back to the
 * static Qt one, so callers need no change when another is installed. The Qt service blocks in a
 * modal dialog and maps the button to a MsgResult; the scripted one records the call and takes its
 * result from a queue. Both share the default title and the key delivery helper.
 */
#include "widgets/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

namespace {
QtDialogs g_qt;
DialogService* g_service = nullptr;
QString g_title = QStringLiteral("Filomat");

// The return after the switch serves a value outside the enum, which gets a lone OK button.
QMessageBox::StandardButtons standardButtons(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK: return QMessageBox::Ok;
    case MsgButtons::OKCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MsgResult firstButton(MsgButtons b) {
    switch (b) {
    case MsgButtons::OK:
    case MsgButtons::OKCancel: return MsgResult::OK;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo: return MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Retry;
    }
    return MsgResult::OK;
}

// What a scripted box answers when the test queued nothing: the first button, except that
// an unanswered Retry/Cancel question cancels, so that a retry loop cannot run forever.
MsgResult unansweredResult(MsgButtons b) {
    return b == MsgButtons::RetryCancel ? MsgResult::Cancel : firstButton(b);
}
} // namespace

DialogService& Dialogs() { return g_service ? *g_service : g_qt; }
// The pointer is stored as it comes, so the service must stay alive while installed. Nothing is
// stacked: the end of a nested ScriptedDialogs::Scope brings back the Qt service, not the outer
// script.
void SetDialogs(DialogService* service) { g_service = service; }
void SetDefaultDialogTitle(const QString& title) { g_title = title; }
QString DefaultDialogTitle() { return g_title; }

// The focus widget gets the key, else the active window; with neither, the key is dropped.
// sendEvent runs the handlers before it returns and takes no ownership, so both events can live on
// the stack.
void DeliverKeyToActiveWindow(int qtKey, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

MsgResult QtDialogs::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MsgIcon::None: break;
    case MsgIcon::Critical: qicon = QMessageBox::Critical; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::Exclamation: qicon = QMessageBox::Warning; break;
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    }
    QMessageBox box(qicon, title.isEmpty() ? g_title : title, QString(), standardButtons(buttons),
                    QApplication::activeWindow());
    // Names are shown as typed: a file named "<h1>Big.MDB" is text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResult::OK;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: break;
    }
    // Closing the box with Esc or its close button answers Cancel where there is one.
    return buttons == MsgButtons::OK ? MsgResult::OK
           : buttons == MsgButtons::YesNo ? MsgResult::No
                                           : MsgResult::Cancel;
}

QString QtDialogs::InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                            bool* cancelled) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? g_title : title);
    box.setInputMode(QInputDialog::TextInput);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    // QInputDialog has no text format setting of its own, so it is set on its labels, once the
    // prompt is in place. A prompt with "<b>" in it then shows those characters.
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    const bool ok = box.exec() == QDialog::Accepted;
    if (cancelled) *cancelled = !ok;
    return ok ? box.textValue() : QString();
}

void QtDialogs::Beep() { QApplication::beep(); }

void QtDialogs::SendKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    DeliverKeyToActiveWindow(qtKey, modifiers);
}

// The call is recorded first, then onCall runs, and only then is an answer taken. A callback thus
// finds its own call in the list and can still queue the answer to this very box.
MsgResult ScriptedDialogs::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon,
                                  const QString& title) {
    Call c;
    c.kind = QStringLiteral("MsgBox");
    c.text = text;
    c.title = title.isEmpty() ? g_title : title;
    c.icon = icon;
    c.buttons = buttons;
    calls.append(c);
    if (onCall) onCall(c);
    if (!answers.isEmpty()) {
        // An answer of the wrong type is used up too: a text queued before a YesNo box is
        // discarded and the box returns Yes. An int is cast without a look at the buttons, so 7
        // gives No.
        QVariant a = answers.dequeue();
        if (a.typeId() == QMetaType::Int) return MsgResult(a.toInt());
    }
    return unansweredResult(buttons);
}

QString ScriptedDialogs::InputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText, bool* cancelled) {
    Call c;
    c.kind = QStringLiteral("InputBox");
    c.text = prompt;
    c.title = title.isEmpty() ? g_title : title;
    c.defaultText = defaultText;
    calls.append(c);
    if (onCall) onCall(c);
    QVariant a = answers.isEmpty() ? QVariant() : answers.dequeue();
    // A queued empty text counts as typed, so *cancelled becomes false; an empty queue, a null
    // answer or a MsgResult cancels. The default text is only recorded, so a test that wants it
    // returned must queue it.
    bool isCancel = !a.isValid() || a.typeId() != QMetaType::QString;
    if (cancelled) *cancelled = isCancel;
    return isCancel ? QString() : a.toString();
}

void ScriptedDialogs::Beep() {
    Call c;
    c.kind = QStringLiteral("Beep");
    calls.append(c);
}

void ScriptedDialogs::SendKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    Call c;
    c.kind = QStringLiteral("SendKey");
    c.key = qtKey;
    calls.append(c);
    // Delivered after recording, so calls made by the key's handlers follow it in the list.
    if (deliverKeys) DeliverKeyToActiveWindow(qtKey, modifiers);
}

QList<ScriptedDialogs::Call> ScriptedDialogs::messages() const {
    QList<Call> r;
    for (const Call& c : calls)
        if (c.kind == QLatin1String("MsgBox")) r.append(c);
    return r;
}

int ScriptedDialogs::beeps() const {
    int n = 0;
    for (const Call& c : calls)
        if (c.kind == QLatin1String("Beep")) ++n;
    return n;
}
