/*
 * Writes a table of an archive as delimited text and builds a new archive from such text. Export
 * quotes each value and leaves a NULL as nothing between separators, and Import relies on that
 * difference to tell a NULL from an empty text. Import feeds the file in chunks to libcsv, whose
 * callbacks gather one row in a Parse; the first row creates the table through ArchiveWriter, and
 * later ones are bound to its insert statement. Plain values are bound straight from the gathered
 * bytes, the others go through FromField, which also words the problems reported. The target
 * appears only when the writer finishes, after the whole file has been read.
 */
#include "archive/csvtable.h"

#include "archive/archivewriter.h"
#include "archive/fieldtypes.h"
#include "archive/sqltext.h"
#include "archive/values.h"
#include "system/error.h"
#include "system/numbers.h"

#include <QFile>
#include <QLocale>
#include <QUtf8StringView>
#include <QHash>
#include <QTextStream>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <sqlite3.h>
#include <vector>
#include <csv.h>

namespace CsvTable {
namespace {
constexpr qint64 kReadChunk = 1 << 16;

bool IsBinary(int code) {
    return code == FieldType::Binary || code == FieldType::LongBinary;
}

// The text written for a value of the field.
QByteArray ValueText(const QVariant& v, int code) {
    if (v.typeId() == QMetaType::QByteArray) return "0x" + v.toByteArray().toHex();
    if (code == FieldType::Currency && v.canConvert<double>()) {
        // Plain decimals ("0.0001", never "1e-04"), without trailing zeros.
        QByteArray text = QByteArray::number(v.toDouble(), 'f', 4);
        // There are always four decimals here, so the loop stops at the point at the latest and
        // never eats zeros of the whole part: 100 becomes "100.0000", then "100.", then "100". A
        // tiny negative such as -0.00001 ends as "-0" and is written "0".
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.')) text.chop(1);
        return text == "-0" ? QByteArray("0") : text;
    }
    // A single arrives widened to double. Narrowed again, it gets the shortest digits that read
    // back the same float: 0.1 is written "0.1", not 0.10000000149011612.
    if (code == FieldType::Single && v.typeId() == QMetaType::Double) {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, float(v.toDouble()));
        return QByteArray(buf, int(r.ptr - buf));
    }
    return Values::ToText(v, code).toUtf8();
}

// Appends the value quoted (a quote inside doubled) to the row being built.
void AppendQuoted(std::string& row, const char* text, qsizetype size) {
    row += '"';
    for (const char* end = text + size;;) {
        const auto* quote = static_cast<const char*>(std::memchr(text, '"', size_t(end - text)));
        if (!quote) {
            row.append(text, size_t(end - text));
            break;
        }
        row.append(text, size_t(quote + 1 - text));
        row += '"';
        text = quote + 1;
    }
    row += '"';
}

void AppendQuoted(std::string& row, const QByteArray& text) {
    AppendQuoted(row, text.constData(), text.size());
}

// Rows are gathered and written in pieces of this size, not value by value.
constexpr qsizetype kWriteChunk = 1 << 16;

// A short write counts as a failure, since the rest of the piece would otherwise be missing from
// the output. The buffer is emptied only after everything was accepted.
void WriteOut(QIODevice& out, std::string& pending) {
    if (out.write(pending.data(), qint64(pending.size())) != qint64(pending.size()))
        throw Error(ErrorNumber::PermissionDenied,
                    QStringLiteral("Cannot write the output: %1").arg(out.errorString()));
    pending.clear();
}

int NoSpace(unsigned char) {
    return 0; // blanks belong to the value; every value is quoted anyway
}

// The rows of the file as the parser hands them over: the bytes of the row's fields
// copied out of the parser's buffer into one string, and where each field lies in it.
struct Parse {
    struct Span {
        size_t from = 0, size = 0;
        bool null = false; // an empty field without quotes
    };
    std::string bytes;
    std::vector<Span> fields;
    std::function<void()> onRow;
    std::optional<QByteArray> Field(size_t i) const {
        const Span& f = fields[i];
        if (f.null) return std::nullopt;
        return QByteArray(bytes.data() + f.from, qsizetype(f.size));
    }
    // Called by libcsv for each field. With CSV_EMPTY_IS_NULL it passes a null pointer for an
    // empty field without quotes, while a quoted empty one comes with a pointer and length 0, so
    // NULL and empty text stay apart.
    static void Field(void* s, size_t len, void* data) {
        auto* p = static_cast<Parse*>(data);
        if (!s) {
            p->fields.push_back({p->bytes.size(), 0, true});
            return;
        }
        p->fields.push_back({p->bytes.size(), len, false});
        p->bytes.append(static_cast<const char*>(s), len);
    }
    // Called at the end of a row. The clearing must come after onRow, whose statement reads texts
    // bound straight from these bytes.
    static void End(int, void* data) {
        auto* p = static_cast<Parse*>(data);
        p->onRow();
        p->fields.clear();
        p->bytes.clear();
    }
};

// How the values of a column are read on the common path, chosen once from its type:
// ASCII texts, plain whole numbers and decimals (in the C form) and ISO dates are bound
// straight from the file's bytes, with the stored value FromField and Values::Bind would
// give them. Every other value, and every one that would be reported, goes through
// FromField.
struct Column {
    enum Kind { General, Text, Whole, Currency, Date } kind = General;
    qint64 lo = 0, hi = 0; // of a whole number
    bool mapped = false;   // Imagefile paths rewritten by maps
};

// Numbers take the common path only when plainNumbers says that the locale is C; otherwise their
// columns stay General and FromField reads them. Types without a case here, such as Single and the
// binary ones, are General as well.
Column Plan(const FieldInfo& f, bool plainNumbers, bool maps) {
    Column c;
    switch (f.Type) {
    case FieldType::Text:
    case FieldType::Memo:
        c.kind = Column::Text;
        c.mapped = maps && f.Name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0;
        break;
    case FieldType::Byte:
        c = {plainNumbers ? Column::Whole : Column::General, 0, 255};
        break;
    case FieldType::Integer:
        c = {plainNumbers ? Column::Whole : Column::General, -32768, 32767};
        break;
    case FieldType::Long:
        c = {plainNumbers ? Column::Whole : Column::General,
             std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
        break;
    case FieldType::Currency:
        if (plainNumbers) c.kind = Column::Currency;
        break;
    case FieldType::DateTime:
        c.kind = Column::Date;
        break;
    default:
        break;
    }
    return c;
}

// Binds the value of a column on the common path; false when it needs FromField.
// A text longer than limit characters is reported (no limit below 0).
bool BindPlain(sqlite3_stmt* s, int index, const Column& c, int limit, const char* p, size_t n) {
    switch (c.kind) {
    case Column::Text: {
        if (c.mapped) return false;
        // The unsigned subtraction makes one test of two: 0 wraps round to a huge number and 0x80
        // gives 0x7f, so both are refused. What passes is ASCII, one byte for each character,
        // which is why the limit below can be compared with the byte count.
        for (size_t i = 0; i < n; ++i)
            if (uchar(p[i]) - 1u >= 0x7fu) return false; // beyond 0x01..0x7f
        if (limit >= 0 && n > size_t(limit)) return false; // too long: reported
        sqlite3_bind_text(s, index, p, int(n), SQLITE_STATIC);
        return true;
    }
    case Column::Whole: {
        qint64 v = 0;
        // The number must fill the whole field: "12 " stops before the blank and "+5" is not
        // accepted at all, so both are left to FromField. So is a value outside the column's
        // range, such as 256 for a Byte.
        const auto r = std::from_chars(p, p + n, v);
        if (n == 0 || r.ec != std::errc() || r.ptr != p + n || v < c.lo || v > c.hi) return false;
        sqlite3_bind_int64(s, index, v);
        return true;
    }
    case Column::Currency: {
        const auto v = Values::PlainDecimal(p, qsizetype(n));
        if (!v || std::fabs(*v) > 922337203685477.0) return false;
        // Rounded to four decimals, then compared with what was read. 1.23456 becomes 1.2346,
        // which differs far beyond the tolerance, so FromField gets it and can report the loss;
        // 12.5 stays as it is and is bound.
        const double kept = RoundHalfEven(*v * 10000.0) / 10000.0;
        if (std::fabs(kept - *v) > std::fabs(*v) * 1e-15) return false; // loses digits
        sqlite3_bind_double(s, index, RoundHalfEven(kept * 10000.0) / 10000.0);
        return true;
    }
    case Column::Date: {
        // The result is the number of leading bytes to store; 0 means that the text is not in a
        // form that can be stored as it stands.
        const int stored = Values::StoredIsoLength(p, int(n));
        if (stored == 0) return false;
        sqlite3_bind_text(s, index, p, stored, SQLITE_STATIC);
        return true;
    }
    case Column::General:
        break;
    }
    return false;
}

// Expects *why to be empty and fills it only when there is something to report. A value may be
// returned along with a reason, as for a text that is too long; no field at all gives a null
// QVariant, without a reason.
QVariant FromField(const std::optional<QByteArray>& field, const FieldInfo& f, QString* why) {
    if (!field) return QVariant();
    const QString text = QString::fromUtf8(*field);
    if (f.Type == FieldType::Text || f.Type == FieldType::Memo) {
        if (f.Type == FieldType::Text && text.size() > f.Size)
            *why = QStringLiteral("longer than the field's %1 characters").arg(f.Size);
        return QVariant(text); // kept as written, blanks and all
    }
    if (IsBinary(f.Type)) {
        // Without the 0x prefix the digits are taken as none, and the last test then reports the
        // field unless it is exactly "0x". So "0xFF0A" gives two bytes, "0x" an empty value, and
        // "0xF" or "FF" a problem.
        const QByteArray hex = field->startsWith("0x") ? field->mid(2) : QByteArray();
        if (hex.size() % 2 != 0 ||
            !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(uchar(c)); }) ||
            (hex.isEmpty() && *field != "0x")) {
            *why = QStringLiteral("not written 0x and hexadecimal digits");
            return QVariant();
        }
        return QVariant(QByteArray::fromHex(hex));
    }
    if (f.Type == FieldType::Other || f.Type == FieldType::Guid || f.Type == FieldType::Decimal)
        return QVariant(text);
    if (f.Type == FieldType::Single) {
        // Written with the digits that read back the same single, which may be a hair
        // above the largest single as a double: the test is whether it rounds to one.
        const auto n = Values::ParseNumber(text);
        // A number too large for a single, such as 1e39, fails this test and falls through to the
        // general conversion below.
        if (n && std::isfinite(float(*n))) return QVariant(double(float(*n)));
    }
    QVariant v;
    const Error e = CatchError([&] { v = Values::FromText(text, f.Type, f.Size); });
    if (e.number() != 0) *why = e.text();
    // A whole number or a currency keeps only so many digits: a value that loses some
    // did not convert ("1.5" into a LONG, 1.23456 into a CURRENCY).
    const bool whole =
        f.Type == FieldType::Byte || f.Type == FieldType::Integer || f.Type == FieldType::Long;
    // Compares the converted value with the number as written. The tolerance is relative, so the
    // last-digit noise of a double passes, while 1.5 read as a whole number is off by 0.5 and is
    // reported.
    if (why->isEmpty() && !v.isNull() && (whole || f.Type == FieldType::Currency)) {
        const auto n = Values::ParseNumber(text.trimmed());
        if (n && std::fabs(v.toDouble() - *n) > std::fabs(*n) * 1e-15)
            *why = QStringLiteral("loses digits as %1: read as %2")
                       .arg(FieldTypes::CanonicalName(f.Type, f.Size), Values::ToText(v, f.Type));
    }
    return v;
}
} // namespace

