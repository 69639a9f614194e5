#pragma once
// Text comparison without regard to case, for every letter (Unicode simple case folding),
// as the program compares texts: the collation UNICASE and the LIKE operator. Both are
// registered on the program's own connections and named in its statements only; archive
// files never depend on them, so any SQLite tool reads them.
//
// ASCII letters fold exactly as SQLite's built-in NOCASE does, and a character outside
// ASCII never folds to an ASCII one (the Kelvin sign stays apart from "k"). So two texts
// equal under UNICASE agree, position by position, on their ASCII characters without
// regard to case, and have the same number of characters: a NOCASE index can narrow a
// lookup that UNICASE then decides (see SqlText::ImagefileLookup).
#include <QString>

struct sqlite3;

namespace TextCompare {
// Registers the collation "UNICASE" and replaces like() (two and three arguments) on a
// connection. Throws nothing; returns false when SQLite refused.
bool Register(sqlite3* db);
// The collation's order: <0, 0, >0.
int Compare(const QString& a, const QString& b);
// The folded form of one character.
char32_t Fold(char32_t c);
// LIKE: '%' any run, '_' one character, escape (0 for none) makes the next one literal.
bool Like(const QString& pattern, const QString& text, char32_t escape = 0);
} // namespace TextCompare
