#include "shownnumber.h"

#include "archive/values.h"
#include "system/error.h"

#include <sqlite3.h>

namespace QueryStatement {
namespace {
void ShownNumber(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 2) return;
    sqlite3_value* v = argv[0];
    QVariant value;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(context);
        return;
    case SQLITE_INTEGER:
        value = QVariant(qint64(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT:
        value = QVariant(sqlite3_value_double(v));
        break;
    default:
        // A text or blob stored in a number field is shown as it is.
        sqlite3_result_value(context, v);
        return;
    }
    const QByteArray text = Values::ToText(value, sqlite3_value_int(argv[1])).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}
} // namespace

void RegisterShownNumber(sqlite3* db) {
    const int rc = sqlite3_create_function_v2(db, ShownNumberFunction, 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              ShownNumber, nullptr, nullptr, nullptr);
    // SQLite refuses to replace a function while statements run ("busy"), which it only
    // says when the function is there already.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        throw Error(3000, QStringLiteral("Cannot register %1: %2")
                              .arg(QLatin1String(ShownNumberFunction),
                                   QString::fromUtf8(sqlite3_errstr(rc))));
}
} // namespace QueryStatement
