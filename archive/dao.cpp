#include "archive/dao.h"

#include "archive/daoformat.h"

#include "system/atomicfile.h"
#include "system/error.h"
#include "archive/fieldtypes.h"
#include "archive/networkfs.h"
#include "archive/pgengine.h"
#include "archive/sqlitestmt.h"
#include "archive/sqltext.h"
#include "archive/textcompare.h"
#include "archive/values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How long a connection waits for another program's transaction on the file (other
// clerks filing into the same archive commit now and then) before it says the file is
// in use: at opening too, where several programs opening while others commit would
// otherwise be told so under load.
constexpr int kBusyTimeoutMs = 5000;

const FieldInfo& FieldAt(const QVector<FieldInfo>& fields, int ordinal) {
    if (ordinal < 0 || ordinal >= fields.size())
        throw Error(ErrorNumber::ItemNotFound,
                    QStringLiteral("Item not found in this collection."));
    return fields[ordinal];
}

// A field of the given name and declared type, with the type's code and size.
FieldInfo MakeField(QString name, QString declared) {
    const auto m = FieldTypes::FromDeclared(declared);
    return FieldInfo{std::move(name), m.code, m.size, std::move(declared)};
}

[[noreturn]] void NoCurrentRecord() {
    throw Error(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
}

// One open SQLite connection, shared by every Database handle on the same file and mode,
// so that a cursor left open by one window never locks out the writes of another.
struct Connection {
    sqlite3* db = nullptr;
    QString path;
    bool readOnly = false;
    Sqlite::Statement tableNames; // prepared once: it is also the probe of the open
    ~Connection() {
        tableNames = Sqlite::Statement();
        sqlite3_close_v2(db);
    }
    // The user's tables: neither SQLite's own nor the full-text index's (FullText::ReservedPrefix).
    QStringList TableNames() {
        if (!tableNames)
            tableNames = Sqlite::Statement(
                db,
                QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                               "AND substr(name, 1, 7) <> 'sqlite_' "
                               "AND substr(name, 1, 16) <> 'filomat_fulltext' ORDER BY rowid"),
                path);
        tableNames.Reset();
        QStringList names;
        while (tableNames.Step())
            names.append(tableNames.Text(0));
        tableNames.Reset();
        return names;
    }
};

QHash<QString, std::weak_ptr<Connection>>& OpenConnections() {
    static QHash<QString, std::weak_ptr<Connection>> connections;
    return connections;
}

// What can be told of the file before SQLite opens it: SQLite would take a missing file
// for a new database, so existence, kind and permissions are checked first.
void CheckAccess(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        throw Error(3024, QStringLiteral("Could not find file '%1'.").arg(path));
    if (S_ISDIR(st.st_mode))
        throw Error(3044, QStringLiteral("'%1' is a folder, not a database file.").arg(path));
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(
            3051,
            QStringLiteral("The database engine could not open the file '%1'.  Permission denied.")
                .arg(path));
    ::close(fd);
}

