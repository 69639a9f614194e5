/*
 * Rewrites SQLite archives whose schema names the collation UNICASE, and finds the name under
 * which a table's rows can be addressed. UsesOldCollation is the test; Convert does the work.
 * Convert copies the file to a free .bak name, changes two connection settings, and then in one
 * transaction reads the schema into memory, rebuilds the tables that name the collation, recreates
 * other entries that name it and checks the result. All rewriting is done on the SQL text kept in
 * sqlite_master, so the entries must be read before the first table is renamed.
 */
#include "archive/daoformat.h"

#include "system/atomicfile.h"
#include "system/error.h"
#include "archive/sqlitestmt.h"
#include "archive/sqltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ArchiveFormat {
namespace {
const QString kOld = QStringLiteral("UNICASE");

struct Entry {
    QString type, name, table, sql;
};

// Entries without SQL are the indexes SQLite makes for UNIQUE and PRIMARY KEY; they come back with
// their table's definition and cannot be created by hand. The whole list is read before returning,
// so callers can change the schema while walking through it.
QList<Entry> Schema(sqlite3* db, const QString& path) {
    Sqlite::Statement st(db,
                         QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                        "WHERE sql IS NOT NULL ORDER BY rowid"),
                         path);
    QList<Entry> out;
    while (st.Step())
        out.append({st.Text(0), st.Text(1), st.Text(2), st.Text(3)});
    return out;
}

// Asks the function that also does the rewriting, so an entry counts exactly when RemoveCollation
// would change its SQL.
bool Names(const Entry& e) {
    return SqlText::RemoveCollation(e.sql, kOld) != e.sql;
}

void Exec(sqlite3* db, const QString& path, const QString& sql) {
    Sqlite::Statement st(db, sql, path);
    st.Run();
}

struct Column {
    QString name;
    int pk = 0;
    QString type;
};

// The filter hidden = 0 leaves out generated columns, which an INSERT may not name; Rebuild uses
// this list for both sides of its copy.
QList<Column> Columns(sqlite3* db, const QString& path, const QString& table) {
    Sqlite::Statement st(
        db, QStringLiteral("SELECT name, pk, type FROM pragma_table_xinfo(?1) WHERE hidden = 0"),
        path);
    st.BindAll({table});
    QList<Column> out;
    while (st.Step())
        out.append({st.Text(0), sqlite3_column_int(st.get(), 1), st.Text(2)});
    return out;
}

// The first of SQLite's names for the record number that no field takes, "" when all are.
QString FreeRowidName(const QList<Column>& cols) {
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const Column& c : cols)
            taken = taken || c.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        if (!taken) return QLatin1String(name);
    }
    return QString();
}

bool WithoutRowid(sqlite3* db, const QString& path, const QString& table) {
    Sqlite::Statement st(db, QStringLiteral("SELECT wr FROM pragma_table_list WHERE name = ?1"),
                         path);
    st.BindAll({table});
    return st.Step() && sqlite3_column_int(st.get(), 0) != 0;
}