// The first line holds the field names, always quoted, followed by one line for each record. Rows
// go out in pieces while the table is read, so an error in the middle leaves the earlier pieces
// already written to out.
void Export(Database& db, const QString& table, Separator separator, QIODevice& out) {
    auto def = db.TableDefByName(table);
    // The rows straight from the engine's statement: each value read as the engine reads
    // it (Values::Column), texts and whole numbers taken from SQLite's own text of them
    // where that is the same, without a round trip through QString.
    const QByteArray sql =
        QStringLiteral("SELECT * FROM %1").arg(SqlText::QuoteName(def->Name())).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.Handle(), sql.constData(), int(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(raw);
        throw Error(3078, QStringLiteral("Cannot read the table %1: %2")
                              .arg(table, QString::fromUtf8(sqlite3_errmsg(db.Handle()))));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    const bool plainNumbers = QLocale().language() == QLocale::C;
    const char sep = char(separator);
    const int n = def->FieldCount();
    std::string pending;
    // The buffer is flushed only after a complete row, so it can pass the piece size by the length
    // of one row; the extra room spares a reallocation for ordinary rows.
    pending.reserve(size_t(kWriteChunk) + 4096);
    std::vector<int> codes;
    for (int i = 0; i < n; ++i) {
        if (i > 0) pending += sep;
        AppendQuoted(pending, def->Field(i).Name.toUtf8());
        codes.push_back(def->Field(i).Type);
    }
    pending += '\n';
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) pending += sep;
            const int storage = sqlite3_column_type(raw, i);
            // Nothing is written between the separators, not even quotes. With commas, the values
            // 7, NULL and an empty text give "7",,"" in the file.
            if (storage == SQLITE_NULL) continue;
            const int code = codes[size_t(i)];
            if (code == FieldType::Text || code == FieldType::Memo) {
                // The text is fetched before its size, so the byte count is that of the UTF-8
                // form. Bytes that are not valid UTF-8 are not copied and go through
                // Values::Column below.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
                const int size = sqlite3_column_bytes(raw, i);
                if (QUtf8StringView(text, size).isValidUtf8()) {
                    AppendQuoted(pending, text, size);
                    continue;
                }
            } else if (plainNumbers && storage == SQLITE_INTEGER &&
                       (code == FieldType::Byte || code == FieldType::Integer ||
                        code == FieldType::Long)) {
                // Room enough for the longest 32-bit number, -2147483648, with its 11 characters.
                char buf[16];
                const auto r = std::to_chars(buf, buf + sizeof buf, int(sqlite3_column_int64(raw, i)));
                AppendQuoted(pending, buf, r.ptr - buf);
                continue;
            }
            AppendQuoted(pending, ValueText(Values::Column(raw, i, code), code));
        }
        pending += '\n';
        if (pending.size() >= size_t(kWriteChunk)) WriteOut(out, pending);
    }
    // The loop also ends on an error; only SQLITE_DONE means that the last row was reached.
    if (rc != SQLITE_DONE)
        throw Error(3078, QStringLiteral("Cannot read the table %1: %2")
                              .arg(table, QString::fromUtf8(sqlite3_errmsg(db.Handle()))));
    WriteOut(out, pending);
}

