#pragma once
// Statement text helpers: the program writes statements in the classic dialect (names
// in square brackets, texts between apostrophes, dates between '#' signs, '*' and '?'
// as the wildcards of LIKE); the engine receives them translated for SQLite.
#include <QDateTime>
#include <QString>
#include <QList>
#include <QVariantList>
#include <optional>

namespace SqlText {
// The one quoting of a table, field or index name put into a statement: SQLite's
// "name" with every '"' doubled ("Letters" -> "\"Letters\""). A name of any characters
// (']', '"', apostrophes, blanks, letters of any script) then stays one name.
QString QuoteName(const QString& name);
// The same name in the classic dialect: [name] with every ']' doubled. Translate turns it
// back into one name.
QString BracketName(const QString& name);
// A classic LIKE pattern ('*' any run, '?' one character) as an SQLite LIKE pattern to be
// used with ESCAPE '\': SQLite's own '%' and '_' (and the escape) stay literal.
QString WildcardToLike(const QString& pattern);
// A date literal as the classic engine read it: "#m/d/yy#" (the '#' signs optional), US
// order, an optional time; also "#yyyy-mm-dd#". Two-digit years as everywhere.
std::optional<QDateTime> ParseDateLiteral(const QString& literal, bool* hasTime = nullptr);
// Translates a statement: '#' date literals become ISO texts, the pattern after LIKE is
// translated by WildcardToLike with ESCAPE '\' added. A square-bracket name holding "]]"
// becomes QuoteName of the name with one ']'; other square-bracket names, quoted texts
// and everything else pass unchanged. Throws Error 3075 for a date literal that is not one.
QString Translate(const QString& statement);
// Names the program's text comparison in a (translated) select statement: every field
// named after WHERE, ON, HAVING, GROUP BY or ORDER BY gets COLLATE UNICASE, unless a
// COLLATE already follows it; the select list and table names stay as written, so
// result columns keep their names and declared types.
QString WithTextCompare(const QString& statement);

// The statement without the clauses "COLLATE collation" (outside quotes and names).
QString RemoveCollation(const QString& statement, const QString& collation);

// The lookup of the rows whose field equals value without regard to case: a range on
// the field's NOCASE index (CreateTable makes one for Imagefile) narrows the rows, the
// comparison UNICASE decides. Parameters: ?1 the value, ?2 and ?3 the range.
struct Lookup {
    QString statement;
    QVariantList params;
};
Lookup EqualsLookup(const QString& table, const QString& field, const QString& value);

// A statement split into blanks and comments, words, quoted or bracketed names ("", [],
// ``), text literals, numbers and single other characters (offsets into the statement).
struct Token {
    enum Kind { Space, Word, Name, Literal, Number, Other } kind;
    qsizetype begin, end;
};
QList<Token> Tokens(const QString& statement);
// True for a word SQLite reserves (SELECT, WHERE, LIKE, ...).
bool IsKeyword(const QString& word);
} // namespace SqlText