// The name the row numbers are copied under, "" when the table has none of its own
// (WITHOUT ROWID, or an INTEGER PRIMARY KEY that is copied as a field).
QString CopiedRowid(sqlite3* db, const QString& path, const QString& table) {
    if (WithoutRowid(db, path, table)) return QString();
    const QList<Column> cols = Columns(db, path, table);
    int keys = 0;
    bool integerKey = false;
    for (const Column& c : cols)
        if (c.pk > 0) {
            ++keys;
            // The type must be exactly INTEGER: an INT PRIMARY KEY is an ordinary field beside the
            // row number. The flag holds the last key field's answer, which is why it counts only
            // when keys is 1; a key over two INTEGER fields still leaves the table a row number of
            // its own.
            integerKey = c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    if (keys == 1 && integerKey) return QString();
    return FreeRowidName(cols);
}

// A name beside path that no file has yet: FILE.bak, FILE.1.bak, FILE.2.bak, ...
QString FreeBackupName(const QString& path) {
    // With a.mdb.bak and a.mdb.1.bak present the answer is a.mdb.2.bak. The search gives up after
    // .999.bak. The name is only looked up here, not reserved, so Backup still opens its target
    // with CreateNew.
    for (int i = 0; i < 1000; ++i) {
        const QString name = i == 0 ? path + QStringLiteral(".bak")
                                    : path + QStringLiteral(".%1.bak").arg(i);
        if (!QFileInfo::exists(name)) return name;
    }
    throw Error(ErrorNumber::PermissionDenied,
                QStringLiteral("Cannot find a free name for the backup copy of '%1'.").arg(path));
}

// Copies the database page by page into a new file beside it (synced by its commit), then
// gives the copy its name; an existing file is never replaced.
QString Backup(sqlite3* db, const QString& path) {
    const QFileInfo info(path);
    const QString name = FreeBackupName(path);
    AtomicFile::Pending tmp(
        name,
        [path, name](int, const QString& reason) {
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("Cannot convert '%1' to the current archive format: the "
                                       "backup copy '%2' cannot be written (%3).")
                            .arg(path, name, reason));
        },
        AtomicFile::Mode::CreateNew);
    sqlite3* raw = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so the pending file must already exist at this path.
    int rc = sqlite3_open_v2(QFile::encodeName(tmp.path()).constData(), &raw,
                             SQLITE_OPEN_READWRITE, nullptr);
    // SQLite can hand out a handle even when opening fails, so it gets its owner before rc is
    // looked at.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> dst(raw, sqlite3_close_v2);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(raw, "main", db, "main");
        if (b) {
            // The count -1 copies all the pages in one call. Its result is not read here, because
            // sqlite3_backup_finish leaves any error of the copy on the destination connection,
            // where sqlite3_errcode finds it; a failed sqlite3_backup_init reports there too.
            sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
        }
        rc = sqlite3_errcode(raw);
    }
    if (rc != SQLITE_OK) {
        const Error e = Sqlite::ErrorFor(raw, rc, tmp.path());
        throw Error(e.number(), QStringLiteral("Cannot convert '%1' to the current archive "
                                               "format: the backup copy failed (%2).")
                                    .arg(path, e.text()));
    }
    // The connection must be closed before Commit gives the file its final name. The error text
    // above needed it still open.
    dst.reset();
    tmp.Commit(); // an existing file is never replaced
    return name;
}

// Both the name and the content must fit: TABLE_Imagefile over exactly one field, Imagefile. An
// index of that name over two fields fails the last Step test and is kept as an ordinary
// dependent.
bool IsImagefileIndex(const Entry& index, sqlite3* db, const QString& path) {
    if (index.name.compare(index.table + QLatin1String("_Imagefile"), Qt::CaseInsensitive) != 0)
        return false;
    Sqlite::Statement st(db, QStringLiteral("SELECT name FROM pragma_index_info(?1)"), path);
    st.BindAll({index.name});
    return st.Step() && st.Text(0).compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0 &&
           !st.Step();
}

// Rebuilds one table without the old collation: the table moves aside, is made anew from
// its own definition, takes back its rows under their row numbers, and gets its indexes and
// triggers back.
void Rebuild(sqlite3* db, const QString& path, const Entry& table, const QList<Entry>& schema) {
    QList<Entry> dependents;
    QString imagefileIndex, imagefileField;
    for (const Entry& e : schema) {
        if (e.type == QLatin1String("table") || e.type == QLatin1String("view") ||
            e.table.compare(table.name, Qt::CaseInsensitive) != 0)
            continue;
        // The index must be inspected now, while it still exists. It is not recreated from its old
        // SQL but through ImagefileIndex, with the field name in the table's own spelling.
        if (e.type == QLatin1String("index") && IsImagefileIndex(e, db, path)) {
            Sqlite::Statement st(db, QStringLiteral("SELECT name FROM pragma_index_info(?1)"),
                                 path);
            st.BindAll({e.name});
            st.Step();
            imagefileIndex = e.name;
            imagefileField = st.Text(0);
            continue;
        }
        dependents.append(e);
    }
    const QString rowid = CopiedRowid(db, path, table.name);
    QStringList fields;
    for (const Column& c : Columns(db, path, table.name))
        fields << SqlText::QuoteName(c.name);
    if (!rowid.isEmpty()) fields.prepend(rowid);
    const QString aside = QStringLiteral("filomat_converting_") + table.name;
    // The rename frees the name for the new definition, whose SQL still says the original one. The
    // arg call with several values fills all places in one pass, so a % in a table name is not
    // taken for a placeholder.
    Exec(db, path,
         QStringLiteral("ALTER TABLE %1 RENAME TO %2")
             .arg(SqlText::QuoteName(table.name), SqlText::QuoteName(aside)));
    Exec(db, path, SqlText::RemoveCollation(table.sql, kOld));
    const QString list = fields.join(QLatin1String(", "));
    // The same list stands on both sides, so values go to fields by name. With a row number the
    // list starts with it, as in rowid, A, B, and each record keeps its number.
    Exec(db, path,
         QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
             .arg(SqlText::QuoteName(table.name), list, SqlText::QuoteName(aside)));
    // Indexes followed the renamed table and keep their names until it is dropped, so they can be
    // recreated only afterwards. Triggers also wait until here, so that the copying of rows does
    // not fire them.
    Exec(db, path, QStringLiteral("DROP TABLE %1").arg(SqlText::QuoteName(aside)));
    for (const Entry& e : dependents)
        Exec(db, path, SqlText::RemoveCollation(e.sql, kOld));
    if (!imagefileIndex.isEmpty()) Exec(db, path, ImagefileIndex(table.name, imagefileField));
}
} // namespace

