// The Jet file is read through libmdb (mdbtools). Its header includes glib inside an
// extern "C" block, which glib's C++ parts refuse: glib comes first, on its own.
#include <glib.h>
#include <mdbtools.h>

#include "jetimport.h"

#include "archivewriter.h"
#include "dao.h"
#include "error.h"
#include "fieldtypes.h"
#include "values.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace JetImport {
namespace {
// Caps only the list of names in the report; CheckImage goes on counting missing files past it.
constexpr int kFirstMissingShown = 10;
constexpr int kProgressEvery = 256;

struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
// Frees a table definition together with its Table pointer; the catalog entries these definitions
// come from stay with the handle.
struct TableFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// Throws error 3049; the detail, when given, follows the sentence after a colon, otherwise a full
// stop ends it.
[[noreturn]] void Damaged(const QString& path, const QString& detail = QString()) {
    QString text =
        QStringLiteral("Cannot read '%1'.  The Jet file is truncated or damaged").arg(path);
    throw Error(3049, text + (detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail));
}

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

// libmdb's text form of a value (for the report), or "" when it has none.
QString RawText(MdbHandle* mdb, const MdbField& f, int type) {
    // libmdb allocates this string, so it is copied into a QString first and then released with
    // g_free, which accepts null.
    char* s = mdb_col_to_string(mdb, mdb->pg_buf, f.start, type, f.siz);
    const QString text = s ? Utf8(s) : QString();
    g_free(s);
    return text;
}

// Exact decimal text of a currency value stored as ten-thousandths, made with integers only:
// -12345 gives "-1.2345" and 50 gives "0.0050". The sign is removed in unsigned arithmetic because
// the smallest qint64 has no positive counterpart.
QString MoneyText(qint64 v) {
    const quint64 a = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    return (v < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10000) +
           QLatin1Char('.') + QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
}

// A Jet date: days since 1899-12-30, the fraction the time of day (for days before that
// date the fraction counts forward all the same). Held to the second.
std::optional<QDateTime> JetDate(double v, bool* subSecond) {
    *subSecond = false;
    // Stops infinities, NaN and huge values before the cast to qint64 below, which is undefined
    // for a double out of range.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e6) return std::nullopt;
    // Truncation goes towards zero and the fraction is taken without its sign: -1.25 is day -1
    // plus 0.25, so 1899-12-29 at 06:00, not 18:00 the day before.
    const double whole = std::trunc(v);
    const double seconds = std::fabs(v - whole) * 86400.0;
    const double rounded = std::round(seconds);
    *subSecond = std::fabs(seconds - rounded) > 0.001;
    QDate day = QDate(1899, 12, 30).addDays(qint64(whole));
    qint64 s = qint64(rounded);
    // Rounding can reach a full day: 0.999999 of a day is 86399.91 seconds, which rounds to 86400
    // and must become midnight of the next day, since QTime has no 24:00.
    if (s >= 86400) {
        day = day.addDays(1);
        s -= 86400;
    }
    // Tested after the carry, so a moment rounded up into the year 10000 is refused as well.
    if (!day.isValid() || day.year() < 100 || day.year() > 9999) return std::nullopt;
    return Values::Naive(day, QTime(0, 0).addSecs(int(s)));
}

// A source field and the archive field it becomes.
struct Column {
    // Borrowed from the table definition, so a Column may not outlive the Source that owns the
    // table.
    MdbColumn* col = nullptr;
    QString name;
    int type = 0;     // libmdb's type
    int code = 0;     // FieldType:: code of the archive field
    int size = 0;
    // When false the column still keeps its place in the list, because list positions double as
    // libmdb field numbers; code stays 0 and must not be used.
    bool carried = true;
    bool image = false; // the Imagefile field, whose paths are mapped
};

// Chooses the archive type for a source field. It looks at the declaration alone;
// Importer::Columns may later widen an image field after reading the rows.
Column Plan(MdbColumn* col, bool jet3) {
    Column c;
    c.col = col;
    c.name = Utf8(col->name);
    c.type = col->col_type;
    switch (c.type) {
    case MDB_BOOL: c.code = FieldType::YesNo; break;
    case MDB_BYTE: c.code = FieldType::Byte; break;
    case MDB_INT: c.code = FieldType::Integer; break;
    case MDB_LONGINT: c.code = FieldType::Long; break;
    case MDB_MONEY: c.code = FieldType::Currency; break;
    case MDB_FLOAT: c.code = FieldType::Single; break;
    case MDB_DOUBLE: c.code = FieldType::Double; break;
    case MDB_DATETIME: c.code = FieldType::DateTime; break;
    case MDB_TEXT:
        // A col_size of 100 gives 50 characters in Jet 4 and 100 in Jet 3. The bounds keep a zero
        // or oversized declaration within 1 to 255.
        c.code = FieldType::Text;
        // Jet 4 keeps the size in bytes of UCS-2, the field's length is half of it.
        c.size = qBound(1, jet3 ? col->col_size : col->col_size / 2, 255);
        break;
    case MDB_MEMO: c.code = FieldType::Memo; break;
    case MDB_BINARY:
        c.code = FieldType::Binary;
        c.size = qBound(1, col->col_size, 255);
        break;
    case MDB_OLE: c.code = FieldType::LongBinary; break;
    case MDB_REPID: c.code = FieldType::Guid; break;
    case MDB_NUMERIC: c.code = FieldType::Decimal; break;
    default: c.carried = false; break;
    }
    // Only text and memo fields qualify, since the mapping works on strings; a numeric field of
    // the same name is copied as it is.
    c.image = c.name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0 &&
              (c.code == FieldType::Text || c.code == FieldType::Memo);
    return c;
}

QString Declared(const Column& c) {
    return FieldTypes::CanonicalName(c.code, c.size);
}

// One read row of the table: the fields as libmdb splits the row on the current page.
class RowReader {
public:
    // The columns are kept by reference and must outlive the reader. They must also match the
    // table's fields one for one, uncarried ones included, because the index serves as field
    // number for binding (1-based) and for Field (0-based).
    RowReader(MdbTableDef* t, const QVector<Column>& columns) : t_(t), columns_(columns) {
        // OLE values are read through a bound buffer, as libmdb wants them.
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].type == MDB_OLE) {
                // Each buffer has its own allocation, so the address handed to libmdb stays good
                // while ole_ grows.
                ole_.emplace_back(std::make_unique<std::vector<char>>(t->entry->mdb->bind_size));
                mdb_bind_column(t, i + 1, ole_.back()->data(), nullptr);
            }
        mdb_rewind_table(t);
    }
    // The table definition lives longer than the reader, and without unbinding it would keep
    // pointers to the freed buffers for the next pass over the same table.
    ~RowReader() {
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].type == MDB_OLE) mdb_bind_column(t_, i + 1, nullptr, nullptr);
    }
    // Moves to the next row and splits it into fields_. False means the end of the table but also
    // a row that could not be located or split; the caller tells them apart by comparing its count
    // with the table's own, as ImportTable does.
    bool Next() {
        if (!mdb_fetch_row(t_)) return false;
        MdbHandle* mdb = t_->entry->mdb;
        int start = 0;
        size_t len = 0;
        // mdb_fetch_row has already stepped cur_row past the row it found, hence the minus one.
        // The start it yields can carry flag bits above the offset, which the mask below removes.
        if (mdb_find_row(mdb, int(t_->cur_row) - 1, &start, &len) != 0) return false;
        const int n = mdb_crack_row(t_, start & 0x1fff, len, fields_);
        return n >= int(columns_.size());
    }
    // Holds offsets into the handle's page buffer, not data, so it is good only until the next
    // call of Next.
    const MdbField& Field(int i) const { return fields_[i]; }

