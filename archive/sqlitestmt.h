#pragma once
// Small helpers on the SQLite C API shared by the engine and the record binder:
// a prepared statement that finalizes itself, and the mapping of SQLite's result
// codes to the program's errors, whose texts name the database file.
#include "system/error.h"

#include <QString>
#include <QVariantList>
#include <sqlite3.h>

namespace Sqlite {
// The error for a failed call on db (its message), naming the file.
Error ErrorFor(sqlite3* db, int rc, const QString& path);
[[noreturn]] void Throw(sqlite3* db, int rc, const QString& path);

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql, const QString& path); // throws
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& o) noexcept : stmt_(o.stmt_), db_(o.db_), path_(std::move(o.path_)) {
        o.stmt_ = nullptr;
    }
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // Binds params to ?1.. in order (QVariant types decide the stored form).
    void BindAll(const QVariantList& params, int first = 1);
    // Steps once: true for a row, false when done; throws on failure.
    bool Step();
    // Steps to the end; throws on failure.
    void Run() {
        while (Step()) {
        }
    }
    QString Text(int col) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    QString path_;
};

// Runs sql in a transaction of its own (or a savepoint inside an open one); body runs
// the statements. Rolls back and rethrows when body throws.
void InTransaction(sqlite3* db, const QString& path, const std::function<void()>& body);
} // namespace Sqlite
