/*
 * Rewrites statement text by scanning it, without parsing the grammar. Translate makes one pass
 * over the classic dialect and takes quoted runs whole, so that a '#' inside a text or name never
 * starts a date. WithTextCompare and RemoveCollation work on the pieces from Tokens, which join up
 * without gaps, so whatever they leave alone comes out exactly as written. EqualsLookup builds a
 * statement of its own with the collations already in place.
 */
#include "archive/sqltext.h"

#include "system/error.h"
#include "archive/values.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace SqlText {
QString QuoteName(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString BracketName(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + n + QLatin1Char(']');
}

QString WildcardToLike(const QString& pattern) {
    QString out;
    out.reserve(pattern.size() + 4);
    for (QChar c : pattern) {
        switch (c.unicode()) {
        case '*':
            out += QLatin1Char('%');
            break;
        case '?':
            out += QLatin1Char('_');
            break;
        // A character that is plain in the classic dialect but special to SQLite gets the escape:
        // "50%*" becomes "50\%%", a literal percent sign and then any run.
        case '%':
        case '_':
        case '\\':
            out += QLatin1Char('\\');
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QDateTime> ParseDateLiteral(const QString& literal, bool* hasTime) {
    QString t = literal.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('#')) && t.endsWith(QLatin1Char('#')))
        t = t.mid(1, t.size() - 2);
    t = t.trimmed();
    // Groups 1 to 3 hold month, day and year of the slash form, 4 to 6 year, month and day of the
    // dash form, and 7 the time text. The pattern is static, so it is compiled once.
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:(\d{1,2})/(\d{1,2})/(\d{1,4})|(\d{4})-(\d{1,2})-(\d{1,2}))(?:\s+(.+))?$)"));
    auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    int y, mo, d;
    if (m.capturedLength(1) > 0) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = m.captured(3).toInt();
        // The count of digits decides, not the value: "3/4/99" has its year expanded, while
        // "3/4/0099" keeps the year 99.
        if (m.capturedLength(3) <= 2) y = Values::ExpandTwoDigitYear(y);
    } else {
        y = m.captured(4).toInt();
        mo = m.captured(5).toInt();
        d = m.captured(6).toInt();
    }
    QDate date(y, mo, d);
    // Rejects dates the pattern lets through, such as 2/30/2020. The order isn't swapped to rescue
    // one: 13/1/2020 fails because there is no month 13.
    if (!date.isValid()) return std::nullopt;
    QTime time(0, 0);
    if (hasTime) *hasTime = false;
    if (m.capturedLength(7) > 0) {
        const auto parsed = Values::ParseTime(m.captured(7));
        if (!parsed) return std::nullopt;
        time = *parsed;
        if (hasTime) *hasTime = true;
    }
    return Values::Naive(date, time);
}

namespace {
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The index one past the closing quote of a quoted run that starts at i (quote doubled
// inside), or -1 when it is not closed.
qsizetype QuotedEnd(const QString& s, qsizetype i, QChar close) {
    // In 'a''b' the apostrophe at index 2 is followed by another, so both are skipped; the one at
    // index 5 stands alone and the result is 6. Brackets work the same way with "]]".
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) continue;
        if (j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

QString NextWord(const QString& s, qsizetype from) {
    while (from < s.size() && s[from].isSpace())
        ++from;
    qsizetype j = from;
    while (j < s.size() && IsWordChar(s[j]))
        ++j;
    return s.mid(from, j - from).toUpper();
}
} // namespace

// The variable lastWord holds the upper-case word just before the current position, with at most
// blanks between. It serves to recognize the text right after LIKE, so everything else that is
// copied or replaced clears it.
QString Translate(const QString& s) {
    QString out;
    out.reserve(s.size() + 16);
    QString lastWord;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype end = QuotedEnd(s, i, close);
            // An unclosed run reaches to the end of the statement and is passed on as it stands,
            // leaving SQLite to report it.
            if (end < 0) end = s.size();
            const QString run = s.mid(i, end - i);
            // LIKE 'a*' becomes LIKE 'a%' ESCAPE '\'. A pattern already followed by ESCAPE is left
            // alone, since it is written with its own escape character. Doubled apostrophes inside
            // the run stay doubled, so the new text is still validly quoted.
            if (c == QLatin1Char('\'') && lastWord == QLatin1String("LIKE") &&
                NextWord(s, end) != QLatin1String("ESCAPE") && run.size() >= 2 &&
                run.endsWith(QLatin1Char('\''))) {
                out += QLatin1Char('\'') + WildcardToLike(run.mid(1, run.size() - 2)) +
                       QLatin1String("' ESCAPE '\\'");
            } else if (c == QLatin1Char('[') && run.contains(QLatin1String("]]")) &&
                       run.endsWith(QLatin1Char(']'))) {
                // SQLite ends a bracketed name at the first ']', so [a]]b] can't be passed on; it
                // becomes "a]b" in double quotes.
                QString name = run.mid(1, run.size() - 2);
                out += QuoteName(name.replace(QLatin1String("]]"), QLatin1String("]")));
            } else {
                out += run;
            }
            lastWord.clear();
            i = end;
        } else if (c == QLatin1Char('#')) {
            qsizetype end = s.indexOf(QLatin1Char('#'), i + 1);
            // Without a closing '#' the literal runs to the end and keeps its leading sign, which
            // the date pattern doesn't match, so it ends in the error below.
            const QString literal = end < 0 ? s.mid(i) : s.mid(i, end - i + 1);
            bool withTime = false;
            auto d = ParseDateLiteral(literal, &withTime);
            if (!d)
                throw Error(
                    3075,
                    QStringLiteral("Syntax error in date in query expression '%1'.").arg(literal));
            out += QLatin1Char('\'') + Values::DateToIso(*d, withTime) + QLatin1Char('\'');
            lastWord.clear();
            i = end < 0 ? s.size() : end + 1;
        } else if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            lastWord = s.mid(i, j - i).toUpper();
            out += s.mid(i, j - i);
            i = j;
        } else {
            // Blanks keep lastWord, so any spacing between LIKE and its pattern will do; an
            // operator or parenthesis in between breaks the link.
            if (!c.isSpace()) lastWord.clear();
            out += c;
            ++i;
        }
    }
    return out;
}

