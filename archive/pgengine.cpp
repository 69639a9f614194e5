/*
 * Runs the Database interface on a PostgreSQL server through libpq. Open hands out PgDatabase
 * objects that share a Connection, which holds the libpq handle, the transaction depth, the schema
 * read from the catalog and the statement caches. The program's SQL passes through Rewritten,
 * which needs the schema's names, and then Connection::Exec, which binds the values and runs it.
 * Query rows stay in the libpq result, and a PgQueryCursor reads them from there. A schema change
 * made here ends in Forget, so that the next use reads the catalog again.
 */
#include "archive/pgengine.h"

#include "archive/fieldtypes.h"
#include "archive/fulltext.h"
#include "archive/pgsql.h"
#include "archive/pgvalues.h"
#include "archive/sqltext.h"
#include "archive/values.h"
#include "system/error.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <cstring>
#include <libpq-fe.h>

namespace PgEngine {
namespace {
// Result codes of the classic engine for the server's failures.
constexpr int kCallFailed = 3146, kUnreachable = 3151, kReadOnly = 3027, kDuplicate = 3022,
              kLocked = 3260, kNotSelect = 3065;

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// attnum is the server's column number, not an index into Table::columns: dropped columns leave
// gaps and the hidden rowid column is left out, so a lookup has to compare attnum.
struct Column {
    QString name;
    int attnum = 0;
    FieldInfo field;
};
struct Table {
    QString name;
    unsigned oid = 0;
    bool view = false;
    QString rowid; // the hidden identity column addressing rows, "" when none
    int rowidAttnum = 0;
    QVector<Column> columns; // without the rowid column
};

// Checks the ordinal before indexing. The reference points into the vector passed in and lives no
// longer than it.
const FieldInfo& FieldAt(const QVector<FieldInfo>& fields, int ordinal) {
    if (ordinal < 0 || ordinal >= fields.size())
        throw Error(ErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return fields[ordinal];
}

[[noreturn]] void NoCurrentRecord() {
    throw Error(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
}

// The error for a failed result (or connection), its text naming the archive.
Error ServerError(PGconn* c, const PGresult* r, const QString& name) {
    // Without a result there is no SQLSTATE; the code stays empty and the message comes from the
    // connection.
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = state ? QString::fromLatin1(state) : QString();
    QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    if (message.isEmpty()) message = QString::fromUtf8(PQerrorMessage(c)).trimmed();
    int number = kCallFailed;
    // A lost connection is tested first, so it wins over whatever code the result carries. Codes
    // are matched by class (08, 57P) or whole; one not listed here keeps kCallFailed, with the
    // server's message still in the text.
    if (PQstatus(c) == CONNECTION_BAD || code.startsWith(QLatin1String("08")) ||
        code.startsWith(QLatin1String("57P")))
        number = kUnreachable;
    else if (code == QLatin1String("25006")) number = kReadOnly;
    else if (code == QLatin1String("23505")) number = kDuplicate;
    else if (code == QLatin1String("40001") || code == QLatin1String("40P01") ||
             code == QLatin1String("55P03"))
        number = kLocked;
    return Error(number, QStringLiteral("The archive server of '%1' reported: %2").arg(name, message));
}

// Shared by the PgDatabase objects opened under one key, so the transaction depth, schema and
// caches are common to them. The libpq connection is closed when the last owner goes, and a cursor
// counts as one through the database it holds.
struct Connection {
    PGconn* conn = nullptr;
    QString name; // redacted
    bool readOnly = false;
    int depth = 0; // open transaction levels
    bool schemaLoaded = false;
    QVector<Table> tables;
    PgSql::Names names;
    QHash<QString, QByteArray> statements; // prepared on the server, by their text
    QHash<QString, QString> rewritten;     // the program's statements as the server reads them
    int preparedCount = 0;
    ~Connection() { PQfinish(conn); }

    // Runs one statement with every value bound as text (bytea as binary); throws Error.
    Result Exec(const QString& sql, const QVariantList& params = {}, bool prepare = false) {
        // Reconnects just outside a transaction: inside one, the earlier statements went with the
        // old session, and going on would run the rest alone. Prepared statements belong to the
        // session, so their ids are dropped before the reset.
        if (PQstatus(conn) == CONNECTION_BAD && depth == 0) {
            statements.clear();
            PQreset(conn);
        }
        // The three arrays below point into bound, so it must live until the statement has run.
        const PgValues::Bound bound(params);
        const int n = int(params.size());
        const char* const* values = bound.values.data();
        const int* lengths = bound.lengths.data();
        const int* formats = bound.formats.data();
        const QByteArray text = sql.toUtf8();
        // A statement run again is prepared once on the server (parsed and planned once).
        QByteArray* prepared = nullptr;
        if (prepare) {
            auto it = statements.find(sql);
            // With 256 statements prepared, a new one first empties the server's set and the map
            // together. Inside a transaction this waits, so the map can grow past 256 there. The
            // counter is never set back, so an id is not used twice on a connection.
            if (it == statements.end() && statements.size() >= 256 && depth == 0) {
                PQclear(PQexec(conn, "DEALLOCATE ALL")); // statements built from values
                statements.clear();
                it = statements.end();
            }
            if (it == statements.end()) {
                const QByteArray id = "filomat_" + QByteArray::number(++preparedCount);
                // The null type list leaves the server to infer the type of each parameter from
                // the statement.
                Result p(PQprepare(conn, id.constData(), text.constData(), n, nullptr),
                         PQclear);
                if (PQresultStatus(p.get()) != PGRES_COMMAND_OK)
                    throw ServerError(conn, p.get(), name);
                // Recorded after the server has accepted it; a failed prepare leaves no entry, and
                // the next run tries again.
                it = statements.insert(sql, id);
            }
            prepared = &*it;
        }
        // The last argument, 0, asks for results as text. LoadSchema, Indexes and
        // PgQueryCursor::Text read the characters directly and depend on it.
        Result r(prepared ? PQexecPrepared(conn, prepared->constData(), n, values, lengths, formats, 0)
                          : PQexecParams(conn, text.constData(), n, nullptr, values, lengths, formats, 0),
                 PQclear);
        const auto status = PQresultStatus(r.get());
        // Two outcomes are success: a command without rows and a result with rows, which may be
        // none. Anything else becomes an Error.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (PQstatus(conn) == CONNECTION_BAD) Forget();
            throw ServerError(conn, r.get(), name);
        }
        return r;
    }
    // After the schema changed or the connection was lost, statements are prepared anew.
    void Forget() {
        // DEALLOCATE is sent just where it can take effect at once: on a live connection, outside
        // a transaction. Otherwise the map alone is cleared; a statement left on the server does
        // no harm to later ones, since new ids differ.
        if (!statements.isEmpty() && PQstatus(conn) == CONNECTION_OK && depth == 0)
            PQclear(PQexec(conn, "DEALLOCATE ALL"));
        statements.clear();
        rewritten.clear();
        schemaLoaded = false;
    }

    // Reads the schema in one query that gives a row per column, so a table's data is repeated on
    // its rows. System columns (attnum below 1) and dropped ones are left out; ordinary and
    // partitioned tables and views are taken. The numbers passed to at() follow the order of the
    // SELECT list.
    void LoadSchema() {
        Result r = Exec(QStringLiteral(
            "SELECT c.oid, c.relname, c.relkind, a.attnum, a.attname, "
            "format_type(a.atttypid, a.atttypmod), col_description(c.oid, a.attnum), "
            "a.attidentity FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v') "
            "ORDER BY c.oid, a.attnum"));
        tables.clear();
        names.clear();
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            auto at = [&](int col) { return QString::fromUtf8(PQgetvalue(r.get(), i, col)); };
            const unsigned oid = at(0).toUInt();
            // The full-text index's tables are the engine's own: neither listed nor named.
            if (at(1).startsWith(QLatin1String(FullText::ReservedPrefix))) continue;
            // A change of oid starts a new table. This works because the query sorts by oid, which
            // keeps a table's columns together.
            if (tables.isEmpty() || tables.last().oid != oid) {
                tables.append(Table{at(1), oid, at(2) == QLatin1String("v"), {}, 0, {}});
                names.insert(at(1).toLower(), at(1));
            }
            Table& t = tables.last();
            const QString column = at(4);
            static const QStringList rowidNames{"rowid", "_rowid_", "oid"};
            // The hidden row number must be an identity column with one of these names, in lower
            // case. It goes into neither columns nor names. The first match is taken; a later one
            // in the same table is treated as an ordinary field.
            if (!at(7).isEmpty() && t.rowid.isEmpty() && rowidNames.contains(column)) {
                t.rowid = column;
                t.rowidAttnum = at(3).toInt();
                continue;
            }
            const QString comment = at(6);
            // AddTable stores the declared type as the column's comment, and that is preferred
            // here. A column with no comment, or with one that names no known type, gets a
            // declaration derived from the server's type.
            const QString declared = !comment.isEmpty() && FieldTypes::FromDeclared(comment).code !=
                                                               FieldType::Other
                                         ? comment
                                         : PgSql::DeclaredFromServer(at(5));
            const auto m = FieldTypes::FromDeclared(declared);
            t.columns.append(Column{column, at(3).toInt(), FieldInfo{column, m.code, m.size, declared}});
            // A column's name never replaces a spelling already entered under the same lower-case
            // key.
            if (!names.contains(column.toLower())) names.insert(column.toLower(), column);
        }
        schemaLoaded = true;
    }
    // Loads the schema on first use after Forget, so callers need no check of their own.
    const QVector<Table>& Tables() {
        if (!schemaLoaded) LoadSchema();
        return tables;
    }
    // Compares without regard to case and gives null when nothing matches. The pointer leads into
    // tables and is good until the next LoadSchema, so it must not be kept across a schema change.
    const Table* Find(const QString& name) {
        for (const Table& t : Tables())
            if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
        return nullptr;
    }
    const Table* FindOid(unsigned oid) {
        for (const Table& t : Tables())
            if (t.oid == oid) return &t;
        return nullptr;
    }
};

// Weak pointers let Open find a live connection without keeping it open; an entry may therefore
// have expired and must be locked before use.
QHash<QString, std::weak_ptr<Connection>>& OpenConnections() {
    static QHash<QString, std::weak_ptr<Connection>> connections;
    return connections;
}

// Walks a complete result forward from its first row. columns_ and fields_ run in parallel and
// leave out hidden result columns, so an ordinal is translated through columns_ before libpq is
// asked. owner_ keeps the database, and with it the connection, alive as long as the cursor.
class PgQueryCursor : public QueryCursor {
public:
    PgQueryCursor(std::shared_ptr<Database> owner, Result r, QVector<int> columns,
                  QVector<FieldInfo> fields)
        : owner_(std::move(owner)), r_(std::move(r)), columns_(std::move(columns)),
          fields_(std::move(fields)), rows_(PQntuples(r_.get())) {}
    bool Eof() const override { return row_ >= rows_; }
    // The cursor starts on the first row and cannot go back, so it is before the beginning only
    // when the result is empty.
    bool Bof() const override { return rows_ == 0; }
    int FieldCount() const override { return int(fields_.size()); }
    QString FieldName(int ordinal) const override { return FieldAt(fields_, ordinal).Name; }
    FieldInfo Field(int ordinal) const override { return FieldAt(fields_, ordinal); }
    // The ordinal is checked before the row, so a wrong one is reported as such even past the end.
    QVariant Value(int ordinal) const override {
        const FieldInfo& f = FieldAt(fields_, ordinal);
        if (Eof()) NoCurrentRecord();
        return PgValues::Read(r_.get(), row_, columns_[ordinal], f.Type);
    }
    QString Text(int ordinal) const override {
        const FieldInfo& f = FieldAt(fields_, ordinal);
        if (Eof()) NoCurrentRecord();
        const int c = columns_[ordinal];
        // For a null libpq gives an empty string of length 0, so a null text or memo is shown as
        // empty text.
        const char* raw = PQgetvalue(r_.get(), row_, c);
        const int n = PQgetlength(r_.get(), row_, c);
        // The server's text is already the shown one for texts, whole numbers and dates.
        switch (f.Type) {
        case FieldType::Text:
        case FieldType::Memo:
            return QString::fromUtf8(raw, n);
        case FieldType::Byte:
        case FieldType::Integer:
        case FieldType::Long:
            // f.Type can come from a column comment, so the server's own type is checked as well;
            // a column stored otherwise takes the general path below.
            if (PQftype(r_.get(), c) == 21 || PQftype(r_.get(), c) == 23)
                return QString::fromLatin1(raw, n);
            break;
        case FieldType::DateTime:
            // A value without a fraction has 19 characters, the date being the first 10.
            // 2024-03-05 00:00:00 is shown as 2024-03-05, and 2024-03-05 14:30:00 whole. Another
            // length goes through Values::ToText.
            if (PQftype(r_.get(), c) == 1114 && n == 19)
                return QString::fromLatin1(raw, std::memcmp(raw + 10, " 00:00:00", 9) == 0 ? 10 : 19);
            break;
        default:
            break;
        }
        return Values::ToText(Value(ordinal), f.Type);
    }
    // Stepping off the last row is allowed and makes Eof true; a further step throws.
    void MoveNext() override {
        if (Eof()) NoCurrentRecord();
        ++row_;
    }

private:
    std::shared_ptr<Database> owner_;
    Result r_;
    QVector<int> columns_; // result column of each field shown
    QVector<FieldInfo> fields_;
    // Must stay declared after r_: members are initialised in the order of declaration, and rows_
    // is counted from r_.
    int rows_ = 0, row_ = 0;
};

class PgDatabase;

// Finds a row by key and keeps a copy of its values. SetIndex has to come before Seek, and Value
// needs a Seek that found something.
class PgTableCursor : public TableCursor {
public:
    PgTableCursor(std::shared_ptr<Database> owner, std::shared_ptr<TableDef> def)
        : owner_(std::move(owner)), def_(std::move(def)) {}
    void SetIndex(const QString& indexName) override {
        for (const IndexInfo& i : owner_->Indexes(def_->Name()))
            if (i.Name.compare(indexName, Qt::CaseInsensitive) == 0 && !i.Fields.isEmpty()) {
                // Seek compares the index's first field alone. Indexes leaves primary keys out, so
                // one cannot be chosen here by name.
                key_ = i.Fields[0];
                return;
            }
        throw Error(3800, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
    }
    void Seek(const QString& comparison, const QVariant& key) override {
        if (comparison.trimmed() != QLatin1String("="))
            throw Error(3251, QStringLiteral("Operation is not supported for this type of object."));
        if (key_.isEmpty())
            throw Error(3019, QStringLiteral("Operation invalid without a current index."));
        // The fields are selected by name in the order of def_, so value i of the query is field i
        // of the table.
        QStringList cols;
        for (const FieldInfo& f : def_->Fields())
            cols << SqlText::QuoteName(f.Name);
        auto q = owner_->OpenQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %3 LIMIT 1")
                                       .arg(cols.join(QLatin1String(", ")),
                                            SqlText::QuoteName(def_->Name()),
                                            SqlText::QuoteName(key_)),
                                   {key});
        // Emptied before the copy: after a miss row_ stays empty, which is what NoMatch reports
        // and what makes Value throw.
        row_.clear();
        if (!q->Eof())
            for (int i = 0; i < def_->FieldCount(); ++i)
                row_.append(q->Value(i));
    }
    bool NoMatch() const override { return row_.isEmpty(); }
    QVariant Value(int ordinal) const override {
        // Called for its range check alone; the value itself comes from row_.
        FieldAt(def_->Fields(), ordinal);
        if (row_.isEmpty()) NoCurrentRecord();
        return row_[ordinal];
    }
    int FieldCount() const override { return def_->FieldCount(); }

private:
    std::shared_ptr<Database> owner_;
    std::shared_ptr<TableDef> def_;
    QString key_;
    QVariantList row_;
};

// The first word of a statement, upper case.
QString FirstWord(const QString& sql) {
    // Just white space is skipped. A statement that begins with a bracket or a comment gives an
    // empty word, which OpenQuery refuses.
    static const QRegularExpression word(QStringLiteral(R"(^\s*([A-Za-z]+))"));
    return word.match(sql).captured(1).toUpper();
}

// A light handle on a shared Connection. Several can stand on the same one and then share its
// transactions and schema, while lastRowid_ belongs to the single object.
class PgDatabase : public Database {
public:
    explicit PgDatabase(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
    QString Name() const override { return c_->name; }
    sqlite3* Handle() const override { return nullptr; }
    bool ReadOnly() const override { return c_->readOnly; }
    bool OnServer() const override { return true; }
    qint64 LastInsertRowid() const override { return lastRowid_; }

    QStringList TableNames() const override {
        QStringList out;
        // Views are left out of the list, though TableDefByName and queries still find them.
        for (const Table& t : c_->Tables())
            if (!t.view) out << t.name;
        return out;
    }
    std::shared_ptr<TableDef> TableDefByName(const QString& name) const override {
        const Table* t = c_->Find(name);
        if (!t) throw Error(ErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection."));
        QVector<FieldInfo> fields;
        // The fields are copied, so the TableDef stays usable after the schema is read again.
        for (const Column& c : t->columns)
            fields << c.field;
        return std::make_shared<TableDef>(t->name, fields);
    }

    std::shared_ptr<QueryCursor> OpenQuery(const QString& sql, const QVariantList& params) override {
        const QString statement = Rewritten(sql);
        const QString first = FirstWord(statement);
        // A WITH statement can change data in its inner parts, so the first word is not enough and
        // the text is searched. The word boundaries keep a name such as updated_at from matching
        // UPDATE.
        static const QRegularExpression changes(QStringLiteral(R"(\b(INSERT|UPDATE|DELETE|MERGE)\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
        if ((first != QLatin1String("SELECT") && first != QLatin1String("WITH") &&
             first != QLatin1String("VALUES")) ||
            (first == QLatin1String("WITH") && changes.match(statement).hasMatch()))
            throw Error(kNotSelect, QStringLiteral("Cannot execute a select query: the statement changes data."));
        Result r = c_->Exec(statement, params, true);
        // The hidden rowid column shows only where the statement names it.
        const QString lower = statement.toLower();
        // Keeps the result column behind each field shown. If a result holds rowid, A and B and
        // rowid is hidden, columns is 1, 2 and ordinal 0 reads result column 1.
        QVector<int> columns;
        QVector<FieldInfo> fields;
        for (int i = 0; i < PQnfields(r.get()); ++i) {
            const QString name = QString::fromUtf8(PQfname(r.get(), i));
            FieldInfo f{name, FieldType::Other, 0, {}};
            // A computed column comes from no table: PQftable gives 0, no table is found, and the
            // field stays Other under its result name.
            if (const Table* t = c_->FindOid(PQftable(r.get(), i))) {
                const int attnum = PQftablecol(r.get(), i);
                if (attnum == t->rowidAttnum && !lower.contains(t->rowid)) continue;
                // Named, the row number reads as SQLite's rowid does.
                if (attnum == t->rowidAttnum) f = FieldInfo{name, FieldType::Long, 4, QStringLiteral("INTEGER")};
                // The name must match too: a column selected under an alias keeps the alias and
                // type Other, as taking c.field would bring back the stored name.
                for (const Column& c : t->columns)
                    if (c.attnum == attnum && c.name == name) f = c.field;
            }
            columns << i;
            fields << f;
        }
        return std::make_shared<PgQueryCursor>(shared_from_this(), std::move(r), columns, fields);
    }

    std::shared_ptr<TableCursor> OpenTable(const QString& table) override {
        return std::make_shared<PgTableCursor>(shared_from_this(), TableDefByName(table));
    }

    void Execute(const QString& sql, const QVariantList& params) override {
        QString statement = Rewritten(sql);
        const QString first = FirstWord(statement);
        // Stays null unless the row number is to be read from the result after the statement has
        // run.
        const Table* inserted = nullptr;
        if (first == QLatin1String("INSERT")) {
            // INSERT INTO name: the row's number comes back with it, and a row given
            // without field names fills the fields, never the hidden rowid.
            const QList<SqlText::Token> tokens = SqlText::Tokens(statement);
            // Counts tokens other than spaces: INSERT is 1, INTO 2, the table's name 3, and the
            // fourth shows whether a field list follows.
            int solid = 0;
            for (const auto& t : tokens) {
                if (t.kind == SqlText::Token::Space) continue;
                ++solid;
                const QString word = statement.mid(t.begin, t.end - t.begin);
                if (solid == 3) {
                    QString n = word;
                    // Takes off the outer quotes and turns doubled ones into single ones, since
                    // the schema holds plain names.
                    if (t.kind == SqlText::Token::Name) n = n.mid(1, n.size() - 2).replace("\"\"", "\"");
                    inserted = c_->Find(n);
                    if (!inserted) break;
                } else if (solid == 4) {
                    if (word.compare(QLatin1String("VALUES"), Qt::CaseInsensitive) == 0 &&
                        !inserted->rowid.isEmpty()) {
                        // For a table with fields A and B, INSERT INTO T VALUES (1, 2) gets the
                        // list (A, B), with the names quoted, before VALUES. The insertion shifts
                        // the text behind it, so the token positions are no longer valid and the
                        // loop ends.
                        QStringList cols;
                        for (const Column& c : inserted->columns)
                            cols << SqlText::QuoteName(c.name);
                        statement.insert(t.begin, QLatin1Char('(') + cols.join(QLatin1String(", ")) +
                                                      QLatin1String(") "));
                    }
                    break;
                }
            }
            // A statement with its own RETURNING is left as it is, and inserted is reset so that
            // its first value is not taken for a row number.
            if (inserted && !inserted->rowid.isEmpty() &&
                !statement.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive))
                statement += QStringLiteral(" RETURNING ") + SqlText::QuoteName(inserted->rowid);
            else
                inserted = nullptr;
        }
        // Schema changes run unprepared, and Forget follows whether they succeed or fail.
        const bool ddl = first == QLatin1String("CREATE") || first == QLatin1String("ALTER") ||
                         first == QLatin1String("DROP") || first == QLatin1String("COMMENT");
        // A unique_ptr whose deleter is a function pointer has no default constructor, so the
        // empty result is given PQclear as well.
        Result r(nullptr, PQclear);
        try {
            r = c_->Exec(statement, params, !ddl);
        } catch (...) {
            if (ddl) c_->Forget(); // another program may have changed the schema meanwhile
            throw;
        }
        // An insert that returned no row leaves lastRowid_ as it was.
        if (inserted && PQntuples(r.get()) > 0) lastRowid_ = QByteArray(PQgetvalue(r.get(), 0, 0)).toLongLong();
        if (ddl) c_->Forget();
    }

    // Level 0 is a real transaction; deeper calls are savepoints named by level, so a call inside
    // another uses s1 and one inside that s2. An error in an inner body undoes that body's work
    // and is passed on, and the outer one may catch it and continue.
    void InTransaction(const std::function<void()>& body) override {
        const int level = c_->depth;
        // Before the count goes up: if this fails, no level was opened and depth is still right.
        c_->Exec(level == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT s%1").arg(level));
        ++c_->depth;
        try {
            body();
        } catch (...) {
            --c_->depth;
            // PQexec is called directly for two reasons: a failing rollback must not replace the
            // error being passed on, and it accepts two statements in one text, which PQexecParams
            // does not.
            PQclear(PQexec(c_->conn, level == 0 ? "ROLLBACK"
                                                : QStringLiteral("ROLLBACK TO SAVEPOINT s%1; RELEASE s%1")
                                                      .arg(level).toLatin1().constData()));
            throw;
        }
        --c_->depth;
        try {
            c_->Exec(level == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE s%1").arg(level));
        } catch (...) {
            // Ends a transaction that the failed COMMIT may have left open, so that the connection
            // can begin another. A failed RELEASE is left to the outer level.
            if (level == 0) PQclear(PQexec(c_->conn, "ROLLBACK"));
            throw;
        }
    }

    QVector<IndexInfo> Indexes(const QString& table) const override {
        const Table* t = c_->Find(table);
        if (!t) throw Error(ErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection."));
        // Gives a row per field of an index. Unnesting indkey with its ordinality keeps the fields
        // in key order, which matters because SetIndex takes the first.
        Result r = c_->Exec(QStringLiteral(
                                "SELECT i.relname, ix.indisunique, a.attname FROM pg_index ix "
                                "JOIN pg_class i ON i.oid = ix.indexrelid "
                                "CROSS JOIN LATERAL unnest(ix.indkey) WITH ORDINALITY AS k(attnum, ord) "
                                "JOIN pg_attribute a ON a.attrelid = ix.indrelid AND a.attnum = k.attnum "
                                "WHERE ix.indrelid = $1::oid AND NOT ix.indisprimary "
                                "ORDER BY i.relname, k.ord"),
                            {QString::number(t->oid)});
        QVector<IndexInfo> out;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QString name = QString::fromUtf8(PQgetvalue(r.get(), i, 0));
            // The rows are sorted by index name, so a new name starts a new entry and later rows
            // add fields to it.
            if (out.isEmpty() || out.last().Name != name)
                out << IndexInfo{name, {}, PQgetvalue(r.get(), i, 1)[0] == 't'};
            out.last().Fields << QString::fromUtf8(PQgetvalue(r.get(), i, 2));
        }
        return out;
    }

    // Names cannot be bound as parameters, so they are quoted into the text.
    void AddIndex(const QString& table, const IndexInfo& index) override {
        QStringList cols;
        for (const QString& f : index.Fields)
            cols << SqlText::QuoteName(f);
        c_->Exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(index.Unique ? QStringLiteral("UNIQUE ") : QString(),
                          SqlText::QuoteName(index.Name), SqlText::QuoteName(table),
                          cols.join(QLatin1String(", "))));
        c_->Forget();
    }

    void AddTable(const QString& table, const FieldList& fields) override {
        QString rowid;
        // Picks the first name that no field uses: with a field called RowID the hidden column
        // becomes _rowid_. If the three are taken, the table gets no hidden column and no primary
        // key. LoadSchema recognises the column by these same names, so the two lists must agree.
        for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
            bool taken = false;
            for (const auto& f : fields)
                taken = taken || f.first.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
            if (!taken) {
                rowid = QLatin1String(candidate);
                break;
            }
        }
        QStringList columns;
        if (!rowid.isEmpty())
            columns << SqlText::QuoteName(rowid) +
                           QStringLiteral(" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        QString imagefile;
        for (const auto& [name, declared] : fields) {
            columns << SqlText::QuoteName(name) + QLatin1Char(' ') + PgSql::ColumnType(declared);
            if (name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0) imagefile = name;
        }
        // PostgreSQL can roll back schema changes, so a failure at any step leaves no half-made
        // table. The setup statements run for each new table and so must bear repeating.
        InTransaction([&] {
            for (const QString& setup : PgSql::SetupStatements())
                c_->Exec(setup);
            c_->Exec(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(SqlText::QuoteName(table), columns.join(QLatin1String(", "))));
            // LoadSchema reads the declared type back from this comment.
            for (const auto& [name, declared] : fields)
                c_->Exec(QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                             .arg(SqlText::QuoteName(table), SqlText::QuoteName(name),
                                  Literal(FieldTypes::ColumnDeclaration(declared))));
            if (!imagefile.isEmpty())
                c_->Exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                             .arg(SqlText::QuoteName(table + QLatin1String("_Imagefile")),
                                  SqlText::QuoteName(table), SqlText::QuoteName(imagefile)));
        });
        // Called after the transaction, so that with no outer level open Forget can also free the
        // statements on the server.
        c_->Forget();
    }

    // Runs the text as given, without Rewritten, so parameters are written $1, $2 and names as the
    // server knows them. Values come back as text, a null as a null QString. DO counts as a schema
    // change because its block may contain one.
    QVector<QStringList> Raw(const QString& sql, const QVariantList& params) {
        const QString first = FirstWord(sql);
        const bool ddl = first == QLatin1String("CREATE") || first == QLatin1String("ALTER") ||
                         first == QLatin1String("DROP") || first == QLatin1String("DO");
        Result r(nullptr, PQclear);
        try {
            r = c_->Exec(sql, params, !ddl);
        } catch (...) {
            if (ddl) c_->Forget();
            throw;
        }
        if (ddl) c_->Forget();
        QVector<QStringList> rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            QStringList row;
            for (int j = 0; j < PQnfields(r.get()); ++j)
                row << (PQgetisnull(r.get(), i, j)
                            ? QString()
                            : QString::fromUtf8(PQgetvalue(r.get(), i, j), PQgetlength(r.get(), i, j)));
            rows << row;
        }
        return rows;
    }

private:
    // A text as an SQL literal (COMMENT takes no parameter).
    static QString Literal(QString text) {
        // Doubling the quotes is enough because Open turns standard_conforming_strings on, which
        // makes a backslash an ordinary character: it's becomes 'it''s'.
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
    QString Rewritten(const QString& sql) const {
        // Loads the schema if needed, because the rewriting below uses names. Forget clears the
        // cache as well, so no entry outlives the names it was made with.
        c_->Tables();
        auto it = c_->rewritten.constFind(sql);
        if (it != c_->rewritten.constEnd()) return *it;
        const QString out = PgSql::Rewrite(SqlText::Translate(sql), c_->names);
        // The cache is emptied whole once it holds more than 500 entries, which bounds it when
        // programs write values into their statements.
        if (c_->rewritten.size() > 500) c_->rewritten.clear();
        c_->rewritten.insert(sql, out);
        return out;
    }
    std::shared_ptr<Connection> c_;
    qint64 lastRowid_ = 0;
};
} // namespace

bool IsServerName(const QString& name) {
    return name.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Redacted(const QString& uri) {
    QUrl url(uri, QUrl::TolerantMode);
    if (!url.isValid()) return uri.section(QLatin1Char('@'), -1);
    // With no password in it the text is returned untouched, not in the form QUrl would write it.
    if (url.password().isEmpty() && !QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        return uri;
    // A connection URI can carry the password in two places, before the host and as a query
    // parameter, and both are removed.
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

// A live connection with the same redacted name and mode is reused. Reading and writing have
// separate ones because the read-only default applies to a whole session.
std::shared_ptr<Database> Open(const QString& uri, bool readOnly) {
    const QString name = Redacted(uri);
    const QString key = name + (readOnly ? QStringLiteral("|r") : QStringLiteral("|w"));
    if (auto c = OpenConnections().value(key).lock()) return std::make_shared<PgDatabase>(c);
    // Owned before it connects, so the destructor also closes a connection that failed to open.
    auto c = std::make_shared<Connection>();
    c->name = name;
    c->readOnly = readOnly;
    c->conn = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(c->conn) != CONNECTION_OK)
        throw Error(kUnreachable, QStringLiteral("Cannot open the archive '%1' on its server: %2")
                                      .arg(name, QString::fromUtf8(PQerrorMessage(c->conn)).trimmed()));
    // Texts are sent and read as UTF-8 throughout, whatever the server's default is.
    PQsetClientEncoding(c->conn, "UTF8");
    c->Exec(QStringLiteral("SET standard_conforming_strings = on"));
    c->Exec(QStringLiteral("SET client_min_messages = warning"));
    if (readOnly) c->Exec(QStringLiteral("SET default_transaction_read_only = on"));
    // Read before the connection is registered, so a failure here leaves no entry behind.
    c->LoadSchema();
    auto& open = OpenConnections();
    // Sweeps out entries whose connection has closed, so the map does not grow with each archive
    // ever opened.
    for (auto it = open.begin(); it != open.end();)
        it = it.value().expired() ? open.erase(it) : std::next(it);
    open.insert(key, c);
    return std::make_shared<PgDatabase>(c);
}

QVector<QStringList> Exec(Database& db, const QString& sql, const QVariantList& params) {
    // Statements in the server's own SQL make sense on this engine alone, so another kind of
    // Database is refused.
    auto* server = dynamic_cast<PgDatabase*>(&db);
    if (!server)
        throw Error(kCallFailed, QStringLiteral("'%1' is not an archive on a server.").arg(db.Name()));
    return server->Raw(sql, params);
}

void CreateArchive(const QString& uri, const QString& table, const FieldList& fields) {
    auto db = Open(uri, false);
    // Tables alone count: a schema that holds just views or the full-text index's tables passes as
    // empty.
    if (!db->TableNames().isEmpty())
        throw Error(3204, QStringLiteral("Database '%1' already exists.").arg(db->Name()));
    CreateTable(*db, table, fields);
}
} // namespace PgEngine
