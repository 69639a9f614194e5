/*
 * Translates SQL statement text of a classic dialect for SQLite. Translate makes one pass from
 * left to right and copies quoted runs, bracketed names and words, rewriting two things on the
 * way: date literals, through ParseDateLiteral, and the pattern after LIKE, through
 * WildcardToLike. It remembers the last word seen to recognise such a pattern.
 */
#include "sqltext.h"

#include "error.h"
#include "values.h"

#include <QRegularExpression>

namespace SqlText {
QString QuoteName(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// For example, a*b_c? becomes a%b\_c_.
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

// Returns nothing for text of another form, an impossible date or an unreadable time. hasTime is
// written only once the date has proved valid, so callers should set it beforehand.
std::optional<QDateTime> ParseDateLiteral(const QString& literal, bool* hasTime) {
    QString t = literal.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('#')) && t.endsWith(QLatin1Char('#')))
        t = t.mid(1, t.size() - 2);
    t = t.trimmed();
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:(\d{1,2})/(\d{1,2})/(\d{1,4})|(\d{4})-(\d{1,2})-(\d{1,2}))(?:\s+(.+))?$)"));
    auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    int y, mo, d;
    // Group 1 is filled only by the form with slashes, so it tells which three groups hold the
    // date; 3/4/2001 is read as March 4.
    if (m.capturedLength(1) > 0) {
        mo = m.captured(1).toInt();
        d = m.captured(2).toInt();
        y = m.captured(3).toInt();
        if (m.capturedLength(3) <= 2) y = Values::ExpandTwoDigitYear(y);
    } else {
        y = m.captured(4).toInt();
        mo = m.captured(5).toInt();
        d = m.captured(6).toInt();
    }
    QDate date(y, mo, d);
    // The pattern checks digits only; this turns down dates such as 2/30/2001.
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
    // In 'it''s' the doubled apostrophe is stepped over and the result is 7, past the last one. A
    // bracket has no doubled form here: the first ] closes the name.
    for (qsizetype j = i + 1; j < s.size(); ++j) {
        if (s[j] != close) continue;
        if (close != QLatin1Char(']') && j + 1 < s.size() && s[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return -1;
}

// Returns an empty string when the next character after the spaces is not part of a word.
QString NextWord(const QString& s, qsizetype from) {
    while (from < s.size() && s[from].isSpace())
        ++from;
    qsizetype j = from;
    while (j < s.size() && IsWordChar(s[j]))
        ++j;
    return s.mid(from, j - from).toUpper();
}
} // namespace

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
            // An unclosed run extends to the end of the statement and is copied like the others.
            if (end < 0) end = s.size();
            const QString run = s.mid(i, end - i);
            // A pattern that already has its own ESCAPE clause is left alone, as a second clause
            // would be invalid. Otherwise LIKE 'a*' becomes LIKE 'a%' ESCAPE '\'; doubled
            // apostrophes inside stay doubled.
            if (c == QLatin1Char('\'') && lastWord == QLatin1String("LIKE") &&
                NextWord(s, end) != QLatin1String("ESCAPE") && run.size() >= 2 &&
                run.endsWith(QLatin1Char('\''))) {
                out += QLatin1Char('\'') + WildcardToLike(run.mid(1, run.size() - 2)) +
                       QLatin1String("' ESCAPE '\\'");
            } else {
                out += run;
            }
            lastWord.clear();
            i = end;
        } else if (c == QLatin1Char('#')) {
            // Without a closing sign the literal is the rest of the statement. Its leading sign is
            // then not stripped, so parsing fails and the error is thrown.
            qsizetype end = s.indexOf(QLatin1Char('#'), i + 1);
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
            // Spaces keep the last word, so LIKE and its pattern may stand apart; any other
            // character here, such as a parenthesis, clears it.
            if (!c.isSpace()) lastWord.clear();
            out += c;
            ++i;
        }
    }
    return out;
}
} // namespace SqlText
