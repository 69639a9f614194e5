/*
 * Reads a Jet or ACE file through libmdb and turns its raw fields into values, each with a reason
 * when something was lost. OpenSource checks the header, tries the catalog in a child process and
 * collects the user tables. Plan and MarkCalculated describe the columns, RowReader steps through
 * the rows, and Convert decodes one field at a time. Fields are offsets into the handle's page
 * buffer, so a row must be converted before the next one is fetched. Long values and table
 * definitions go through the second page buffer, which each such read overwrites.
 */
#include "archive/jetread_p.h"

#include "archive/dao.h"
#include "archive/fieldtypes.h"
#include "archive/jetimport.h"
#include "archive/values.h"
#include "system/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace JetImport {

// Always throws. Callers count on that and go on to use, without a further test, the handle or
// table they have just checked.
void Damaged(const QString& path, const QString& detail) {
    QString text =
        QStringLiteral("Cannot read '%1'.  The Jet file is truncated or damaged").arg(path);
    throw Error(3049,
                text + (detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail));
}

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

QString RawText(MdbHandle* mdb, const MdbField& f, int type) {
    // libmdb allocates the string and the caller has to free it; g_free accepts null.
    char* s = mdb_col_to_string(mdb, mdb->pg_buf, f.start, type, f.siz);
    const QString text = s ? Utf8(s) : QString();
    g_free(s);
    return text;
}

namespace {
// Writes a currency value, stored as ten-thousandths, by whole-number arithmetic, to compare a
// double against. -12345 gives "-1.2345"; the padding makes 50005 "5.0005" and not "5.5".
QString MoneyText(qint64 v) {
    // Negated as an unsigned number, because the lowest qint64 has no positive counterpart and
    // would overflow.
    const quint64 a = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    return (v < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10000) +
           QLatin1Char('.') + QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
}
} // namespace

// For days before 1899-12-30 the fraction counts forward all the same.
std::optional<QDateTime> JetDate(double v, bool* subSecond) {
    *subSecond = false;
    // Refuses infinities and NaN, and keeps the later cast to qint64 in range. The last day of the
    // year 9999 is 2958465, well inside the bound.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return std::nullopt;
    const double whole = std::trunc(v);
    // -1.25 splits into day -1 and a fraction of 0.25, which is 1899-12-29 at 06:00 and not a
    // quarter of a day earlier.
    const double seconds = std::fabs(v - whole) * 86400.0;
    // A double seldom holds a whole second exactly; a difference of up to a millisecond is taken
    // as such noise and not reported.
    const double rounded = std::round(seconds);
    *subSecond = std::fabs(seconds - rounded) > 0.001;
    QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    qint64 s = qint64(rounded);
    // Rounding can reach the full day: 0.999999 gives 86399.91 seconds, rounded to 86400, which is
    // midnight of the next day.
    if (s >= 86400) {
        day = day.addDays(1);
        s -= 86400;
    }
    // Tested after the carry, which can move the last day of 9999 into the year 10000.
    if (!day.isValid() || day.year() < 100 || day.year() > 9999) return std::nullopt;
    return Values::Naive(day, QTime(0, 0).addSecs(int(s)));
}

