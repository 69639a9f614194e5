/*
 * Wraps prepared statements and transactions of the SQLite C API so that failures surface as Error
 * exceptions. A Statement owns its sqlite3_stmt but only borrows the connection, which must stay
 * open as long as the statement is in use. Failed calls go through ErrorFor, which reads the
 * connection's latest message and so has to run before another call replaces it.
 */
#include "archive/sqlitestmt.h"

#include "archive/dao.h"
#include "archive/values.h"

namespace Sqlite {
Error ErrorFor(sqlite3* db, int rc, const QString& path) {
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256 + 5 and so lands on SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(ErrorNumber::DatabaseLocked,
                     QStringLiteral("Could not use '%1'; file already in use.").arg(path));
    case SQLITE_READONLY:
        return Error(ErrorNumber::ReadOnlyDatabase,
                     QStringLiteral("Cannot update '%1'; the database is read-only.").arg(path));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error(3049, QStringLiteral("Cannot open database '%1'.  The file is damaged (%2).")
                               .arg(path, message));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Error(3051, QStringLiteral("The database engine could not open the file '%1' (%2).")
                               .arg(path, message));
    case SQLITE_FULL:
    case SQLITE_IOERR:
        return Error(3026, QStringLiteral("Could not write to '%1' (%2).").arg(path, message));
    case SQLITE_CONSTRAINT:
        return Error(3022, QStringLiteral("%1 (%2)").arg(message, path));
    case SQLITE_ERROR:
        return Error(3075, QStringLiteral("%1 (%2)").arg(message, path));
    default:
        return Error(3000 + (rc & 0xff), QStringLiteral("%1 (%2)").arg(message, path));
    }
}

void Throw(sqlite3* db, int rc, const QString& path) {
    throw ErrorFor(db, rc, path);
}

Statement::Statement(sqlite3* db, const QString& sql, const QString& path) : db_(db), path_(path) {
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor doesn't run for an object whose constructor throws, so cleanup happens
        // here; finalizing a null statement does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        Throw(db, rc, path);
    }
    // SQLite reports success but hands back no statement when the text holds only blanks or
    // comments.
    if (!stmt_) throw Error(3075, QStringLiteral("The statement is empty."));
}

Statement& Statement::operator=(Statement&& o) noexcept {
    // Without this test, assigning a statement to itself would finalize the handle it is about to
    // keep.
    if (this != &o) {
        sqlite3_finalize(stmt_);
        stmt_ = o.stmt_;
        db_ = o.db_;
        path_ = std::move(o.path_);
        o.stmt_ = nullptr;
    }
    return *this;
}

void Statement::BindAll(const QVariantList& params, int first) {
    const int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 0; i < params.size(); ++i) {
        // With first = 2 and three parameters in the statement, two values fit; a third would need
        // index 4, and the message says "Expected 2".
        if (first + i > n)
            throw Error(3061,
                        QStringLiteral("Too many parameters. Expected %1.").arg(n - first + 1));
        Values::Bind(stmt_, first + i, params[i], FieldType::Other);
    }
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error is built before the reset so that it carries the message of the failed step.
    Error e = ErrorFor(db_, rc, path_);
    sqlite3_reset(stmt_);
    throw e;
}

QString Statement::Text(int col) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                             sqlite3_column_bytes(stmt_, col));
}

void InTransaction(sqlite3* db, const QString& path, const std::function<void()>& body) {
    // Autocommit is on only while no transaction is open, so this call then starts and ends the
    // real one.
    const bool outer = sqlite3_get_autocommit(db) != 0;
    auto exec = [&](const char* sql) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Throw(db, rc, path);
    };
    exec(outer ? "BEGIN IMMEDIATE" : "SAVEPOINT filomat_step");
    try {
        body();
        // A COMMIT that fails throws inside the try block and is rolled back like a failure of
        // body.
        exec(outer ? "COMMIT" : "RELEASE filomat_step");
    } catch (...) {
        if (outer) {
            // SQLite ends the transaction by itself after some errors, such as a full disk; a
            // ROLLBACK would then find none open.
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the work but leaves the savepoint standing; RELEASE takes it
            // away, and the enclosing transaction goes on.
            sqlite3_exec(db, "ROLLBACK TO filomat_step; RELEASE filomat_step", nullptr, nullptr,
                         nullptr);
        }
        throw;
    }
}
} // namespace Sqlite
