#pragma once
// The import and export commands of filomat-archive:
//   import OLD.MDB NEW.MDB [--replace] [--map FROM=TO]... [--check-images] [--partial]
//   import --from-csv FILE NEW.MDB --table NAME --types TYPES [--tsv] [--replace]
//          [--map FROM=TO]...
//   export ARCHIVE TABLE [--csv|--tsv]
// Each returns the exit status: 0 when nothing was lost, 1 otherwise, 2 for a command
// that does not read. Errors are thrown as Error.
#include <QStringList>
#include <QTextStream>

namespace ArchiveTransfer {
int Import(const QStringList& args, QTextStream& out);
int Export(const QStringList& args, QTextStream& out);
} // namespace ArchiveTransfer