// Chooses the archive's field type for a source column. A type without a counterpart is marked as
// not carried but still gets a Column, which keeps positions equal to libmdb's.
Column Plan(MdbColumn* col, bool jet3) {
    Column c;
    c.col = col;
    c.name = Utf8(col->name);
    c.type = col->col_type;
    switch (c.type) {
    case MDB_BOOL:
        c.code = FieldType::YesNo;
        break;
    case MDB_BYTE:
        c.code = FieldType::Byte;
        break;
    case MDB_INT:
        c.code = FieldType::Integer;
        break;
    case MDB_LONGINT:
        c.code = FieldType::Long;
        c.autoNumber = col->is_long_auto != 0;
        break;
    case MDB_MONEY:
        c.code = FieldType::Currency;
        break;
    case MDB_FLOAT:
        c.code = FieldType::Single;
        break;
    case MDB_DOUBLE:
        c.code = FieldType::Double;
        break;
    case MDB_DATETIME:
        c.code = FieldType::DateTime;
        break;
    case MDB_TEXT:
        // A col_size of 100 means 100 characters in Jet 3 and 50 in Jet 4. The bounds keep a size
        // of 0 or an oversized one from a damaged definition within 1 to 255.
        c.code = FieldType::Text;
        // Jet 4 keeps the size in bytes of UCS-2, the field's length is half of it.
        c.size = qBound(1, jet3 ? col->col_size : col->col_size / 2, 255);
        break;
    case MDB_MEMO:
        c.code = FieldType::Memo;
        break;
    case MDB_BINARY:
        c.code = FieldType::Binary;
        c.size = qBound(1, col->col_size, 255);
        break;
    case MDB_OLE:
        c.code = FieldType::LongBinary;
        break;
    case MDB_REPID:
        c.code = FieldType::Guid;
        break;
    case MDB_NUMERIC:
        c.code = FieldType::Decimal;
        break;
    default:
        c.carried = false;
        break;
    }
    // The name alone is not enough: the path handling reads the value as a string, so a number
    // field called Imagefile is left out of it.
    c.image = c.name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0 &&
              (c.code == FieldType::Text || c.code == FieldType::Memo);
    return c;
}

// Sets calculated on the columns whose entry in the raw table definition carries the flag. When
// the definition cannot be read far enough, the columns not reached stay unmarked and are read as
// plain ones.
void MarkCalculated(MdbTableDef* t, QVector<Column>& columns) {
    MdbHandle* mdb = t->entry->mdb;
    if (mdb->f->jet_version < MDB_VER_ACCDB_2010) return;
    const MdbFormatConstants& fmt = *mdb->fmt;
    // The table definition, over as many pages as it takes (each after the first adds its
    // bytes after an 8-byte header).
    QByteArray def;
    QSet<quint32> seen;
    // Follows the chain of pages until the next number is 0. A page met before or 4 MB gathered
    // also ends it, so a damaged chain cannot run for ever.
    for (quint32 page = t->entry->table_pg;
         page && !seen.contains(page) && def.size() < (1 << 22);) {
        seen.insert(page);
        if (mdb_read_alt_pg(mdb, page) != fmt.pg_size || mdb->alt_pg_buf[0] != MDB_PAGE_TABLE)
            break;
        const auto* b = reinterpret_cast<const char*>(mdb->alt_pg_buf);
        // The first page stays whole so that offsets count from its start. With pages of 4096
        // bytes, offset 5000 of the result is byte 912 of the second page: 5000 - 4096 + 8.
        def += def.isEmpty() ? QByteArray(b, int(fmt.pg_size))
                             : QByteArray(b + 8, int(fmt.pg_size) - 8);
        // Bytes 4 to 7 of a definition page name the next one.
        page = qFromLittleEndian<quint32>(mdb->alt_pg_buf + 4);
    }
    constexpr int kExtFlags = 16; // in a column's entry; 0xC0: calculated
    // The column entries begin after one entry for each real index.
    const qint64 first =
        fmt.tab_cols_start_offset + qint64(t->num_real_idxs) * fmt.tab_ridx_entry_size;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        const qint64 at = first + qint64(i) * fmt.tab_col_entry_size;
        if (at + fmt.tab_col_entry_size > def.size()) return;
        // Columns are paired by their stored number, as an entry's place need not be the place in
        // the list.
        const int number = qFromLittleEndian<quint16>(def.constData() + at + fmt.col_num_offset);
        if (!(uchar(def[at + kExtFlags]) & 0xC0)) continue;
        for (Column& c : columns)
            if (c.col->col_num == number) c.calculated = true;
    }
}

// The type as the archive declares it. A Decimal with precision 18 and scale 4 gets "(18,4)" after
// its name; without a known precision the bare name is used.
QString Declared(const Column& c) {
    if (c.code == FieldType::Decimal && c.col && c.col->col_prec > 0)
        return QStringLiteral("%1(%2,%3)")
            .arg(FieldTypes::CanonicalName(c.code, c.size))
            .arg(c.col->col_prec)
            .arg(c.col->col_scale);
    return FieldTypes::CanonicalName(c.code, c.size);
}

RowReader::RowReader(MdbTableDef* t, const QVector<Column>& columns) : t_(t), columns_(columns) {
    // The table may have been read before, by CountRows or by the pass that widens fields, and
    // would otherwise go on from where that stopped.
    mdb_rewind_table(t);
}