private:
    MdbTableDef* t_;
    const QVector<Column>& columns_;
    MdbField fields_[MDB_MAX_COLS];
    std::vector<std::unique_ptr<std::vector<char>>> ole_;
};

// Three outcomes: a value with no reason is exact, a value with a reason is an approximation that
// is still stored, and a null with a reason is a value that could not be carried over.
struct Converted {
    QVariant value;
    QString why; // empty when exact
};

// Turns one field of the current row into an archive value. Fixed-size numbers are decoded from
// the little-endian bytes in the page buffer, while texts, decimals and OLE data go through
// libmdb, which allocates the result that is freed here.
Converted Convert(MdbHandle* mdb, const Column& c, const MdbField& f) {
    // Must come before the general null test, which would turn every "no" into a missing value.
    if (c.type == MDB_BOOL) return {QVariant(!f.is_null), {}}; // the null bit is the value
    if (f.is_null) return {QVariant(), {}};
    const auto* p = reinterpret_cast<const uchar*>(mdb->pg_buf) + f.start;
    // Guards the fixed-size reads: the field must be long enough and must end inside the page
    // buffer. A failed test leaves the switch and ends at "could not be read".
    auto fixed = [&](int bytes) { return f.siz >= bytes && f.start + bytes <= int(sizeof mdb->pg_buf); };
    switch (c.type) {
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
            // Detects precision lost in the double by printing it back. 12345 becomes 1.2345 and
            // matches; 9223372036854775807 should read 922337203685477.5807, but the nearest
            // double prints as 922337203685477.6250, so the value is stored with a reason.
            if (QString::number(d, 'f', 4) != MoneyText(v))
                return {QVariant(d), QStringLiteral("more digits than a currency value holds here")};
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
            if (!d) return {QVariant(), QStringLiteral("not a date between the years 100 and 9999")};
            // The date rounded to the nearest second is still stored; the reason only puts the row
            // in the list of problems.
            if (subSecond)
                return {QVariant(*d), QStringLiteral("the fraction of a second is not kept")};
            return {QVariant(*d), {}};
        }
        break;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID: {
        char* s = mdb_col_to_string(mdb, mdb->pg_buf, f.start, c.type, f.siz);
        if (!s) return {QVariant(), QStringLiteral("could not be read")};
        QVariant v(Utf8(s));
        g_free(s);
        return {v, {}};
    }
    case MDB_NUMERIC: {
        // Scale and precision belong to the column, not to the stored field. The result stays
        // text, so no decimal digits are lost by way of a double.
        char* s = mdb_numeric_to_string(mdb, f.start, c.col->col_scale, c.col->col_prec);
        if (!s) return {QVariant(), QStringLiteral("could not be read")};
        QVariant v(Utf8(s));
        g_free(s);
        return {v, {}};
    }
    case MDB_BINARY:
        return {QVariant(QByteArray(reinterpret_cast<const char*>(p), f.siz)), {}};
    case MDB_OLE: {
        size_t size = 0;
        void* data = mdb_ole_read_full(mdb, c.col, &size);
        QByteArray bytes(static_cast<const char*>(data), data ? qsizetype(size) : 0);
        free(data);
        // A null result counts as a failure only when the field holds something; an empty field
        // becomes empty bytes.
        if (!data && f.siz > 0) return {QVariant(), QStringLiteral("could not be read")};
        return {QVariant(bytes), {}};
    }
    default:
        break;
    }
    return {QVariant(), QStringLiteral("could not be read")};
}

