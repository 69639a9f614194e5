#pragma once
// A failure of the platform: an error number and a message text. Every engine,
// image, file and printer operation reports failure by throwing one of these.
#include <QString>
#include <exception>
#include <functional>

class Error : public std::exception {
public:
    Error(int number, QString text)
        : number_(number), text_(std::move(text)), utf8_(text_.toUtf8()) {}
    int number() const { return number_; }
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    int number_;
    QString text_;
    QByteArray utf8_;
};

// Well-known error numbers shared across the program.
namespace ErrorNumber {
constexpr int TypeMismatch = 13;      // "Type mismatch"
constexpr int FileNotFound = 53;      // "File not found"
constexpr int PermissionDenied = 70;  // "Permission denied"
constexpr int PathNotFound = 76;      // "Path not found"
constexpr int InvalidProperty = 380;  // "Invalid property value"
constexpr int NoCurrentRecord = 3021; // "No current record."
constexpr int UpdateWithoutEdit = 3020;
// A save found the record changed by another program since it was shown.
constexpr int ChangedByOther = 3197;
constexpr int NotADatabase = 3343; // unrecognised database format
constexpr int ItemNotFound = 3265; // "Item not found in this collection."
constexpr int DatabaseLocked = 3045;
constexpr int ReadOnlyDatabase = 3027;
} // namespace ErrorNumber

// Runs one step of a handler that ignores errors and goes on with the next step.
// Returns true when the step succeeded. Only our Error is ignored: anything else is a
// fault of the program and goes on to the caller, up to RunHandler.
inline bool IgnoreErrors(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// The top-level handler of the program's own faults (an exception other than Error that
// no handler caught). The default one logs the text; tests install one that fails.
using UnexpectedErrorHandler = std::function<void(const QString& what)>;
// Installs handler (an empty one puts back the default) and returns the one before.
UnexpectedErrorHandler SetUnexpectedErrorHandler(UnexpectedErrorHandler handler);
void ReportUnexpectedError(const QString& what);

// Runs an event handler (a menu entry, a toolbar button) where no exception may escape
// into the window system: an Error that its steps left over is logged and passed over,
// anything else goes to the top-level handler.
void RunHandler(const std::function<void()>& handler);

// Runs a step and hands back the error it raised, if any (number 0 when none).
inline Error CatchError(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        return Error(-1, QString::fromUtf8(e.what()));
    }
    return Error(0, QString());
}