RowReader::~RowReader() = default;

// Steps to the next row that can be split into fields. Rows that cannot are counted and passed
// over, so false means the end of the table and not a bad row. The fields point into the page
// buffer and hold until the next call.
bool RowReader::Next() {
    MdbHandle* mdb = t_->entry->mdb;
    while (mdb_fetch_row(t_)) {
        int start = 0;
        size_t len = 0;
        // libmdb has already moved on past the row it fetched, hence the - 1. The mask strips the
        // flag bits kept above the row's offset.
        const int n = mdb_find_row(mdb, int(t_->cur_row) - 1, &start, &len) == 0
                          ? mdb_crack_row(t_, start & 0x1fff, len, fields_)
                          : -1;
        if (n <= 0) {
            ++unreadable_;
            continue;
        }
        // A row written before fields were added holds fewer of them: those are null.
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].col->col_num >= n) {
                // Convert takes a Yes/No field's null bit as its value, so such a field reads as
                // No in these older rows.
                fields_[i].is_null = 1;
                fields_[i].siz = 0;
            }
        return true;
    }
    return false;
}

// Needs 16 readable bytes at p. Bytes 00 11 22 up to FF give
// {33221100-5544-7766-8899-AABBCCDDEEFF}: the first three groups are reversed, the last two stay
// in order.
QString GuidText(const uchar* p) {
    const QByteArray hex = QByteArray(reinterpret_cast<const char*>(p), 16).toHex().toUpper();
    auto le = [&](int at, int bytes) { // the first three groups are stored little-endian
        QByteArray out;
        // Positions count bytes, and each byte is two digits of hex.
        for (int i = bytes - 1; i >= 0; --i)
            out += hex.mid((at + i) * 2, 2);
        return out;
    };
    return QStringLiteral("{%1-%2-%3-%4-%5}")
        .arg(QLatin1String(le(0, 4)), QLatin1String(le(4, 2)), QLatin1String(le(6, 2)),
             QLatin1String(hex.mid(16, 4)), QLatin1String(hex.mid(20, 12)));
}

// Decodes Jet 4 text in either of its two forms. *ok becomes false when half a character is left
// over at the end; the characters before it are still returned.
QString Jet4Text(const QByteArray& bytes, bool* ok) {
    *ok = true;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    if (n >= 2 && b[0] == 0xff && b[1] == 0xfe) {
        // Compressed: one byte per character, a zero byte switching to two and back.
        out.reserve(n);
        bool compressed = true;
        for (qsizetype i = 2; i < n;) {
            // The zero byte is a switch and yields no character. FF FE 41 00 3A 04 00 42 reads as
            // "A", then U+043A from two bytes, then "B".
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += QChar(char16_t(b[i++]));
            } else if (i + 1 < n) {
                out += QChar(char16_t(b[i] | b[i + 1] << 8));
                i += 2;
            } else {
                *ok = false;
                break;
            }
        }
        return out;
    }
    // Five bytes give two characters, and the odd last byte is dropped.
    if (n % 2 != 0) *ok = false;
    out.resize(n / 2);
    for (qsizetype i = 0; i < n / 2; ++i)
        out[i] = QChar(char16_t(b[2 * i] | b[2 * i + 1] << 8));
    return out;
}

namespace {
// Row `pgRow & 0xff` of page `pgRow >> 8` (read into the handle's second page buffer), or
// nullopt when that page is no data page or holds no such row.
std::optional<QByteArray> PageRow(MdbHandle* mdb, quint32 pgRow) {
    // 0x12305 is row 5 of page 0x123.
    const quint32 page = pgRow >> 8, row = pgRow & 0xff;
    const int size = int(mdb->fmt->pg_size), rco = mdb->fmt->row_count_offset;
    if (page == 0 || mdb_read_alt_pg(mdb, page) != size) return std::nullopt;
    // Points into the second page buffer, which the next page read overwrites; the row is
    // therefore returned as a copy.
    const uchar* b = mdb->alt_pg_buf;
    auto le16 = [&](int at) { return int(qFromLittleEndian<quint16>(b + at)); };
    if (b[0] != MDB_PAGE_DATA) return std::nullopt;
    const int rows = le16(rco);
    // Where the list of row offsets ends. No row can begin before this point.
    const int table = rco + 2 + 2 * rows;
    if (int(row) >= rows || table > size) return std::nullopt;
    const int start = le16(rco + 2 + 2 * int(row));
    if (start & 0x4000) return std::nullopt; // deleted
    // Rows fill the page from its end towards the front: row 0 ends with the page, and a later row
    // ends where the one before it begins.
    const int end = row == 0 ? size : le16(rco + 2 * int(row)) & 0x1fff;
    // The offsets come from the file, so they are checked before bytes are copied by them. Start
    // equal to end is allowed and gives an empty row.
    if ((start & 0x1fff) < table || (start & 0x1fff) > end || end > size) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(b) + (start & 0x1fff), end - (start & 0x1fff));
}
} // namespace