// The tables of the source, open for reading.
struct Source {
    QString path;
    // Declared before the tables on purpose: members are destroyed in reverse order, so the table
    // definitions are freed while the handle they point to is still open.
    Handle mdb;
    std::vector<Table> tables;
    QStringList linked; // tables whose rows live in another file
    bool jet3 = false;
};

constexpr int kCatalogSeconds = 5; // a sound catalog reads in milliseconds

// libmdb can loop for ever on the catalog of a file cut off at a page boundary (its
// property lists then point past the end). The catalog is read first in a child process
// on the handle already open; only when that ends in time does the real read follow.
bool CatalogReadsInTime(MdbHandle* mdb) {
    // The child works on a copy of the memory, so what it reads there is gone when it ends; only
    // its exit status comes back and the caller has to read the catalog again.
    const pid_t child = ::fork();
    if (child < 0) return true; // no child to try it in: read as usual
    // The alarm is one second longer than the parent waits, so the child ends by itself even if
    // the parent is gone. It leaves through _exit, which skips the exit handlers and buffered
    // output inherited from the parent.
    if (child == 0) {
        ::alarm(kCatalogSeconds + 1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO); // its warnings, thousands of them
        ::_exit(mdb_read_catalog(mdb, MDB_ANY) ? 0 : 1);
    }
    int status = 0;
    // Polls about once a millisecond, 5000 times in all. When the time is up the child is killed
    // and then waited for, so no zombie process remains.
    for (int waited = 0; waited < kCatalogSeconds * 1000; ++waited) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        // A child that crashed or was ended by a signal did not exit normally and counts as a
        // failed read, just like a non-zero exit status.
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

// Counts by walking the rows, unlike num_rows, which is the count the file claims. It leaves the
// table at its end, so a later reader has to rewind, as RowReader does.
qint64 CountRows(MdbTableDef* t) {
    qint64 n = 0;
    mdb_rewind_table(t);
    while (mdb_fetch_row(t))
        ++n;
    return n;
}

// Fills the Source or throws. The cheap tests on the path, signature and file size come before
// libmdb is let near the file, and the catalog is tried out before it is really read.
void OpenSource(Source& s) {
    const QFileInfo info(s.path);
    if (!info.exists() || info.isDir())
        throw Error(3024, QStringLiteral("Could not find file '%1'.").arg(s.path));
    if (!IsJetFile(s.path))
        throw Error(ErrorNumber::NotADatabase,
                    QStringLiteral("'%1' is not a Jet (Access) database.").arg(s.path));
    QFile f(s.path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(3051, QStringLiteral("Cannot open '%1': %2").arg(s.path, f.errorString()));
    const QByteArray head = f.read(0x15);
    // Byte 0x14 of the header tells the versions apart: zero means 2048-byte pages, anything else
    // 4096.
    const qint64 pageSize = head.size() > 0x14 && head[0x14] == 0 ? 2048 : 4096;
    // A whole file is a multiple of the page size and has at least three pages. With 4096-byte
    // pages, 12288 bytes pass and 14000 do not.
    if (f.size() < 3 * pageSize || f.size() % pageSize != 0) Damaged(s.path);
    f.close();
    s.mdb.reset(mdb_open(QFile::encodeName(s.path).constData(), MDB_NOFLAGS));
    if (!s.mdb) Damaged(s.path);
    s.jet3 = IS_JET3(s.mdb.get());
    // The order matters: the read in this process, which has no time limit, starts only if the
    // trial in the child succeeded.
    if (!CatalogReadsInTime(s.mdb.get()) || !mdb_read_catalog(s.mdb.get(), MDB_ANY))
        Damaged(s.path);
    MdbHandle* mdb = s.mdb.get();
    bool sawCatalog = false;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // The system catalog is opened like a user table, but only to count its rows; it never
        // reaches s.tables.
        const bool catalog = entry->object_type == MDB_TABLE &&
                             qstrcmp(entry->object_name, "MSysObjects") == 0;
        if (entry->object_type == MDB_LINKED_TABLE) s.linked << Utf8(entry->object_name);
        if (!catalog && !mdb_is_user_table(entry)) continue;
        Table t(mdb_read_table(entry));
        if (!t || !mdb_read_columns(t.get()))
            Damaged(s.path, QStringLiteral("table %1").arg(Utf8(entry->object_name)));
        if (catalog) {
            // A short catalog would hide whole tables: its rows must all be there.
            if (CountRows(t.get()) < qint64(t->num_rows)) Damaged(s.path);
            sawCatalog = true;
            continue;
        }
        // Loads the list that Importer::Indexes walks after all the rows are in.
        mdb_read_indices(t.get());
        s.tables.push_back(std::move(t));
    }
    // Without its own entry the catalog's rows could not be counted, so nothing would show that
    // the list of tables is complete.
    if (!sawCatalog) Damaged(s.path);
    // A file with nothing but linked tables ends here too, since those are only collected by name.
    if (s.tables.empty())
        throw Error(3125, QStringLiteral("'%1' holds no user table: there is nothing to import.")
                              .arg(s.path));
}

// Copies tables into the archive and records in the Report what happened. ImportTable runs once
// for each table and queues its indexes; MakeIndexes follows after the last one. The class keeps
// references only, so source, writer, options and report must outlive it.
class Importer {
public:
    Importer(Source& s, ArchiveWriter& w, const Options& o, Report& r)
        : s_(s), w_(w), o_(o), r_(r) {
        // These are the counts the tables claim, used as the total for the progress callback.
        for (const Table& t : s_.tables)
            total_ += t->num_rows;
    }
    void ImportTable(MdbTableDef* t);
    // The indexes of every table, once all tables exist (an index name may be the name
    // of a later table).
    void MakeIndexes() {
        for (auto& [t, cols, report] : pending_)
            Indexes(t, cols, r_.tables[report]);
    }

private:
    QVector<Column> Columns(MdbTableDef* t, TableReport& tr);
    void Indexes(MdbTableDef* t, const QVector<Column>& cols, TableReport& tr);
    void CheckImage(const QString& table, qint64 row, const QString& path);
    // Every so many rows, and at the end of each table.
    void Step(bool tableDone = false) {
        // The call at the end of a table reports progress without counting another row. A callback
        // that returns false cancels the import by exception.
        if (!tableDone) ++done_;
        if ((tableDone || done_ % kProgressEvery == 0) && o_.progress &&
            !o_.progress(done_, total_))
            throw Error(3059, QStringLiteral("The import was cancelled."));
    }

    Source& s_;
    ArchiveWriter& w_;
    const Options& o_;
    Report& r_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    struct Pending {
        MdbTableDef* t;
        QVector<Column> cols;
        // A position rather than a pointer, because r_.tables may move its elements as reports are
        // added.
        int report; // index into r_.tables
    };
    std::vector<Pending> pending_;
};

// Plans all fields of a table, in libmdb's order and with uncarried ones left in place, since
// RowReader and the index keys find fields by position.
QVector<Column> Importer::Columns(MdbTableDef* t, TableReport& tr) {
    QVector<Column> cols;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        Column c = Plan(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i)), s_.jet3);
        if (!c.carried)
            tr.notes << QStringLiteral("field %1 left out: its type (%2) has no archive form")
                            .arg(c.name)
                            .arg(c.type);
        cols.push_back(c);
    }
    // Mapped paths may be longer than the field the source had: it is widened to hold them.
    for (Column& c : cols) {
        // Without maps the paths stay as they are and fit already, and a memo has no length to
        // exceed, so the extra pass over the table is spared.
        if (!c.image || c.code != FieldType::Text || o_.maps.isEmpty()) continue;
        const int index = int(&c - cols.data());
        int longest = c.size;
        // Reads the whole table once just to measure the mapped paths, since the archive table
        // needs its field size before the first insert. ImportTable makes its own reader, which
        // starts again at the first row.
        RowReader rows(t, cols);
        while (rows.Next()) {
            const Converted v = Convert(s_.mdb.get(), c, rows.Field(index));
            if (!v.value.isNull())
                longest = qMax(longest, int(MapPath(v.value.toString(), o_.maps).size()));
        }
        if (longest > c.size) {
            tr.notes << QStringLiteral("field %1 widened from %2 to %3 characters to hold the "
                                       "mapped paths")
                            .arg(c.name)
                            .arg(c.size)
                            .arg(qMin(longest, 255));
            if (longest > 255) {
                // Text ends at 255 characters: a longest path of 300 turns the field into a memo,
                // which has no size, while one of 120 just sets the size to 120.
                c.code = FieldType::Memo;
                c.size = 0;
            } else {
                c.size = longest;
            }
        }
    }
    return cols;
}