// IsImagefileIndex recognises the index by this name pattern, so the two must change together.
QString ImagefileIndex(const QString& table, const QString& field) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3 COLLATE NOCASE)")
        .arg(SqlText::QuoteName(table + QLatin1String("_Imagefile")), SqlText::QuoteName(table),
             SqlText::QuoteName(field));
}

bool UsesOldCollation(sqlite3* db, const QString& path) {
    for (const Entry& e : Schema(db, path))
        if (Names(e)) return true;
    return false;
}

// Must be called outside a transaction, since SQLite ignores a change of foreign_keys inside one.
// The backup comes first: when it fails, nothing in the archive has been touched.
QString Convert(sqlite3* db, const QString& path) {
    const QString backup = Backup(db, path);
    // Renaming a table must not rewrite or check the views and triggers that name it:
    // the table is back under its name before the transaction ends.
    auto pragma = [&](const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    Sqlite::Statement fk(db, QStringLiteral("PRAGMA foreign_keys"), path);
    const bool foreignKeys = fk.Step() && sqlite3_column_int(fk.get(), 0) != 0;
    fk = Sqlite::Statement();
    // With foreign keys enforced, DROP TABLE would first delete the rows of the old table and
    // could set off actions in tables that refer to it.
    pragma("PRAGMA foreign_keys = OFF");
    pragma("PRAGMA legacy_alter_table = ON");
    // Runs after the transaction has ended, on success and on a throw alike, because the guard is
    // declared outside it.
    auto restore = qScopeGuard([&] {
        pragma("PRAGMA legacy_alter_table = OFF");
        if (foreignKeys) pragma("PRAGMA foreign_keys = ON");
    });
    Sqlite::InTransaction(db, path, [&] {
        const QList<Entry> schema = Schema(db, path);
        QSet<QString> rebuilt;
        for (const Entry& e : schema) {
            if (e.type != QLatin1String("table") || !Names(e)) continue;
            Rebuild(db, path, e, schema);
            rebuilt.insert(e.name.toLower());
        }
        // Indexes naming the collation on tables whose fields did not.
        for (const Entry& e : schema) {
            // Entries of rebuilt tables were already recreated by Rebuild. Names are compared in
            // lower case, as SQLite's are case-blind. The entry's type becomes part of the
            // statement, so index gives DROP INDEX and view gives DROP VIEW.
            if (e.type == QLatin1String("table") || !Names(e) ||
                rebuilt.contains(e.table.toLower()))
                continue;
            Exec(db, path,
                 QStringLiteral("DROP %1 %2").arg(e.type.toUpper(), SqlText::QuoteName(e.name)));
            Exec(db, path, SqlText::RemoveCollation(e.sql, kOld));
        }
        // Still inside the transaction, so a failed check throws and the conversion is rolled
        // back.
        Sqlite::Statement check(db, QStringLiteral("PRAGMA integrity_check"), path);
        if (!check.Step() || check.Text(0) != QLatin1String("ok"))
            throw Error(3049, QStringLiteral("Cannot convert '%1' to the current archive format: "
                                             "the converted file fails its check (%2).")
                                  .arg(path, check.Text(0)));
    });
    return backup;
}

// Unlike CopiedRowid, a table with an INTEGER PRIMARY KEY gets a name here too, since rowid then
// stands for that key.
QString RowidName(sqlite3* db, const QString& path, const QString& table) {
    if (WithoutRowid(db, path, table))
        throw Error(ErrorNumber::ReadOnlyDatabase,
                    QStringLiteral("The table '%1' cannot be edited: it is a WITHOUT ROWID table, "
                                   "whose records have no record numbers.")
                        .arg(table));
    const QString name = FreeRowidName(Columns(db, path, table));
    if (!name.isEmpty()) return name;
    throw Error(ErrorNumber::ReadOnlyDatabase,
                QStringLiteral("The table '%1' cannot be edited: its fields named rowid, _rowid_ "
                               "and oid hide the record numbers.")
                    .arg(table));
}
} // namespace ArchiveFormat