// Fetches the whole content of a Memo or OLE field, wherever it is stored. It gives all the
// declared bytes or none: on failure the result is nullopt and *why holds the reason for the
// report.
std::optional<QByteArray> LongValue(MdbHandle* mdb, const MdbField& f, QString* why) {
    // Comes before the header is read, since a shorter field, or one past the page, would have the
    // header taken from bytes that are not its own.
    if (f.siz < MDB_MEMO_OVERHEAD || f.start < 0 || f.start + f.siz > int(mdb->fmt->pg_size)) {
        *why = QStringLiteral("its header is cut short");
        return std::nullopt;
    }
    const uchar* p = mdb->pg_buf + f.start;
    const quint32 head = qFromLittleEndian<quint32>(p);
    // The top two bits tell where the value is stored and the other 30 its length: 0x80000014 is
    // 20 bytes in the row itself.
    const qint64 length = head & 0x3fffffff;
    QByteArray out;
    bool readable = true;
    switch (head & 0xc0000000) {
    case 0x80000000: // in the row itself
        out = QByteArray(reinterpret_cast<const char*>(p) + MDB_MEMO_OVERHEAD,
                         f.siz - MDB_MEMO_OVERHEAD);
        break;
    case 0x40000000: { // one row of another page
        const auto r = PageRow(mdb, qFromLittleEndian<quint32>(p + 4));
        if (r) out = *r;
        readable = bool(r);
        break;
    }
    case 0: { // a chain of rows, each beginning with where the next one is
        QSet<quint32> seen;
        // Stops at a pointer of 0 or once enough bytes are there, so an empty value reads no page.
        for (quint32 next = qFromLittleEndian<quint32>(p + 4); next && out.size() < length;) {
            const auto r = PageRow(mdb, next);
            // Each row must have room for its 4-byte pointer. A pointer met before means the chain
            // runs in a ring.
            if (!r || r->size() < 4 || seen.contains(next)) {
                readable = false;
                break;
            }
            seen.insert(next);
            next = qFromLittleEndian<quint32>(r->constData());
            out += r->mid(4);
        }
        break;
    }
    default:
        *why = QStringLiteral("its header is not that of a long value");
        return std::nullopt;
    }
    // A value cut short is refused, not passed on in part; the bytes gathered serve only for the
    // count in the message.
    if (out.size() < length) {
        *why = QStringLiteral("%1 of its %2 bytes could be read%3")
                   .arg(out.size())
                   .arg(length)
                   .arg(readable ? QString() : QStringLiteral(" (a page it is on is damaged)"));
        return std::nullopt;
    }
    // The rows may hold more than the declared length, and the rest is not part of the value.
    out.truncate(qsizetype(length));
    return out;
}

namespace {
// Text as the file stores it: UTF-16 in Jet 4, the file's code page in Jet 3.
Converted Text(MdbHandle* mdb, const QByteArray& bytes) {
    if (!IS_JET3(mdb)) {
        bool ok = true;
        QString text = Jet4Text(bytes, &ok);
        // The text read so far goes along with the reason, so the archive gets all but the broken
        // character.
        if (!ok) return {QVariant(text), QStringLiteral("its last character is cut off")};
        return {QVariant(text), {}};
    }
    // One byte of a code page can take several in UTF-8. Four for each and one for the terminator
    // make 41 for 10 bytes.
    std::vector<char> out(size_t(bytes.size()) * 4 + 1);
    const int n =
        mdb_unicode2ascii(mdb, bytes.constData(), size_t(bytes.size()), out.data(), out.size());
    return {QVariant(QString::fromUtf8(out.data(), qMax(0, n))), {}};
}
} // namespace