// Takes the path after mapping, so it looks where the archive will look. A missing file is counted
// and reported but does not stop the import.
void Importer::CheckImage(const QString& table, qint64 row, const QString& path) {
    ++r_.imagesChecked;
    if (QFileInfo::exists(path)) return;
    ++r_.imagesMissing;
    if (r_.firstMissing.size() < kFirstMissingShown)
        r_.firstMissing << QStringLiteral("%1, row %2: %3").arg(table).arg(row).arg(path);
}

// Makes one table's indexes in the archive. An index that cannot be made becomes a note in the
// table's report and the others go on, because no data is lost with it.
void Importer::Indexes(MdbTableDef* t, const QVector<Column>& cols, TableReport& tr) {
    for (unsigned i = 0; i < t->num_idxs; ++i) {
        auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        if (idx->index_type == 2) continue; // the other end of a relationship, not an index
        const QString name = Utf8(idx->name);
        QVector<QPair<QString, bool>> keys;
        QString missing;
        for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
            // The key names its field by the 1-based place in libmdb's list of fields.
            const int place = idx->key_col_num[k] - 1;
            // A place of zero or past the end of the list finds no field, and the note then shows
            // the raw number, such as "#7".
            const Column* found = place >= 0 && place < cols.size() ? &cols[place] : nullptr;
            if (!found || !found->carried) {
                missing = found ? found->name : QStringLiteral("#%1").arg(idx->key_col_num[k]);
                break;
            }
            // The flag is true for a descending key.
            keys.push_back({found->name, idx->key_col_order[k] != MDB_ASC});
        }
        const bool unique = (idx->flags & MDB_IDX_UNIQUE) || idx->index_type == 1;
        // An index is dropped whole when one key is missing: built on the remaining keys it would
        // be a different index, and a unique one could refuse valid rows.
        if (!missing.isEmpty()) {
            tr.notes << QStringLiteral("index %1 left out: field %2 did not come over").arg(name, missing);
            continue;
        }
        if (keys.isEmpty()) continue;
        // Only a plain ascending index on this field alone is skipped; a unique, descending or
        // multi-field one is still made.
        if (keys.size() == 1 && !unique && !keys[0].second &&
            keys[0].first.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0)
            continue; // the archive's own Imagefile index is there already
        QStringList fields;
        for (const auto& k : keys)
            fields << k.first;
        Error e = CatchError([&] {
            // AddIndex returns the name it really used, and the note mentions it when it differs
            // from the one in the source.
            const QString used = w_.AddIndex(Utf8(t->name), name, keys, unique);
            tr.notes << QStringLiteral("index %1 (%2%3) made%4")
                            .arg(name, fields.join(QLatin1String(", ")),
                                 unique ? QStringLiteral(", unique") : QString(),
                                 used == name ? QString() : QStringLiteral(" as ") + used);
        });
        if (e.number() != 0)
            tr.notes << QStringLiteral("index %1 could not be made: %2").arg(name, e.text());
    }
}

