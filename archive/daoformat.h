#pragma once
// The archive's file format as every SQLite tool reads it: the schema uses only what every
// SQLite build has. Archives made before this rule declared their text fields with the
// program's own collation UNICASE; they are converted in place on their first open for
// writing, in one transaction, after a backup copy beside the file.
#include <QString>

struct sqlite3;

namespace ArchiveFormat {
// The index the lookups of the Imagefile field use: on the field under SQLite's NOCASE.
QString ImagefileIndex(const QString& table, const QString& field);
// True when a table or index of the file names the collation UNICASE.
bool UsesOldCollation(sqlite3* db, const QString& path);
// Writes the backup copy (returned) and rebuilds every table and index that names
// UNICASE without it, keeping rows, row numbers, indexes and triggers. Throws Error and
// leaves the file as it was when any step fails.
QString Convert(sqlite3* db, const QString& path);

// How the rows of a table are addressed: the first of rowid, _rowid_ and oid that no
// field of the table is named. Throws Error 3027 for a WITHOUT ROWID table and for a
// table whose fields take all three names: such a table cannot be edited.
QString RowidName(sqlite3* db, const QString& path, const QString& table);
} // namespace ArchiveFormat