void CheckWritable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Write permission by the mode bits as well as for this user (root passes access()).
    if (::stat(native.constData(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(native.constData(), W_OK) != 0)
        throw Error(
            3051, QStringLiteral("Cannot open '%1' for changes: the file is read-only.").arg(path));
}

// A rollback journal or write-ahead log beside the file: the file alone may then look
// short or half written until SQLite has recovered it.
bool HasJournal(const QString& path) {
    const QFileInfo journal(path + QStringLiteral("-journal"));
    return (journal.exists() && journal.size() > 0) ||
           QFileInfo::exists(path + QStringLiteral("-wal"));
}

// A rollback journal left by an interrupted save ("hot"): SQLite rolls it back only on a
// connection that may write, and refuses a read-only one ("the database is read-only").
// A read-only open therefore first lets a read-write connection roll it back, as the
// sqlite3 tool does; when the file may not be written, it says what the archive needs.
void RollBackForReading(const QString& path, const QString& canonical) {
    if (QFileInfo::exists(canonical + QStringLiteral("-wal"))) return;
    const QFileInfo journal(canonical + QStringLiteral("-journal"));
    if (!journal.exists() || journal.size() == 0) return;
    auto needsRecovery = [&](const QString& why) {
        return Error(ErrorNumber::ReadOnlyDatabase,
                     QStringLiteral("The archive '%1' needs recovery: a save into it was "
                                    "interrupted, and its journal '%1-journal' must be rolled "
                                    "back (%2). Open it once as a user who may write the file "
                                    "and its folder (for instance: sqlite3 '%1' 'PRAGMA "
                                    "integrity_check'), then again. Keep the journal: the "
                                    "archive is only whole with it.")
                         .arg(path, why));
    };
    const Error writable = CatchError([&] { CheckWritable(path); });
    if (writable.number() != 0) throw needsRecovery(QStringLiteral("the file is read-only"));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(canonical).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // The first read of the schema rolls the journal back.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const QString why = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const int code = rc;
    sqlite3_close_v2(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return; // another program's save: its own
    if (code != SQLITE_OK) throw needsRecovery(why);
}

// Checks the file's contents: its header and its size against the page count the header
// records. Before SQLite opens a file without a journal (an empty or damaged file is refused
// before anything is written), after SQLite has recovered one with a journal.
void CheckContents(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        throw Error(
            3051,
            QStringLiteral("The database engine could not open the file '%1'.  Permission denied.")
                .arg(path));
    }
    QByteArray head(100, '\0');
    const ssize_t got = ::pread(fd, head.data(), 100, 0);
    ::close(fd);
    head.truncate(got < 0 ? 0 : int(got));
    const qint64 size = st.st_size;
    if (size == 0)
        throw Error(
            ErrorNumber::NotADatabase,
            QStringLiteral("Unrecognized database format '%1'.  The file is empty.").arg(path));
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        throw Error(
            ErrorNumber::NotADatabase,
            QStringLiteral("'%1' is a Jet (Access) database.  It must be converted to an archive "
                           "database first.")
                .arg(path));
    if (!head.startsWith(QByteArray("SQLite format 3\0", 16)))
        throw Error(ErrorNumber::NotADatabase,
                    QStringLiteral("Unrecognized database format '%1'.").arg(path));
    const auto u8 = [&](int i) { return quint8(head[i]); };
    qint64 pageSize = head.size() >= 100 ? (u8(16) << 8 | u8(17)) : 0;
    if (pageSize == 1) pageSize = 65536;
    bool damaged = head.size() < 100 || pageSize < 512 || (pageSize & (pageSize - 1)) != 0 ||
                   size % pageSize != 0;
    if (!damaged && u8(18) == 1 &&
        u8(19) == 1) { // rollback journal: the header's page count is reliable
        const quint32 changeCounter = qFromBigEndian<quint32>(head.constData() + 24);
        const quint32 pages = qFromBigEndian<quint32>(head.constData() + 28);
        const quint32 validFor = qFromBigEndian<quint32>(head.constData() + 92);
        if (pages != 0 && changeCounter == validFor && size < qint64(pages) * pageSize)
            damaged = true;
    }
    if (damaged)
        throw Error(3049,
                    QStringLiteral("Cannot open database '%1'.  The file is truncated or damaged.")
                        .arg(path));
}

// The program's settings of every connection: its text comparison, and double quotes
// always naming a field (never taken for a text when no field has the name).
void Configure(sqlite3* db) {
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    TextCompare::Register(db);
}

std::shared_ptr<Connection> Connect(const QString& path, bool readOnly) {
    const QString canonical =
        path.startsWith(QLatin1Char('/')) ? path : QFileInfo(path).absoluteFilePath();
    const QString key = canonical + (readOnly ? QStringLiteral("|r") : QStringLiteral("|w"));
    if (auto c = OpenConnections().value(key).lock()) return c;
    CheckAccess(path);
    // A journal left by a crash is SQLite's to roll back (or a log's to replay): the file
    // is judged only once SQLite has done so. Never delete or skip a journal.
    if (readOnly) RollBackForReading(path, canonical);
    const bool journal = HasJournal(canonical);
    if (!journal) CheckContents(path);
    if (!readOnly) CheckWritable(path);
    // SQLite's locks do not hold between machines on a network file system: several
    // clerks writing there would break the file.
    if (!readOnly)
        if (const QString fs = NetworkFs::Of(canonical); !fs.isEmpty())
            throw Error(3051, QStringLiteral("Cannot open '%1' for changes: it is on a network "
                                             "file system (%2), where the archive file breaks when "
                                             "several programs write to it. Keep it on this "
                                             "computer's disk, or put it on a PostgreSQL server "
                                             "(filomat-archive copy).")
                                  .arg(path, fs));
    auto c = std::make_shared<Connection>();
    c->path = path;
    c->readOnly = readOnly;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(canonical).constData(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) Sqlite::Throw(c->db, rc, path);
    Configure(c->db);
    // Reading the schema is the first access: it recovers a journal and finds a locked or
    // damaged file before anything could be written.
    c->TableNames();
    // After a rollback the file is whole again; a write-ahead log may still hold pages that
    // the file has not yet taken in, so the file alone is not judged then.
    if (journal && !QFileInfo::exists(canonical + QStringLiteral("-wal"))) CheckContents(path);
    if (!readOnly && ArchiveFormat::UsesOldCollation(c->db, path)) {
        c->tableNames = Sqlite::Statement();
        ArchiveFormat::Convert(c->db, path);
    }
    auto& open = OpenConnections();
    for (auto it = open.begin(); it != open.end();)
        it = it.value().expired() ? open.erase(it) : std::next(it);
    open.insert(key, c);
    return c;
}

class SqliteQueryCursor : public QueryCursor {
public:
    SqliteQueryCursor(std::shared_ptr<Database> owner, Sqlite::Statement stmt)
        : owner_(std::move(owner)), stmt_(std::move(stmt)) {
        sqlite3_stmt* s = stmt_.get();
        const int n = sqlite3_column_count(s);
        for (int i = 0; i < n; ++i) {
            const char* decl = sqlite3_column_decltype(s, i);
            fields_.append(MakeField(QString::fromUtf8(sqlite3_column_name(s, i)),
                                     decl ? QString::fromUtf8(decl) : QString()));
        }
        onRow_ = stmt_.Step();
        empty_ = !onRow_;
    }
    bool Eof() const override { return !onRow_; }
    bool Bof() const override { return empty_; }
    int FieldCount() const override { return int(fields_.size()); }
    QString FieldName(int ordinal) const override { return FieldAt(fields_, ordinal).Name; }
    FieldInfo Field(int ordinal) const override { return FieldAt(fields_, ordinal); }
    QVariant Value(int ordinal) const override {
        const FieldInfo& f = FieldAt(fields_, ordinal);
        if (!onRow_) NoCurrentRecord();
        return Values::Column(stmt_.get(), ordinal, f.Type);
    }
    QString Text(int ordinal) const override {
        const FieldInfo& f = FieldAt(fields_, ordinal);
        if (!onRow_) NoCurrentRecord();
        return Values::ColumnText(stmt_.get(), ordinal, f.Type);
    }
    void MoveNext() override {
        if (!onRow_) NoCurrentRecord();
        onRow_ = stmt_.Step();
    }

private:
    std::shared_ptr<Database> owner_;
    Sqlite::Statement stmt_;
    QVector<FieldInfo> fields_;
    bool onRow_ = false;
    bool empty_ = true;
};

class SqliteTableCursor : public TableCursor {
public:
    SqliteTableCursor(std::shared_ptr<Database> owner, std::shared_ptr<TableDef> def)
        : owner_(std::move(owner)), def_(std::move(def)) {}

    void SetIndex(const QString& indexName) override {
        sqlite3* db = owner_->Handle();
        Sqlite::Statement find(
            db,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = ?1 COLLATE NOCASE AND name = ?2 COLLATE NOCASE"),
            owner_->Name());
        find.BindAll({def_->Name(), indexName});
        if (!find.Step())
            throw Error(3800, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
        const QString realName = find.Text(0);
        Sqlite::Statement cols(
            db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"),
            owner_->Name());
        cols.BindAll({realName});
        if (!cols.Step())
            throw Error(3800, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
        keyColumn_ = cols.Text(0);
        seek_ = Sqlite::Statement(
            db,
            QStringLiteral("SELECT * FROM %1 WHERE %2 = ?1 COLLATE UNICASE ORDER BY %2 COLLATE "
                           "UNICASE LIMIT 1")
                .arg(SqlText::QuoteName(def_->Name()), SqlText::QuoteName(keyColumn_)),
            owner_->Name());
    }
    void Seek(const QString& comparison, const QVariant& key) override {
        if (comparison.trimmed() != QLatin1String("="))
            throw Error(3251,
                        QStringLiteral("Operation is not supported for this type of object."));
        if (!seek_) throw Error(3019, QStringLiteral("Operation invalid without a current index."));
        seek_.Reset();
        seek_.BindAll({key});
        row_.clear();
        if (seek_.Step()) {
            for (int i = 0; i < def_->FieldCount(); ++i)
                row_.append(Values::Column(seek_.get(), i, def_->Field(i).Type));
        }
        noMatch_ = row_.isEmpty();
        seek_.Reset();
    }
    bool NoMatch() const override { return noMatch_; }
    QVariant Value(int ordinal) const override {
        FieldAt(def_->Fields(), ordinal);
        if (row_.isEmpty()) NoCurrentRecord();
        return row_[ordinal];
    }
    int FieldCount() const override { return def_->FieldCount(); }

private:
    std::shared_ptr<Database> owner_;
    std::shared_ptr<TableDef> def_;
    QString keyColumn_;
    Sqlite::Statement seek_;
    QVariantList row_;
    bool noMatch_ = true;
};

class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(std::shared_ptr<Connection> c) : c_(std::move(c)) {}
    QString Name() const override { return c_->path; }
    sqlite3* Handle() const override { return c_->db; }
    bool ReadOnly() const override { return c_->readOnly; }
    qint64 LastInsertRowid() const override { return sqlite3_last_insert_rowid(c_->db); }

    QStringList TableNames() const override { return c_->TableNames(); }

    std::shared_ptr<TableDef> TableDefByName(const QString& name) const override {
        Sqlite::Statement find(
            c_->db,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                           "AND name = ?1 COLLATE NOCASE"),
            c_->path);
        find.BindAll({name});
        if (!find.Step())
            throw Error(ErrorNumber::ItemNotFound,
                        QStringLiteral("Item not found in this collection."));
        const QString real = find.Text(0);
        Sqlite::Statement info(
            c_->db, QStringLiteral("SELECT name, type FROM pragma_table_info(?1) ORDER BY cid"),
            c_->path);
        info.BindAll({real});
        QVector<FieldInfo> fields;
        while (info.Step()) {
            fields.append(MakeField(info.Text(0), info.Text(1)));
        }
        return std::make_shared<TableDef>(real, fields);
    }

    std::shared_ptr<QueryCursor> OpenQuery(const QString& sql,
                                           const QVariantList& params) override {
        Sqlite::Statement s(c_->db, SqlText::WithTextCompare(SqlText::Translate(sql)), c_->path);
        if (!sqlite3_stmt_readonly(s.get()))
            throw Error(
                3065, QStringLiteral("Cannot execute a select query: the statement changes data."));
        s.BindAll(params);
        return std::make_shared<SqliteQueryCursor>(shared_from_this(), std::move(s));
    }

    std::shared_ptr<TableCursor> OpenTable(const QString& table) override {
        return std::make_shared<SqliteTableCursor>(shared_from_this(), TableDefByName(table));
    }

    void Execute(const QString& sql, const QVariantList& params) override {
        Sqlite::Statement s(c_->db, SqlText::Translate(sql), c_->path);
        s.BindAll(params);
        s.Run();
    }

    void InTransaction(const std::function<void()>& body) override {
        Sqlite::InTransaction(c_->db, c_->path, body);
    }

    QVector<IndexInfo> Indexes(const QString& table) const override {
        // Indexes SQLite made for a UNIQUE or PRIMARY KEY clause come back with the table.
        Sqlite::Statement list(
            c_->db,
            QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1) "
                           "WHERE origin = 'c' ORDER BY name"),
            c_->path);
        list.BindAll({TableDefByName(table)->Name()});
        QVector<IndexInfo> out;
        while (list.Step()) {
            IndexInfo index{list.Text(0), {}, list.Text(1) == QLatin1String("1")};
            Sqlite::Statement cols(
                c_->db, QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"),
                c_->path);
            cols.BindAll({index.Name});
            while (cols.Step())
                index.Fields << cols.Text(0);
            out << index;
        }
        return out;
    }

    void AddIndex(const QString& table, const IndexInfo& index) override {
        QStringList cols;
        for (const QString& f : index.Fields)
            cols << SqlText::QuoteName(f);
        if (index.Fields.size() == 1 &&
            index.Fields[0].compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0 &&
            !index.Unique) {
            // The lookups' index: under NOCASE, as ArchiveFormat::ImagefileIndex makes it.
            Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3 COLLATE NOCASE)")
                        .arg(SqlText::QuoteName(index.Name), SqlText::QuoteName(table), cols[0]),
                    {});
            return;
        }
        Execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                    .arg(index.Unique ? QStringLiteral("UNIQUE ") : QString(),
                         SqlText::QuoteName(index.Name), SqlText::QuoteName(table),
                         cols.join(QLatin1String(", "))),
                {});
    }

    void AddTable(const QString& table, const FieldList& fields) override {
        QStringList columns;
        QString imagefile;
        for (const auto& [name, declared] : fields) {
            columns << SqlText::QuoteName(name) + QLatin1Char(' ') +
                           FieldTypes::ColumnDeclaration(declared);
            if (name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0)
                imagefile = name;
        }
        InTransaction([&] {
            Execute(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(SqlText::QuoteName(table), columns.join(QLatin1String(", "))),
                    {});
            if (!imagefile.isEmpty()) Execute(ArchiveFormat::ImagefileIndex(table, imagefile), {});
        });
    }

