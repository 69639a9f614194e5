#pragma once
// The user's search words as a safe FTS5 match expression (bound, never spliced into SQL):
// words are matched as they are (each quoted, so no user text is ever read as FTS5
// syntax), "a phrase" in double quotes, word* as a prefix, AND / OR / NOT (in capitals)
// between terms, two terms side by side both wanted. Operators out of place are dropped;
// an empty result means nothing to search for.
#include <QString>

QString FullTextMatch(const QString& words);
// The same words as a PostgreSQL tsquery text (to_tsquery's syntax, also bound): each term
// between apostrophes with its letters and digits only, so that it is split as the
// page's text is, word* as :*, AND as &, OR as |, NOT as & !.
QString FullTextTsQuery(const QString& words);
