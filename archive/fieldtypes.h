#pragma once
// The one table between declared column types and the classic field type codes and
// sizes. Reading a table back and creating one both go through it.
#include <QString>
#include <QStringList>

namespace FieldTypes {
struct Mapping {
    int code = 0; // FieldType:: code
    int size = 0; // bytes, or the maximum length of a text field
};
// The code and size of a declared column type ("TEXT(40)", "SHORT", "varchar(12)").
Mapping FromDeclared(const QString& declared);
// The declaration written when a table is created: the canonical type name for the
// code (with its size for text), nothing else, so that every SQLite tool reads the table.
// Types outside the table are written as given.
QString ColumnDeclaration(const QString& declared);
// The canonical type name of a code ("TEXT(40)" for text of size 40), "" for other.
QString CanonicalName(int code, int size);
// The type names a declaration may use, canonical ones first, each once ("TEXT(n)" for the
// sized ones); any other name is not a field type of ours.
QStringList TypeNames();
// True for the codes 1 to 7.
bool IsNumeric(int code);
} // namespace FieldTypes
