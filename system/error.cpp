/*
 * Keeps the handler for the program's own faults and catches what event handlers throw: RunHandler
 * logs an Error and sends anything else to ReportUnexpectedError.
 */
#include "system/error.h"

#include <QtGlobal>
#include <utility>

namespace {
UnexpectedErrorHandler& handler() {
    static UnexpectedErrorHandler h;
    return h;
}
} // namespace

UnexpectedErrorHandler SetUnexpectedErrorHandler(UnexpectedErrorHandler h) {
    return std::exchange(handler(), std::move(h));
}

void ReportUnexpectedError(const QString& what) {
    if (handler())
        handler()(what);
    else
        qCritical("Unexpected error: %s", qUtf8Printable(what));
}

void RunHandler(const std::function<void()>& h) {
    // Error derives from std::exception, so its clause has to stay first.
    try {
        h();
    } catch (const Error& e) {
        qWarning("Error %d passed over: %s", e.number(), qUtf8Printable(e.text()));
    } catch (const std::exception& e) {
        ReportUnexpectedError(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportUnexpectedError(QStringLiteral("an exception of unknown type"));
    }
}
