#pragma once
// The full-text index of an archive on a PostgreSQL server, with the server's own
// full-text search: FullText::PagesTable holds the rows, with a tsvector column the server
// computes from the text (a stored generated column, so it never drifts from the row)
// under a GIN index named FullText::IndexTable.
//
// The words are split and folded as the SQLite archive's unicode61 tokenizer with
// remove_diacritics does: lower-cased by ICU (whatever the database's own locale), every
// character but letters, digits and combining marks a blank, and accents removed by the
// text search configuration filomat_fulltext ('simple', no stemming and no stop words, as
// the file has none, with the dictionary of the server's extension unaccent before it).
// Search and the record condition go through two functions of the archive's schema,
// filomat_fulltext_query(tsquery text) and filomat_fulltext_images(tsquery text), so that
// psql finds pages as the program does.
#include "archive/fulltext.h"

namespace PgFullText {
std::unique_ptr<FullTextIndex> Open(const std::shared_ptr<Database>& db);
bool Exists(Database& db);
// FullTextImageCondition on a server: its parameter is FullTextTsQuery of the words.
QString ImageCondition(const QString& quotedImageField);
} // namespace PgFullText
