#pragma once
// The name rules of the Save As dialog, without the dialog.
#include <QString>
#include <QStringList>

// The type list, in its order; a type's extension is its last three characters.
QStringList SaveAsTypes();
// The name box after choosing a type: a name with a full stop keeps what stands up to
// and including its first full stop and takes the type's extension ("*" for "*.*"); a
// blank name becomes the type itself; any other name gains "." and the extension.
QString NameForType(const QString& name, const QString& type);
// "&Append" is offered for names ending in .tif or .dcx (any case).
bool OffersAppend(const QString& name);
// The searchable option (the text recognised into the PDF) is offered for names ending in
// .pdf (any case).
bool OffersSearchable(const QString& name);
// The first full stop stands exactly three characters before the end: a three-character
// extension and no full stop earlier in the name.
bool HasFormatExtension(const QString& name);
// True when a name holds a wildcard ('*' or '?'), as the type's own "*.tif" does: such a
// name names no one file and is refused.
bool HasWildcard(const QString& name);
// The file a name saves to: an absolute name (beginning with '/') is the whole path
// (without the blanks around it); any other name, one holding a colon too, is taken in
// `folder`. (A drive letter of the older systems is a mount point here.)
QString SaveTarget(const QString& name, const QString& folder);