namespace {
// A value from its bytes p (siz of them): the field's own in the row, or the stored result
// of a calculated field (`calculated`), whose long values were unwrapped already.
Converted Decode(MdbHandle* mdb, const Column& c, const MdbField& f, const uchar* p, int siz,
                 bool calculated) {
    // Asks for at least this many bytes, and longer fields pass. A case that falls short breaks
    // out of the switch and ends in the messages at the bottom.
    auto fixed = [&](int bytes) { return siz >= bytes; };
    switch (c.type) {
    case MDB_BOOL: // a calculated one keeps its value in a byte
        if (fixed(1)) return {QVariant(p[0] != 0), {}};
        break;
    case MDB_BYTE:
        if (fixed(1)) return {QVariant(int(p[0])), {}};
        break;
    case MDB_INT:
        if (fixed(2)) return {QVariant(int(qFromLittleEndian<qint16>(p))), {}};
        break;
    case MDB_LONGINT:
        if (fixed(4)) return {QVariant(int(qFromLittleEndian<qint32>(p))), {}};
        break;
    case MDB_MONEY:
        if (fixed(8)) {
            const qint64 v = qFromLittleEndian<qint64>(p);
            const double d = double(v) / 10000.0;
            // A double cannot hold every currency value to four places. The largest,
            // 922337203685477.5807, comes back as 922337203685477.6250; comparing the two texts
            // finds such a case, and the nearest double is stored with the reason.
            if (QString::number(d, 'f', 4) != MoneyText(v))
                return {QVariant(d),
                        QStringLiteral("more digits than a currency value holds here")};
            return {QVariant(d), {}};
        }
        break;
    case MDB_FLOAT:
        if (fixed(4)) return {QVariant(double(qFromLittleEndian<float>(p))), {}};
        break;
    case MDB_DOUBLE:
        if (fixed(8)) return {QVariant(qFromLittleEndian<double>(p)), {}};
        break;
    case MDB_DATETIME:
        if (fixed(8)) {
            bool subSecond = false;
            const auto d = JetDate(qFromLittleEndian<double>(p), &subSecond);
            // A date out of range has no near value to store and becomes null, while a fraction of
            // a second below is rounded away and the date kept.
            if (!d)
                return {QVariant(), QStringLiteral("not a date between the years 100 and 9999")};
            if (subSecond)
                return {QVariant(*d), QStringLiteral("the fraction of a second is not kept")};
            return {QVariant(*d), {}};
        }
        break;
    case MDB_TEXT:
    case MDB_MEMO: {
        QByteArray bytes;
        // Text lies in the row itself. A Memo has to be fetched by its header, except for a
        // calculated one, which ConvertCalculated has fetched already.
        if (c.type == MDB_TEXT || calculated) {
            bytes = QByteArray(reinterpret_cast<const char*>(p), siz);
        } else {
            QString why;
            const auto whole = LongValue(mdb, f, &why);
            if (!whole) return {QVariant(), why};
            bytes = *whole;
        }
        return Text(mdb, bytes);
    }
    case MDB_REPID:
        if (fixed(16)) return {QVariant(GuidText(p)), {}};
        break;
    case MDB_NUMERIC: {
        // mdb_numeric_to_string takes an offset into the page buffer and not p, so it cannot read
        // a result that was unwrapped elsewhere.
        if (calculated) break;
        char* s = mdb_numeric_to_string(mdb, f.start, c.col->col_scale, c.col->col_prec);
        if (!s) return {QVariant(), QStringLiteral("could not be read")};
        // Passed on as text, because a double would not keep the digits of a long decimal.
        QVariant v(Utf8(s));
        g_free(s);
        return {v, {}};
    }
    case MDB_BINARY:
        return {QVariant(QByteArray(reinterpret_cast<const char*>(p), siz)), {}};
    case MDB_OLE: {
        if (calculated) return {QVariant(QByteArray(reinterpret_cast<const char*>(p), siz)), {}};
        QString why;
        const auto whole = LongValue(mdb, f, &why);
        if (!whole) return {QVariant(), why};
        return {QVariant(*whole), {}};
    }
    default:
        break;
    }
    // Reached when a fixed-size value was too short or the type has no case above.
    if (calculated)
        return {QVariant(),
                QStringLiteral("the stored result of a calculated field does not read")};
    return {QVariant(), QStringLiteral("could not be read")};
}

// The stored result of a calculated field (Access 2010 and later): a 20-byte header
// whose last four bytes give the length of the value that follows.
Converted ConvertCalculated(MdbHandle* mdb, const Column& c, const MdbField& f) {
    QByteArray bytes;
    // For these types the 20-byte header is part of the long value, so the value has to be fetched
    // whole before the header can be taken off.
    if (c.type == MDB_MEMO || c.type == MDB_OLE) {
        QString why;
        const auto whole = LongValue(mdb, f, &why);
        if (!whole) return {QVariant(), why};
        bytes = *whole;
    } else {
        bytes = QByteArray(reinterpret_cast<const char*>(mdb->pg_buf) + f.start, f.siz);
    }
    constexpr int kHeader = 20;
    // -1 stands for a field too short to hold the header.
    const qint64 length =
        bytes.size() >= kHeader ? qFromLittleEndian<quint32>(bytes.constData() + 16) : -1;
    // A calculated Long declares 4 and needs at least 24 bytes, with its value in bytes 20 to 23.
    // Bytes after the declared length are ignored.
    if (length < 0 || kHeader + length > bytes.size())
        return {QVariant(),
                QStringLiteral("the stored result of a calculated field does not read")};
    const QByteArray value = bytes.mid(kHeader, qsizetype(length));
    return Decode(mdb, c, f, reinterpret_cast<const uchar*>(value.constData()), int(value.size()),
                  true);
}
} // namespace