private:
    std::shared_ptr<Connection> c_;
};
} // namespace

const FieldInfo& TableDef::Field(int ordinal) const {
    return FieldAt(fields_, ordinal);
}

std::shared_ptr<Database> Workspace::OpenDatabase(const QString& path, bool /*exclusive*/,
                                                  bool readOnly) {
    if (PgEngine::IsServerName(path)) return PgEngine::Open(path, readOnly);
    return std::make_shared<SqliteDatabase>(Connect(path, readOnly));
}

std::shared_ptr<Workspace> DefaultWorkspace() {
    static std::shared_ptr<Workspace> workspace = std::make_shared<Workspace>();
    return workspace;
}

void CreateTable(Database& db, const QString& table, const FieldList& fields) {
    if (table.trimmed().isEmpty()) throw Error(3125, QStringLiteral("The table name is empty."));
    if (fields.isEmpty()) throw Error(3125, QStringLiteral("Table '%1' has no fields.").arg(table));
    for (const auto& field : fields)
        if (field.first.trimmed().isEmpty())
            throw Error(3125, QStringLiteral("A field name is empty."));
    db.AddTable(table, fields);
}

void CreateArchive(const QString& path, const QString& table, const FieldList& fields) {
    if (PgEngine::IsServerName(path)) {
        PgEngine::CreateArchive(path, table, fields);
        return;
    }
    const QFileInfo target(path);
    if (target.exists())
        throw Error(3204, QStringLiteral("Database '%1' already exists.").arg(path));
    if (!target.absoluteDir().exists())
        throw Error(ErrorNumber::PathNotFound,
                    QStringLiteral("Path not found: '%1'.").arg(target.absolutePath()));
    AtomicFile::Pending tmp(
        path,
        [path](int, const QString& reason) {
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("Cannot create '%1': %2").arg(path, reason));
        },
        AtomicFile::Mode::CreateNew);
    {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(tmp.path()).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(raw, sqlite3_close_v2);
        if (rc != SQLITE_OK) Sqlite::Throw(raw, rc, path);
        Configure(raw);
        // A throw-away handle on the new file, not shared with anything.
        auto conn = std::make_shared<Connection>();
        conn->db = guard.release();
        conn->path = path;
        SqliteDatabase db(conn);
        CreateTable(db, table, fields);
    }
    QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                          QFile::ReadOther);
    tmp.Commit(); // never over a file that appeared meanwhile
}
