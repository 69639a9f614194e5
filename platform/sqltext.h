#pragma once
// Statement text helpers: the program writes statements in the classic dialect (names
// in square brackets, texts between apostrophes, dates between '#' signs, '*' and '?'
// as the wildcards of LIKE); the engine receives them translated for SQLite.
#include <QDateTime>
#include <QString>
#include <optional>

namespace SqlText {
// A name quoted for SQLite ("Letters" -> "\"Letters\"", quotes doubled).
QString QuoteName(const QString& name);
// A classic LIKE pattern ('*' any run, '?' one character) as an SQLite LIKE pattern to be
// used with ESCAPE '\': SQLite's own '%' and '_' (and the escape) stay literal.
QString WildcardToLike(const QString& pattern);
// A date literal as the classic engine read it: "#m/d/yy#" (the '#' signs optional), US
// order, an optional time; also "#yyyy-mm-dd#". Two-digit years as everywhere.
std::optional<QDateTime> ParseDateLiteral(const QString& literal, bool* hasTime = nullptr);
// Translates a statement: '#' date literals become ISO texts, the pattern after LIKE is
// translated by WildcardToLike with ESCAPE '\' added. Square-bracket names, quoted texts
// and everything else pass unchanged. Throws Error 3075 for a date literal that is not one.
QString Translate(const QString& statement);
} // namespace SqlText