// Turns one field of the current row into a value for the archive. An empty why means nothing was
// lost; otherwise the value is the nearest one, or null.
Converted Convert(MdbHandle* mdb, const Column& c, const MdbField& f) {
    // Goes before the Yes/No rule below: a calculated Yes/No field keeps its value in a byte, and
    // its null bit really means null.
    if (c.calculated) {
        if (f.is_null) return {QVariant(), {}};
        return ConvertCalculated(mdb, c, f);
    }
    if (c.type == MDB_BOOL) return {QVariant(!f.is_null), {}}; // the null bit is the value
    if (f.is_null) return {QVariant(), {}};
    // Offsets and sizes come from the file, so they are held to the page before a pointer is made
    // from them.
    if (f.start < 0 || f.siz < 0 || f.start + f.siz > int(mdb->fmt->pg_size))
        return {QVariant(), QStringLiteral("could not be read")};
    return Decode(mdb, c, f, reinterpret_cast<const uchar*>(mdb->pg_buf) + f.start, f.siz, false);
}

namespace {
constexpr int kCatalogSeconds = 5; // a sound catalog reads in milliseconds

// The bound on the catalog's reading: kCatalogSeconds, or FILOMAT_JET_CATALOG_SECONDS
// (1 to 60) where set, for a slow disk or the tests of damaged files.
int CatalogSeconds() {
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("FILOMAT_JET_CATALOG_SECONDS", &ok);
    // A number outside the range is not pulled to the nearest bound: 0 or 90 gives the default of
    // 5, as does text that is no number.
    return ok && s >= 1 && s <= 60 ? s : kCatalogSeconds;
}

// libmdb can loop for ever on the catalog of a file cut off at a page boundary (its
// property lists then point past the end). The catalog is read first in a child process
// on the handle already open; only when that ends in time does the real read follow.
bool CatalogReadsInTime(MdbHandle* mdb) {
    const int seconds = CatalogSeconds();
    const pid_t child = ::fork();
    if (child < 0) return true; // no child to try it in: read as usual
    // The alarm ends the child a second after the parent's limit, should the parent no longer be
    // there to kill it. _exit skips destructors and the flushing of stdio buffers, which are
    // copies of the parent's.
    if (child == 0) {
        ::alarm(unsigned(seconds) + 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO); // its warnings, thousands of them
        ::_exit(mdb_read_catalog(mdb, MDB_ANY) ? 0 : 1);
    }
    int status = 0;
    // Looks about once in a millisecond, so a sound catalog costs little waiting. The limit is
    // counted in sleeps, and the real time can run somewhat over it.
    for (int waited = 0; waited < seconds * 1000; ++waited) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        // A child ended by a signal, a crash within libmdb for example, counts as a failure like a
        // nonzero exit.
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // The killed child has been waited for, so it does not linger as a zombie.
    return false;
}

// Counts by walking the rows and leaves the table at its end; whoever reads it next has to rewind
// it, as RowReader does.
qint64 CountRows(MdbTableDef* t) {
    qint64 n = 0;
    mdb_rewind_table(t);
    while (mdb_fetch_row(t))
        ++n;
    return n;
}

} // namespace