namespace {
// Passes the list through unchanged, or throws at the first type that FieldTypes does not
// recognise, so a misspelt type is reported before an import begins.
FieldList Known(const FieldList& fields) {
    for (const auto& [name, type] : fields)
        if (FieldTypes::FromDeclared(type).code == FieldType::Other)
            throw Error(5, QStringLiteral("The type '%1' of the field '%2' is none the archive "
                                          "knows.")
                               .arg(type, name));
    return fields;
}
} // namespace

// The argument is taken as a description file when a file of that name exists, else as a list such
// as Name:TEXT,Amount:CURRENCY. Either way the result is pairs of field name and declared type, in
// the order written.
FieldList ParseTypes(const QString& types, const QString& table) {
    FieldList fields;
    QFile file(types);
    if (!file.exists()) {
        for (const QString& item : types.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // The last colon divides, so a name may hold colons itself: a:b:LONG is the field a:b
            // of type LONG. An item without a name or without a type is refused.
            const int colon = int(item.lastIndexOf(QLatin1Char(':')));
            if (colon <= 0 || colon + 1 >= item.size())
                throw Error(5, QStringLiteral("Field '%1' is not written NAME:TYPE.").arg(item));
            fields.append({item.left(colon).trimmed(), item.mid(colon + 1).trimmed()});
        }
        return Known(fields);
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(ErrorNumber::FileNotFound,
                    QStringLiteral("Cannot read '%1': %2").arg(types, file.errorString()));
    // Sections "table NAME", each followed by lines "  name<TAB>code<TAB>size<TAB>declared".
    QHash<QString, FieldList> sections;
    QStringList order;
    QString current;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    for (QString line; in.readLineInto(&line);) {
        if (line.startsWith(QLatin1String("table "))) {
            current = line.mid(6).toLower();
            order << current;
            // Creates the section even when no field follows, so that the table counts as
            // described. Names are kept in lower case, which makes the search below ignore case.
            sections[current];
        } else if (!line.trimmed().isEmpty()) {
            const QStringList parts = line.trimmed().split(QLatin1Char('\t'));
            if (current.isEmpty() || parts.size() < 4)
                throw Error(
                    5,
                    QStringLiteral("'%1' does not read as a description: \"%2\"").arg(types, line));
            sections[current].append({parts[0], parts[3]}); // a fifth column says AutoNumber
        }
    }
    if (sections.contains(table.toLower())) return Known(sections.value(table.toLower()));
    // A file that describes a single table serves whatever name was asked for; with several, the
    // name has to match.
    if (order.size() == 1) return Known(sections.value(order.first()));
    throw Error(3265, QStringLiteral("'%1' describes no table %2.").arg(types, table));
}

// Problems with single values or rows are collected in the result and do not stop the import.
// Malformed text, a missing header or a field without a type throws before Finish, and the writer
// then drops its temporary file and leaves the target as it was.
ImportResult Import(const QString& file, const QString& target, const QString& table,
                    const FieldList& types, Separator separator, bool replace,
                    const QVector<JetImport::PathMap>& maps) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(ErrorNumber::FileNotFound,
                    QStringLiteral("Cannot read '%1': %2").arg(file, in.errorString()));
    ArchiveWriter writer(target, replace);
    ImportResult result;
    result.mapUsed.resize(maps.size());
    QVector<FieldInfo> fields;
    std::vector<Column> columns;
    const bool plainNumbers = QLocale().language() == QLocale::C;
    Parse parse;
    parse.onRow = [&] {
        const size_t count = parse.fields.size();
        // No fields yet means that this is the first row. Names match the type list without regard
        // to case, and the table takes the spelling and order of the file. AddTable has to come
        // before any other row, since it prepares the statement that InsertBound fills.
        if (fields.isEmpty()) { // the header: the names, typed from the list
            FieldList created;
            for (size_t i = 0; i < count; ++i) {
                const auto name = parse.Field(i);
                const QString n = name ? QString::fromUtf8(*name) : QString();
                auto it = std::find_if(types.begin(), types.end(), [&](const auto& t) {
                    return t.first.compare(n, Qt::CaseInsensitive) == 0;
                });
                if (it == types.end())
                    throw Error(5, QStringLiteral("No type is given for the field '%1'.").arg(n));
                created.append({n, it->second});
                const auto m = FieldTypes::FromDeclared(it->second);
                fields.push_back(FieldInfo{n, m.code, m.size, it->second});
                columns.push_back(Plan(fields.back(), plainNumbers, !maps.isEmpty()));
            }
            writer.AddTable(table, created);
            return;
        }
        // Counted before the check, so the first row below the header is row 1 in the messages. A
        // row with the wrong number of fields is counted as read but not written.
        ++result.rowsRead;
        if (count != size_t(fields.size())) {
            result.problems << QStringLiteral("row %1: %2 fields, the header has %3")
                                   .arg(result.rowsRead)
                                   .arg(count)
                                   .arg(fields.size());
            return;
        }
        writer.InsertBound([&](sqlite3_stmt* s) {
            for (size_t i = 0; i < count; ++i) {
                const Parse::Span& span = parse.fields[i];
                const FieldInfo& f = fields[qsizetype(i)];
                const int index = int(i) + 1;
                if (span.null) {
                    // Bound explicitly, because resetting a statement keeps its old bindings:
                    // without this the field would repeat the previous row's value.
                    sqlite3_bind_null(s, index);
                    continue;
                }
                if (BindPlain(s, index, columns[i], f.Type == FieldType::Text ? f.Size : -1,
                              parse.bytes.data() + span.from, span.size))
                    continue;
                QString why;
                std::optional<QByteArray> field = parse.Field(i);
                // BindPlain refuses mapped columns, so every path that is not NULL arrives here
                // and is counted, either for the map that applied or as unchanged.
                if (columns[i].mapped) {
                    int which = -1;
                    field = JetImport::MapPath(QString::fromUtf8(*field), maps, nullptr, &which)
                                .toUtf8();
                    if (which >= 0)
                        ++result.mapUsed[which];
                    else
                        ++result.pathsUnchanged;
                }
                Values::Bind(s, index, FromField(field, f, &why), f.Type);
                // Quotes the value as it stands in the file, before any path mapping.
                if (!why.isEmpty())
                    result.problems << QStringLiteral("row %1, field %2, value \"%3\": %4")
                                           .arg(result.rowsRead)
                                           .arg(f.Name, QString::fromUtf8(*parse.Field(i)), why);
            }
        });
    };
    csv_parser p;
    if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0)
        throw Error(7, QStringLiteral("Out of memory"));
    // Frees the parser's internal buffer on every way out, exceptions included.
    std::unique_ptr<csv_parser, void (*)(csv_parser*)> guard(&p, csv_free);
    csv_set_delim(&p, uchar(separator));
    // By default libcsv strips blanks around unquoted fields.
    csv_set_space_func(&p, NoSpace);
    auto failed = [&] {
        throw Error(3274, QStringLiteral("'%1' is not well formed: %2")
                              .arg(file, QString::fromUtf8(csv_strerror(csv_error(&p)))));
    };
    // The parser keeps its state between calls, so a field or row may run across two chunks. Fewer
    // bytes taken than given means that it met malformed text.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kReadChunk);
        if (csv_parse(&p, chunk.constData(), size_t(chunk.size()), Parse::Field, Parse::End,
                      &parse) != size_t(chunk.size()))
            failed();
    }
    // Delivers a last row that has no line end, and fails when a quoted field is still open.
    if (csv_fini(&p, Parse::Field, Parse::End, &parse) != 0) failed();
    if (fields.isEmpty()) throw Error(5, QStringLiteral("'%1' has no header row.").arg(file));
    // Read back from the new file while the writer still has it open; Finish closes it.
    result.rowsWritten = writer.RowCount(table);
    writer.Finish();
    return result;
}
} // namespace CsvTable