// Each token begins where the one before ended, and the last ends at the end of the text. Unclosed
// quotes and comments extend to the end, so the scan moves forward on any input and an empty
// statement gives an empty list.
QList<Token> Tokens(const QString& s) {
    QList<Token> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        Token::Kind kind = Token::Other;
        if (c.isSpace()) {
            while (j < s.size() && s[j].isSpace())
                ++j;
            kind = Token::Space;
        } else if (c == QLatin1Char('-') && j < s.size() && s[j] == QLatin1Char('-')) {
            // The line break isn't part of the comment; it starts the next blank token.
            j = s.indexOf(QLatin1Char('\n'), j);
            j = j < 0 ? s.size() : j;
            kind = Token::Space;
        } else if (c == QLatin1Char('/') && j < s.size() && s[j] == QLatin1Char('*')) {
            j = s.indexOf(QLatin1String("*/"), j + 1);
            j = j < 0 ? s.size() : j + 2;
            kind = Token::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ||
                   c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            j = QuotedEnd(s, i, close);
            j = j < 0 ? s.size() : j;
            kind = c == QLatin1Char('\'') ? Token::Literal : Token::Name;
        } else if (c.isDigit()) {
            // Letters are taken along too, which keeps 1.5 and 0x1F in one piece and stops their
            // letters from being read as words.
            while (j < s.size() && (IsWordChar(s[j]) || s[j] == QLatin1Char('.')))
                ++j;
            kind = Token::Number;
        } else if (IsWordChar(c)) {
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            kind = Token::Word;
        }
        out.append({kind, i, j});
        i = j;
    }
    return out;
}

bool IsKeyword(const QString& word) {
    const QByteArray w = word.toUtf8();
    // The check ignores case and follows the linked SQLite's own keyword list. WithTextCompare
    // therefore treats a field named like a keyword as a field only when it is quoted.
    return sqlite3_keyword_check(w.constData(), int(w.size())) != 0;
}