// Creates the archive table, copies its rows one by one and queues its indexes. Inexact values are
// listed as problems and the copy goes on, but a table that yields fewer rows than it claims stops
// the whole import.
void Importer::ImportTable(MdbTableDef* t) {
    TableReport tr;
    tr.name = Utf8(t->name);
    tr.sourceRows = t->num_rows;
    const QVector<Column> cols = Columns(t, tr);
    FieldList fields;
    for (const Column& c : cols)
        if (c.carried) fields.append({c.name, Declared(c)});
    // A table without usable fields is reported as a problem with row 0, meaning the table as a
    // whole. It is not created and not queued for indexes.
    if (fields.isEmpty()) {
        r_.problems.push_back({tr.name, 0, QString(), QString(),
                               QStringLiteral("no field of the table has an archive form")});
        r_.tables.push_back(tr);
        return;
    }
    w_.AddTable(tr.name, fields);
    MdbHandle* mdb = s_.mdb.get();
    RowReader rows(t, cols);
    QVariantList values;
    while (rows.Next()) {
        ++tr.read;
        values.clear();
        for (int i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            const MdbField& f = rows.Field(i);
            if (!c.carried) {
                // A left-out field costs something only where it holds a value, so nulls are not
                // reported.
                if (!f.is_null)
                    r_.problems.push_back({tr.name, tr.read, c.name, QString(),
                                           QStringLiteral("the field's type has no archive form")});
                continue;
            }
            Converted v = Convert(mdb, c, f);
            // The report shows libmdb's own text of the value, while the approximated or null
            // value still goes into the row.
            if (!v.why.isEmpty())
                r_.problems.push_back({tr.name, tr.read, c.name, RawText(mdb, f, c.type), v.why});
            if (c.image && !v.value.isNull()) {
                if (!o_.maps.isEmpty()) v.value = MapPath(v.value.toString(), o_.maps);
                if (o_.checkImages) CheckImage(tr.name, tr.read, v.value.toString());
            }
            // Values are added in the order of the fields given to AddTable, as both loops skip
            // the same uncarried columns.
            values.push_back(std::move(v.value));
        }
        w_.Insert(values);
        Step();
    }
    // Also catches rows that RowReader::Next could not split, since it ends the loop for them just
    // as it does at the end of the table.
    if (tr.read < tr.sourceRows)
        Damaged(s_.path, QStringLiteral("table %1 counts %2 rows, %3 could be read")
                             .arg(tr.name)
                             .arg(tr.sourceRows)
                             .arg(tr.read));
    // Has to come before the push to r_.tables: the current size is the position this report is
    // about to take.
    pending_.push_back({t, cols, int(r_.tables.size())});
    r_.tables.push_back(tr);
    Step(true);
}
} // namespace

