#pragma once
// Message boxes, the input box, the beep and sending a key to the program's own
// active window all go through this one interface. The program uses Dialogs()
// everywhere; the Qt implementation shows real modal boxes, the scripted one
// (tests) records every call and answers from a queue.
#include <QList>
#include <QQueue>
#include <QString>
#include <QVariant>

// Buttons and icons as the classic message box numbered them.
enum class MsgButtons { OK = 0, OKCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

class DialogService {
public:
    virtual ~DialogService() = default;
    // A modal message box. An empty title shows the application's title.
    virtual MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OK,
                             MsgIcon icon = MsgIcon::None, const QString& title = QString()) = 0;
    // The input box: returns the typed text, or "" when cancelled (as the classic box did);
    // *cancelled tells the two apart where a caller cares.
    virtual QString InputBox(const QString& prompt, const QString& title = QString(),
                             const QString& defaultText = QString(), bool* cancelled = nullptr) = 0;
    virtual void Beep() = 0;
    // Sends a key press (and release) to the program's own active window (Tab, F1).
    virtual void SendKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) = 0;
};

// The service in force; a QtDialogs by default.
DialogService& Dialogs();
// Installs a service (not owned); nullptr restores the Qt one.
void SetDialogs(DialogService* service);
// The title used when a message box gives none (the application title).
void SetDefaultDialogTitle(const QString& title);
QString DefaultDialogTitle();

class QtDialogs : public DialogService {
public:
    MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                     bool* cancelled) override;
    void Beep() override;
    void SendKey(int qtKey, Qt::KeyboardModifiers modifiers) override;
};

// For tests: records each call and answers from a queue. Install it with
// ScriptedDialogs::Scope so that it is removed again at the end of the test.
class ScriptedDialogs : public DialogService {
public:
    struct Call {
        QString kind; // "MsgBox", "InputBox", "Beep", "SendKey"
        QString text;
        QString title;
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons = MsgButtons::OK;
        QString defaultText; // InputBox
        int key = 0;         // SendKey
    };
    QList<Call> calls;
    // Answers, taken in order: a MsgResult for a message box, a QString for an input box
    // (a null QVariant cancels an input box). An empty queue answers a message box with
    // its first button (OK, Yes, Abort) except that Retry/Cancel answers Cancel, so that an
    // unanswered retry loop ends; an input box is answered "" (cancelled).
    QQueue<QVariant> answers;
    // Called after each message box is recorded, before it returns (tests may act there).
    std::function<void(const Call&)> onCall;
    // When true, SendKey also delivers the key to the active window as the Qt service does.
    bool deliverKeys = false;

    MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title) override;
    QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                     bool* cancelled) override;
    void Beep() override;
    void SendKey(int qtKey, Qt::KeyboardModifiers modifiers) override;

    QList<Call> messages() const; // the MsgBox calls only
    int beeps() const;
    void answer(MsgResult r) { answers.enqueue(QVariant::fromValue(int(r))); }
    void answerText(const QString& t) { answers.enqueue(QVariant(t)); }
    void answerCancel() { answers.enqueue(QVariant()); }

    struct Scope {
        explicit Scope(ScriptedDialogs& d) { SetDialogs(&d); }
        ~Scope() { SetDialogs(nullptr); }
    };
};

// Delivers a key press and release to the application's focus widget (or active window).
void DeliverKeyToActiveWindow(int qtKey, Qt::KeyboardModifiers modifiers);