QString WithTextCompare(const QString& s) {
    const QList<Token> tokens = Tokens(s);
    auto nextSolid = [&](qsizetype k) {
        for (++k; k < tokens.size(); ++k)
            if (tokens[k].kind != Token::Space) return k;
        return qsizetype(-1);
    };
    auto text = [&](qsizetype k) { return s.mid(tokens[k].begin, tokens[k].end - tokens[k].begin); };
    QString out;
    out.reserve(s.size() + 64);
    // In WHERE a IN (SELECT b FROM t WHERE c = 1) AND d = 2, the parenthesis starts with the outer
    // state, SELECT turns it off for b, and the inner WHERE turns it on for c. The closing
    // parenthesis brings the outer state back for d, so a, c and d get the collation.
    QList<bool> clause{false}; // per parenthesis level: inside a comparing clause
    bool skipNext = false;     // the word after AS or COLLATE names no field
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        out += text(k);
        // Blanks are passed over before skipNext is touched, so the mark survives until the word
        // after AS or COLLATE.
        if (t.kind == Token::Space) continue;
        if (t.kind == Token::Other) {
            if (s[t.begin] == QLatin1Char('(')) clause.append(clause.last());
            // The bottom level is never removed, so that clause.last() stays valid with a surplus
            // closing parenthesis.
            if (s[t.begin] == QLatin1Char(')') && clause.size() > 1) clause.removeLast();
            skipNext = false;
            continue;
        }
        const bool skipped = skipNext;
        skipNext = false;
        bool isField = t.kind == Token::Name;
        if (t.kind == Token::Word) {
            const QString w = text(k).toUpper();
            if (w == QLatin1String("WHERE") || w == QLatin1String("ON") ||
                w == QLatin1String("HAVING") || w == QLatin1String("BY"))
                clause.last() = true;
            else if (w == QLatin1String("SELECT") || w == QLatin1String("FROM") ||
                     w == QLatin1String("JOIN") || w == QLatin1String("LIMIT") ||
                     w == QLatin1String("SET") || w == QLatin1String("VALUES") ||
                     w == QLatin1String("INTO") || w == QLatin1String("WINDOW"))
                clause.last() = false;
            if (w == QLatin1String("AS") || w == QLatin1String("COLLATE")) skipNext = true;
            isField = !IsKeyword(w);
        }
        if (!isField || skipped || !clause.last()) continue;
        const qsizetype n = nextSolid(k);
        if (n >= 0) {
            const QChar next = s[tokens[n].begin];
            // A name before '(' is a function and one before '.' a qualifier. In lower(t.name)
            // only name gets the collation.
            if (next == QLatin1Char('(') || next == QLatin1Char('.')) continue;
            if (tokens[n].kind == Token::Word &&
                text(n).compare(QLatin1String("COLLATE"), Qt::CaseInsensitive) == 0)
                continue;
        }
        out += QLatin1String(" COLLATE UNICASE");
    }
    return out;
}

QString RemoveCollation(const QString& s, const QString& collation) {
    const QList<Token> tokens = Tokens(s);
    auto text = [&](qsizetype k) { return s.mid(tokens[k].begin, tokens[k].end - tokens[k].begin); };
    auto unquoted = [&](qsizetype k) {
        const QString t = text(k);
        // Quoted names lose one character at each end, so COLLATE "UNICASE" matches as well as the
        // bare word.
        return tokens[k].kind == Token::Name ? t.mid(1, t.size() - 2) : t;
    };
    QString out;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind == Token::Word &&
            text(k).compare(QLatin1String("COLLATE"), Qt::CaseInsensitive) == 0) {
            qsizetype n = k + 1;
            while (n < tokens.size() && tokens[n].kind == Token::Space)
                ++n;
            if (n < tokens.size() &&
                (tokens[n].kind == Token::Word || tokens[n].kind == Token::Name) &&
                unquoted(n).compare(collation, Qt::CaseInsensitive) == 0) {
                // The blanks before the clause go with it, those after it stay: "a COLLATE UNICASE
                // DESC" becomes "a DESC".
                while (out.endsWith(QLatin1Char(' ')))
                    out.chop(1);
                k = n;
                continue;
            }
        }
        out += text(k);
    }
    return out;
}

Lookup EqualsLookup(const QString& table, const QString& field, const QString& value) {
    const QString f = QuoteName(field);
    Lookup l;
    // Both names are filled in by one call of arg, so a "%2" within the table name isn't taken for
    // a placeholder.
    l.statement = QStringLiteral("SELECT * FROM %1 WHERE %2 COLLATE NOCASE >= ?2 AND %2 COLLATE "
                                 "NOCASE <= ?3 AND %2 = ?1 COLLATE UNICASE")
                      .arg(QuoteName(table), f);
    // Texts equal to value under UNICASE share its leading ASCII characters (NOCASE-equal)
    // and its length; each later character sorts at most as U+10FFFF does.
    const QList<uint> chars = value.toUcs4();
    qsizetype ascii = 0;
    while (ascii < chars.size() && chars[ascii] < 0x80)
        ++ascii;
    QString lower = value, upper = value;
    // For "Müller" the range runs from "M" to "M" followed by five times U+10FFFF. A value of
    // ASCII characters alone skips this and keeps both bounds equal to itself, which makes the
    // range a plain NOCASE comparison.
    if (ascii < chars.size()) {
        lower = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), ascii);
        upper = lower;
        const char32_t last = 0x10FFFF;
        for (qsizetype i = ascii; i < chars.size(); ++i)
            upper += QString::fromUcs4(&last, 1);
    }
    l.params = {value, lower, upper};
    return l;
}
} // namespace SqlText
