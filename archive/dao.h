#pragma once
// The database engine: archive databases are SQLite files (the .MDB name is kept).
// Objects are shared handles. Every failure throws Error with a number and a text.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <memory>

#include <functional>

struct sqlite3;
class Database;

// Field type codes as the classic engine numbered them.
namespace FieldType {
constexpr int YesNo = 1, Byte = 2, Integer = 3, Long = 4, Currency = 5, Single = 6, Double = 7,
              DateTime = 8, Text = 10, Memo = 12, Other = 0;
// Kept for archives brought over from Jet files; the program treats them as other types.
constexpr int Binary = 9, LongBinary = 11, Guid = 15, Decimal = 20;
}

struct FieldInfo {
    QString Name;
    int Type = FieldType::Other;
    int Size = 0;
    QString DeclaredType; // as written in the table's definition
};

class TableDef {
public:
    QString Name() const { return name_; }
    int FieldCount() const { return int(fields_.size()); }
    const FieldInfo& Field(int ordinal) const; // throws Error 3265 outside 0..FieldCount()-1
    const QVector<FieldInfo>& Fields() const { return fields_; }
    TableDef(QString name, QVector<FieldInfo> fields)
        : name_(std::move(name)), fields_(std::move(fields)) {}

private:
    QString name_;
    QVector<FieldInfo> fields_;
};

// An index of a table: its name, its fields in order, unique or not.
struct IndexInfo {
    QString Name;
    QStringList Fields;
    bool Unique = false;
};
using FieldList = QVector<QPair<QString, QString>>;

// A forward cursor on a select statement with bound parameters.
class QueryCursor {
public:
    virtual ~QueryCursor() = default;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual int FieldCount() const = 0;
    virtual QString FieldName(int ordinal) const = 0;
    virtual QVariant Value(int ordinal) const = 0; // typed by the field's type code
    // The value as text (Values::ToText of Value), read without a QVariant: "" for null.
    virtual QString Text(int ordinal) const = 0;
    virtual void MoveNext() = 0;
    // Name, type code and size of a result column (code Other for computed columns).
    virtual FieldInfo Field(int ordinal) const = 0;
};

// A table opened with an index, for Seek "=" on one key value.
class TableCursor {
public:
    virtual ~TableCursor() = default;
    virtual void SetIndex(const QString& indexName) = 0; // throws when the index does not exist
    virtual void Seek(const QString& comparison, const QVariant& key) = 0; // only "="
    virtual bool NoMatch() const = 0;
    virtual QVariant Value(int ordinal) const = 0;
    virtual int FieldCount() const = 0;
};

class Database : public std::enable_shared_from_this<Database> {
public:
    virtual ~Database() = default;
    // The file's path, or a server archive's connection URI (never with a password).
    virtual QString Name() const = 0;
    virtual QStringList TableNames() const = 0; // in creation order; never the engine's own tables
    virtual std::shared_ptr<TableDef> TableDefByName(const QString& name) const = 0; // throws 3265
    // A select statement in the query dialect, translated, with the program's case-blind
    // text comparison named on every field after WHERE, ON, HAVING and BY.
    virtual std::shared_ptr<QueryCursor> OpenQuery(const QString& sql,
                                                   const QVariantList& params = {}) = 0;
    virtual std::shared_ptr<TableCursor> OpenTable(const QString& table) = 0;
    virtual sqlite3* Handle() const = 0; // nullptr for an archive on a server
    virtual bool ReadOnly() const = 0;
    // Runs one statement (no result rows) with bound parameters, translated but with
    // SQLite's own comparisons; throws Error.
    virtual void Execute(const QString& sql, const QVariantList& params = {}) = 0;
    virtual qint64 LastInsertRowid() const = 0;
    // Runs body in a transaction of its own (or a savepoint inside an open one); rolls
    // back and rethrows when body throws.
    virtual void InTransaction(const std::function<void()>& body) = 0;
    // The indexes of a table (not those the engine makes for a key by itself), and adding
    // one; throws Error.
    virtual QVector<IndexInfo> Indexes(const QString& table) const = 0;
    virtual void AddIndex(const QString& table, const IndexInfo& index) = 0;
    // Adds a table of (name, declared type) fields, with its Imagefile index; CreateTable
    // checks the names first.
    virtual void AddTable(const QString& table, const FieldList& fields) = 0;
    // True for an archive on a database server.
    virtual bool OnServer() const { return false; }
};

class Workspace {
public:
    // Opens a database file, or an archive on a PostgreSQL server named by a connection URI
    // ("postgresql://user@host/dbname", a socket folder as "?host=/path"). Throws Error with a text that names the file: missing file,
    // a folder, not a database, empty, corrupt, read-only for writing, locked, a Jet file.
    // A journal left beside the file is recovered first. Opening an archive of the old
    // format for writing converts it (ArchiveFormat::Convert).
    std::shared_ptr<Database> OpenDatabase(const QString& path, bool exclusive = false,
                                           bool readOnly = false);
};

// The engine's first workspace.
std::shared_ptr<Workspace> DefaultWorkspace();

// Creates a database file (or, for a connection URI, fills an empty server database)
// with one table of (name, declared type) fields and an index on
// Imagefile (under NOCASE) when it has one; the schema names nothing but SQLite's own
// types and collations. Throws Error.
// Never replaces an existing file (Error 3204); the file appears complete or not at all.
void CreateArchive(const QString& path, const QString& table, const FieldList& fields);
// Adds a table (and the Imagefile index) to an open database, in one transaction.
void CreateTable(Database& db, const QString& table, const FieldList& fields);
