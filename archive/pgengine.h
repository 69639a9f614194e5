#pragma once
// The database engine on a PostgreSQL server, through libpq (the server's own client
// library: no Qt driver plug-in to ship, and its asynchronous calls are there when a
// window must not wait). An archive is named by a connection URI; the password is never
// part of its name: the server's own authentication (~/.pgpass, peer) supplies it.
//
// Tables keep the classic field types: each column carries its classic declaration as
// its comment, and rows are addressed by a hidden identity column "rowid", so that
// copying an archive to a server and back gives the same tables, rows and row numbers.
#include "archive/dao.h"

namespace PgEngine {
// True for "postgresql://..." and "postgres://...".
bool IsServerName(const QString& name);
// The URI without a password (user:secret@ -> user@, password= parameters removed).
QString Redacted(const QString& uri);
std::shared_ptr<Database> Open(const QString& uri, bool readOnly);
// Runs one statement of the engine's own (the full-text index's) as written, past the
// rewriting of the program's statements: the caller quotes every name, every value is
// bound ($1, $2, ...). The rows as texts, null values as null QStrings. Throws Error.
QVector<QStringList> Exec(Database& db, const QString& sql, const QVariantList& params = {});
// Fills an empty database on the server with one table; Error 3204 when it holds tables.
void CreateArchive(const QString& uri, const QString& table, const FieldList& fields);
} // namespace PgEngine
