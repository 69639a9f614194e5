/*
 * Converts values both ways between QVariant and libpq. Bound lays out a statement's parameters as
 * the parallel arrays libpq takes; each non-null pointer leads into the text kept beside it, so a
 * Bound has to outlive the call that uses its pointers. Read goes the other way: it settles on a
 * field type, from the caller or else from the column's server type, and parses the text form of
 * the cell.
 */
#include "archive/pgvalues.h"

#include "archive/dao.h"
#include "archive/values.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace PgValues {
Bound::Bound(const QVariantList& params)
    : texts(params.size()), values(params.size()), lengths(params.size()), formats(params.size()) {
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (!v.isValid() || v.isNull()) {
            values[i] = nullptr;
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: texts[i] = v.toBool() ? "true" : "false"; break;
        case QMetaType::Double:
        // Seventeen significant digits bring a finite double back unchanged: 0.1 goes out as
        // 0.10000000000000001 and reads as 0.1 again.
        case QMetaType::Float: texts[i] = QByteArray::number(v.toDouble(), 'g', 17); break;
        case QMetaType::QDate: texts[i] = v.toDate().toString(Qt::ISODate).toLatin1(); break;
        case QMetaType::QDateTime:
            texts[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
            break;
        case QMetaType::QByteArray:
            texts[i] = v.toByteArray();
            // Format 1 marks a binary parameter, so the bytes need no escaping and may hold zeros;
            // libpq then relies on the length.
            formats[i] = 1;
            break;
        default: texts[i] = v.toString().toUtf8();
        }
        values[i] = texts[i].constData();
        lengths[i] = int(texts[i].size());
    }
}

QVariant Read(const PGresult* r, int row, int col, int typeCode) {
    if (PQgetisnull(r, row, col)) return QVariant();
    const char* raw = PQgetvalue(r, row, col);
    const int n = PQgetlength(r, row, col);
    int code = typeCode;
    if (code == FieldType::Other) {
        switch (PQftype(r, col)) {
        case 16: code = FieldType::YesNo; break;
        case 21: case 23: code = FieldType::Long; break;
        // Returned at once as a 64-bit number, because the whole-number case below would narrow it
        // to int.
        case 20: return QVariant(QByteArray(raw, n).toLongLong());
        case 700: case 701: case 1700: code = FieldType::Double; break;
        case 1082: case 1114: code = FieldType::DateTime; break;
        case 17: code = FieldType::LongBinary; break;
        default: return QVariant(QString::fromUtf8(raw, n));
        }
    }
    switch (code) {
    case FieldType::YesNo:
        return QVariant(raw[0] == 't' || raw[0] == '1' || raw[0] == '-');
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        // Parsing by way of double accepts a text with a fraction or exponent: "12.0" gives 12,
        // where toInt would give 0.
        return QVariant(int(QByteArray(raw, n).toDouble()));
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
        return QVariant(QByteArray(raw, n).toDouble());
    case FieldType::DateTime: {
        const QString t = QString::fromLatin1(raw, n);
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (!d.isValid()) return QVariant(t);
        // In "2024-05-01 13:45:10.25" the time starts at offset 11 and eight characters are taken,
        // so fractions of a second are dropped.
        const QTime time = t.size() > 10 ? QTime::fromString(t.mid(11, 8), Qt::ISODate) : QTime();
        if (!time.isValid() || time == QTime(0, 0)) return QVariant(d);
        return QVariant(Values::Naive(d, time));
    }
    case FieldType::Binary:
    case FieldType::LongBinary: {
        size_t len = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &len);
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(len));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(raw, n));
    }
}

} // namespace PgValues
