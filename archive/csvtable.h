#pragma once
// A table of an archive to and from a text file of comma- (or tab-) separated values:
// a header row of the field names, then one row per record, every value quoted. A null
// is an empty field without quotes; an empty text is "". Values are in the engine's text
// form (in the current locale: the command-line tool reads and writes the C form),
// except singles, written with the digits that read back the same value, and binary
// values, written as 0x and their bytes in hex.
#include "archive/dao.h"
#include "archive/jetimport.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace CsvTable {
enum class Separator : char { Comma = ',', Tab = '\t' };

// Writes every field and row of the table. Throws Error.
void Export(Database& db, const QString& table, Separator separator, QIODevice& out);

// The field types of a table from `types`: the name of a file holding what `describe`
// prints (the section of the table, or the only one), or a list "NAME:TYPE,NAME:TYPE".
// Throws Error when the file has no section for the table, a line does not read or a
// type is none the archive knows.
FieldList ParseTypes(const QString& types, const QString& table);

struct ImportResult {
    qint64 rowsRead = 0;
    qint64 rowsWritten = 0;    // counted in the new file
    QStringList problems;      // "row N, field F, value "V": why"
    QVector<qint64> mapUsed;   // Imagefile paths each map changed
    qint64 pathsUnchanged = 0; // Imagefile paths no map changed (when maps are given)
    bool NothingLost() const { return problems.isEmpty() && rowsRead == rowsWritten; }
};

// Makes a new archive `target` with one table from the file; the fields in the header's
// order, typed by `types` (matched by name, case-blind). Throws Error, writing nothing,
// when a header field has no type, the file is not well formed or the target exists
// without replace. Values that do not convert, or lose digits in their type, are listed
// (and written as near as the type holds them, null when they do not read). The values of
// an Imagefile field are rewritten by `maps` as the Jet import does.
ImportResult Import(const QString& file, const QString& target, const QString& table,
                    const FieldList& types, Separator separator, bool replace,
                    const QVector<JetImport::PathMap>& maps = {});
} // namespace CsvTable