// Fills the Source or throws. The cheap checks on the file come first, so that libmdb is given
// only a file that begins as a database and has at least three pages.
void OpenSource(Source& s) {
    const QFileInfo info(s.path);
    if (!info.exists() || info.isDir())
        throw Error(3024, QStringLiteral("Could not find file '%1'.").arg(s.path));
    QFile f(s.path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(3051, QStringLiteral("Cannot read '%1': %2.").arg(s.path, f.errorString()));
    // Reads up to byte 0x14, which tells the format; 19 bytes are enough for the mark alone.
    const QByteArray head = f.read(0x15);
    if (head.size() < 19 ||
        (head.mid(4, 15) != "Standard Jet DB" && head.mid(4, 15) != "Standard ACE DB"))
        throw Error(ErrorNumber::NotADatabase,
                    QStringLiteral("Cannot read '%1': %2")
                        .arg(s.path)
                        .arg(head.isEmpty() ? QStringLiteral("the file is empty.")
                                            : QStringLiteral("it does not begin as a Jet "
                                                             "(Access) database does.")));
    // A zero there means Jet 3 with its pages of 2048 bytes; later formats use 4096. A file too
    // short to have the byte fails the size test that follows.
    const qint64 pageSize = head.size() > 0x14 && head[0x14] == 0 ? 2048 : 4096;
    if (f.size() < 3 * pageSize) Damaged(s.path, QStringLiteral("it is shorter than three pages"));
    // Bytes after the last whole page are reported; the pages before them are read.
    s.trailingBytes = f.size() % pageSize;
    f.close();
    s.mdb.reset(mdb_open(QFile::encodeName(s.path).constData(), MDB_NOFLAGS));
    if (!s.mdb) Damaged(s.path);
    s.jet3 = IS_JET3(s.mdb.get());
    if (!CatalogReadsInTime(s.mdb.get()) || !mdb_read_catalog(s.mdb.get(), MDB_ANY))
        Damaged(s.path);
    MdbHandle* mdb = s.mdb.get();
    bool sawCatalog = false;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // The catalog table lists itself. It is no user table, but it is opened here to have its
        // rows counted.
        const bool catalog =
            entry->object_type == MDB_TABLE && qstrcmp(entry->object_name, "MSysObjects") == 0;
        // Linked tables are only noted by name, for Import to list in the report.
        if (entry->object_type == MDB_LINKED_TABLE) s.linked << Utf8(entry->object_name);
        if (!catalog && !mdb_is_user_table(entry)) continue;
        Table t(mdb_read_table(entry));
        // One table whose definition cannot be read ends the whole import, whatever
        // options.partial says.
        if (!t || !mdb_read_columns(t.get()))
            Damaged(s.path, QStringLiteral("table %1").arg(Utf8(entry->object_name)));
        if (catalog) {
            // A short catalog would hide whole tables: its rows must all be there.
            if (CountRows(t.get()) < qint64(t->num_rows)) Damaged(s.path);
            sawCatalog = true;
            continue;
        }
        // Loads the index list that Importer::Indexes goes through after the rows are copied.
        mdb_read_indices(t.get());
        s.tables.push_back(std::move(t));
    }
    // Without the catalog's own entry its rows were never counted, and tables could be absent
    // unnoticed.
    if (!sawCatalog) Damaged(s.path);
    if (s.tables.empty())
        throw Error(
            3125,
            QStringLiteral("'%1' holds no user table: there is nothing to import.").arg(s.path));
}
} // namespace JetImport
