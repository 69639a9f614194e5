#pragma once
// Reading a Jet (Access) file through libmdb of mdbtools, for the importer: the file
// opened and checked, its user tables, each field's archive type, and each value taken
// exactly from the row's bytes. Only the importer includes this header.
// libmdb's header includes glib inside an extern "C" block, which glib's C++ parts
// refuse: glib comes first, on its own.
#include <glib.h>
#include <mdbtools.h>

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

namespace JetImport {
struct HandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableFreer {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

// Error 3049 naming the file, with what was found damaged.
[[noreturn]] void Damaged(const QString& path, const QString& detail = QString());
QString Utf8(const char* s);
// libmdb's text form of a value (for the report), or "" when it has none.
QString RawText(MdbHandle* mdb, const MdbField& f, int type);
// A Jet date (days since 1899-12-30, the fraction the time of day) held to the second;
// *subSecond when a fraction of a second is dropped. nullopt outside the years 100-9999.
std::optional<QDateTime> JetDate(double v, bool* subSecond);
// A GUID's 16 stored bytes in the standard form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
QString GuidText(const uchar* p);
// Jet 4 text: UTF-16 (surrogate pairs kept), or the compressed form that begins FF FE;
// *ok false when the bytes do not read as either.
QString Jet4Text(const QByteArray& bytes, bool* ok);
// A memo or OLE value whole, from its 12-byte header in the current page and the pages it
// points to. nullopt, with *why, when the pages do not hold the length the header gives.
std::optional<QByteArray> LongValue(MdbHandle* mdb, const MdbField& f, QString* why);

// A source field and the archive field it becomes.
struct Column {
    MdbColumn* col = nullptr;
    QString name;
    int type = 0; // libmdb's type
    int code = 0; // FieldType:: code of the archive field
    int size = 0;
    bool carried = true;
    bool image = false;      // the Imagefile field, whose paths are mapped
    bool autoNumber = false; // a long integer the engine counts up for each new record
    bool calculated = false; // its values are the stored results of an expression
};
Column Plan(MdbColumn* col, bool jet3);
// Marks the calculated fields of an Access 2010 (and later) table, read from its definition.
void MarkCalculated(MdbTableDef* t, QVector<Column>& columns);
// The declared type of the archive field.
QString Declared(const Column& c);

// The rows of a table in the order the file holds them, without the deleted ones; Field
// gives each field of the current row as libmdb splits it on the current page.
class RowReader {
public:
    RowReader(MdbTableDef* t, const QVector<Column>& columns);
    ~RowReader();
    // The next row that could be split into its fields (rows that cannot are counted).
    bool Next();
    const MdbField& Field(int i) const { return fields_[i]; }
    qint64 Unreadable() const { return unreadable_; }

private:
    MdbTableDef* t_;
    const QVector<Column>& columns_;
    MdbField fields_[MDB_MAX_COLS];
    qint64 unreadable_ = 0;
};

struct Converted {
    QVariant value;
    QString why; // empty when exact
};
// The value of a field of the current row in the archive's stored form.
Converted Convert(MdbHandle* mdb, const Column& c, const MdbField& f);

// The user tables of the source, open for reading.
struct Source {
    QString path;
    Handle mdb;
    std::vector<Table> tables;
    QStringList linked; // tables whose rows live in another file
    bool jet3 = false;
    qint64 trailingBytes = 0; // after the last whole page
};
// Opens s.path and reads its catalog and user tables. Throws Error (missing, not a Jet
// file, truncated or damaged, no user table).
void OpenSource(Source& s);
} // namespace JetImport
