#pragma once
// Statements for an archive on a PostgreSQL server: the program's statements (classic
// dialect, as SqlText::Translate makes them for SQLite) rewritten for the server, and the
// column types the server declares for the classic field types.
//
// Text columns are declared with the nondeterministic ICU collation filomat_unicase
// (case-blind, accent-sensitive: ICU strength 2), so that =, IN, ORDER BY, GROUP BY and
// the Imagefile index compare as the SQLite archive's UNICASE does, without naming a
// collation in the statement. PostgreSQL refuses LIKE under such a collation: LIKE
// becomes ILIKE with the pattern under filomat_fold (ICU root, deterministic), which folds
// both sides with ICU's full lower-casing.
#include <QHash>
#include <QString>
#include <QStringList>

namespace PgSql {
// The schema objects every archive on a server needs (collations), idempotent.
QStringList SetupStatements();

// Real spellings of the table and field names of the archive, by their lower-case form:
// SQLite finds names without regard to case, PostgreSQL only when quoted exactly.
using Names = QHash<QString, QString>;

// Rewrites a statement (already through SqlText::Translate) for PostgreSQL: every name
// that is a table's or field's is quoted in its real spelling ([x], "x", x); '?' and '?N'
// become $N; LIKE becomes ILIKE under filomat_fold; COLLATE NOCASE and UNICASE go (text
// columns compare case-blind already), COLLATE BINARY becomes "C"; "a IS b" with b no
// NULL becomes IS NOT DISTINCT FROM. *parameters receives the highest $N.
QString Rewrite(const QString& statement, const Names& names, int* parameters = nullptr);

// The server's column type for a classic declaration ("TEXT(40)" -> varchar(40) with the
// case-blind collation), and back: the classic declaration of a server type.
QString ColumnType(const QString& declared);
QString DeclaredFromServer(const QString& formatType);
} // namespace PgSql