// Splits at the first equals sign, so TO may contain more of them or be empty: "D:\a=/b=c" maps
// "D:\a" to "/b=c". An empty FROM is refused, as it would match every path.
PathMap ParseMap(const QString& text) {
    const int eq = int(text.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        throw Error(5, QStringLiteral("The map '%1' is not written FROM=TO.").arg(text));
    return {text.left(eq), text.mid(eq + 1)};
}

// The longest matching prefix wins, whatever the order of the maps; of two equally long, the
// first. With "C:\" to "/c/" and "C:\Img" to "/img", the path "c:\img\a.jpg" becomes "/img/a.jpg".
// A path that matches no map is returned unchanged, backslashes included.
QString MapPath(const QString& stored, const QVector<PathMap>& maps, bool* mapped) {
    const PathMap* best = nullptr;
    for (const PathMap& m : maps)
        if (stored.startsWith(m.from, Qt::CaseInsensitive) &&
            (!best || m.from.size() > best->from.size()))
            best = &m;
    if (mapped) *mapped = best != nullptr;
    if (!best) return stored;
    QString out = best->to + stored.mid(best->from.size());
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// Compares the 15 characters after the first four bytes. A file that is too short or cannot be
// opened gives false rather than an error.
bool IsJetFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(19);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

// Meaningful only after Import has filled in the written counts. Notes and missing images have no
// influence on the answer.
bool Report::NothingLost() const {
    if (!problems.isEmpty()) return false;
    for (const TableReport& t : tables)
        if (t.read < t.sourceRows || t.written != t.read) return false;
    return true;
}

QStringList Report::Lines() const {
    QStringList out;
    for (const TableReport& t : tables) {
        out << QStringLiteral("%1: %2 rows in the source, %3 read, %4 written")
                   .arg(t.name)
                   .arg(t.sourceRows)
                   .arg(t.read)
                   .arg(t.written);
        for (const QString& n : t.notes)
            out << QStringLiteral("  ") + n;
    }
    // Field, value and reason are put in by a single arg call, so a "%5" inside a source value is
    // not mistaken for a placeholder.
    for (const Problem& p : problems)
        out << QStringLiteral("Not converted: %1, row %2, field %3, value \"%4\": %5")
                   .arg(p.table)
                   .arg(p.row)
                   .arg(p.field, p.value, p.why);
    out << notes;
    if (imagesChecked > 0 || imagesMissing > 0) {
        out << QStringLiteral("Images: %1 checked, %2 missing").arg(imagesChecked).arg(imagesMissing);
        for (const QString& m : firstMissing)
            out << QStringLiteral("  missing: ") + m;
    }
    out << (NothingLost() ? QStringLiteral("Nothing was lost.")
                          : QStringLiteral("Not everything came over: see the lines above."));
    return out;
}

Report Import(const QString& source, const QString& target, const Options& options) {
    const QFileInfo from(source), to(target);
    // Canonical paths see through symbolic links and relative spellings. Both files must exist for
    // the comparison, because a missing file has an empty canonical path.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        throw Error(3204, QStringLiteral("'%1' cannot be imported into itself.").arg(source));
    Source s;
    s.path = source;
    OpenSource(s);
    // Created only after OpenSource has accepted the source, so an unreadable or damaged catalog
    // is reported before the writer is given the target.
    ArchiveWriter writer(target, options.replace);
    Report report;
    Importer importer(s, writer, options, report);
    for (const Table& t : s.tables)
        importer.ImportTable(t.get());
    importer.MakeIndexes();
    for (const QString& name : s.linked)
        report.notes << QStringLiteral("linked table %1 left out: its rows live in another file")
                            .arg(name);
    // Counted in the new file, not taken from what was sent to it.
    for (TableReport& t : report.tables)
        IgnoreErrors([&] { t.written = writer.RowCount(t.name); });
    // Comes last, after rows, indexes and counts; an exception in an earlier step leaves the
    // function without reaching it.
    writer.Finish();
    return report;
}
} // namespace JetImport
