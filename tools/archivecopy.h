#pragma once
// filomat-archive copy SOURCE TARGET: every table, row, index and field type of one archive
// into a new one, between SQLite files and PostgreSQL servers in either direction, and the
// pages' text (the full-text index's rows, indexed again by the target's engine). Names
// are kept as spelt. A file target is built beside its name and renamed into place; a
// server target (an empty database) is filled in one transaction. Rows are counted on
// both sides before the copy is kept.
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace ArchiveCopy {
struct TableCopied {
    QString name;
    qint64 rows = 0;
    int indexes = 0;
};
// Copies source into target (a file that does not exist yet, or an empty server
// database); throws Error, leaving the target as it was. *pages: the pages of text
// copied, -1 when the source has no page text.
QList<TableCopied> Copy(const QString& source, const QString& target, qint64* pages = nullptr);
// The command: prints one line a table; returns the exit status (2: usage).
int Command(const QStringList& args, QTextStream& out);
} // namespace ArchiveCopy
