#pragma once
// Values between the program and a PostgreSQL server: every parameter sent as text in
// the server's input form (bytea as binary), every column read back as the program's
// value of the field's type.
#include <QByteArray>
#include <QVariant>
#include <QVariantList>
#include <libpq-fe.h>
#include <vector>

namespace PgValues {
// The parameters of one statement, as libpq takes them (null pointers for null values).
struct Bound {
    explicit Bound(const QVariantList& params);
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
};
// Column col of row as a value of the field type code (Other: by the server's type):
// yes/no as bool, whole numbers as int, the others as double, dates as QDate (at midnight)
// or QDateTime (UTC, no zone), bytea as QByteArray, texts as QString; null stays null.
QVariant Read(const PGresult* r, int row, int col, int typeCode);
} // namespace PgValues
