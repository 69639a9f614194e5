#pragma once
// Text comparison without regard to case, for every letter (Unicode case folding), as
// the archive's text fields compare: the collation UNICASE and the LIKE operator.
#include <QString>

struct sqlite3;

namespace TextCompare {
// Registers the collation "UNICASE" and replaces like() (two and three arguments) on a
// connection. Throws nothing; returns false when SQLite refused.
bool Register(sqlite3* db);
// The collation's order: <0, 0, >0.
int Compare(const QString& a, const QString& b);
// LIKE: '%' any run, '_' one character, escape (0 for none) makes the next one literal.
bool Like(const QString& pattern, const QString& text, char32_t escape = 0);
} // namespace TextCompare
