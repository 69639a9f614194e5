#include "archive/fieldtypes.h"

#include "archive/dao.h"

#include <QRegularExpression>
#include <array>

namespace FieldTypes {
namespace {
struct Entry {
    std::array<const char*, 4> names; // first one is canonical
    int code;
    int size; // -1: taken from the declaration ("TEXT(n)")
    int wider = 0; // the code of a declaration with a size above 255
};
// Text types keep TEXT affinity in SQLite through their canonical names (LONGTEXT, TEXT(n)),
// so that a memo holding "1.50" is never turned into a number by the store; a decimal is
// held as its exact text for the same reason (DECIMALTEXT). GUIDs are held as their text,
// binary and OLE values as blobs.
constexpr std::array<Entry, 15> kTable{{
    {{"YESNO", "BOOLEAN", "BIT", nullptr}, FieldType::YesNo, 1},
    {{"BYTE", "TINYINT", nullptr, nullptr}, FieldType::Byte, 1},
    {{"SHORT", "SMALLINT", nullptr, nullptr}, FieldType::Integer, 2},
    {{"LONG", "INTEGER", "INT", nullptr}, FieldType::Long, 4},
    {{"CURRENCY", "MONEY", nullptr, nullptr}, FieldType::Currency, 8},
    {{"SINGLE", "REAL", nullptr, nullptr}, FieldType::Single, 4},
    {{"DOUBLE", "FLOAT", nullptr, nullptr}, FieldType::Double, 8},
    {{"DATETIME", "DATE", nullptr, nullptr}, FieldType::DateTime, 8},
    {{"TEXT", "VARCHAR", "CHAR", nullptr}, FieldType::Text, -1, FieldType::Memo},
    {{"LONGTEXT", "MEMO", nullptr, nullptr}, FieldType::Memo, 0},
    {{"BINARY", "VARBINARY", nullptr, nullptr}, FieldType::Binary, -1, FieldType::LongBinary},
    {{"LONGBINARY", "OLEOBJECT", "BLOB", nullptr}, FieldType::LongBinary, 0},
    {{"GUID", "UNIQUEIDENTIFIER", nullptr, nullptr}, FieldType::Guid, 16},
    {{"DECIMALTEXT", nullptr, nullptr, nullptr}, FieldType::Decimal, 16},
    {{nullptr, nullptr, nullptr, nullptr}, FieldType::Other, 0},
}};
constexpr int kDefaultTextSize = 255;
constexpr int kMaxTextSize = 255;

struct Parsed {
    QString word; // upper case
    int length = -1;
    int scale = -1; // the second number of "DECIMALTEXT(18,4)"
    bool valid = false;
};

Parsed Parse(const QString& declared) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([A-Za-z]+)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"));
    Parsed p;
    auto m = re.match(declared);
    if (!m.hasMatch()) return p;
    p.word = m.captured(1).toUpper();
    if (m.capturedLength(2) > 0) p.length = m.captured(2).toInt();
    if (m.capturedLength(3) > 0) p.scale = m.captured(3).toInt();
    p.valid = true;
    return p;
}

const Entry* Find(const QString& word) {
    for (const Entry& e : kTable)
        for (const char* n : e.names)
            if (n && word == QLatin1String(n)) return &e;
    return nullptr;
}
} // namespace

Mapping FromDeclared(const QString& declared) {
    Parsed p = Parse(declared);
    const Entry* e = p.valid ? Find(p.word) : nullptr;
    if (!e) return {FieldType::Other, 0};
    if (e->size >= 0) return {e->code, e->size};
    int n = p.length < 0 ? kDefaultTextSize : p.length;
    if (n > kMaxTextSize) return {e->wider, 0};
    return {e->code, qMax(1, n)};
}

QStringList TypeNames() {
    QStringList names;
    for (const Entry& e : kTable)
        for (const char* n : e.names)
            if (n) names << (e.size < 0 ? QStringLiteral("%1(n)").arg(QLatin1String(n)) : QLatin1String(n));
    return names;
}

QString CanonicalName(int code, int size) {
    for (const Entry& e : kTable) {
        if (e.code != code || !e.names[0]) continue;
        if (e.size < 0) return QStringLiteral("%1(%2)").arg(QLatin1String(e.names[0])).arg(size);
        return QLatin1String(e.names[0]);
    }
    return QString();
}

QString ColumnDeclaration(const QString& declared) {
    Mapping m = FromDeclared(declared);
    if (m.code == FieldType::Other) return declared.trimmed();
    // A decimal keeps the precision and scale it was declared with.
    if (const Parsed p = Parse(declared); m.code == FieldType::Decimal && p.length > 0)
        return QStringLiteral("%1(%2,%3)").arg(CanonicalName(m.code, m.size)).arg(p.length)
            .arg(qMax(0, p.scale));
    return CanonicalName(m.code, m.size);
}

bool IsNumeric(int code) {
    return code >= FieldType::YesNo && code <= FieldType::Double;
}
} // namespace FieldTypes
