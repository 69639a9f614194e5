#include "archive/fulltextquery.h"

#include <QStringList>
#include <QVector>

namespace {
struct Item {
    bool op = false;
    QString text; // the operator, or the term as FTS5 text
};

bool HasWordCharacter(const QString& s) {
    for (const QChar c : s)
        if (c.isLetterOrNumber()) return true;
    return false;
}

// A term as an FTS5 string: in double quotes (inner ones doubled), then * for a prefix.
QString Quoted(QString text, bool prefix) {
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"') + (prefix ? QStringLiteral("*") : QString());
}

// The user's words as terms and operators, the operators out of place dropped: terms
// joined by the operator written between them (the last of several), else AND.
QVector<Item> Parsed(const QString& words, QString (*term)(QString, bool)) {
    QVector<Item> items;
    const qsizetype n = words.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = words[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const qsizetype end = words.indexOf(QLatin1Char('"'), i + 1);
            const QString phrase = words.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            if (HasWordCharacter(phrase)) items.append({false, term(phrase, false)});
            continue;
        }
        qsizetype j = i;
        while (j < n && !words[j].isSpace() && words[j] != QLatin1Char('"'))
            ++j;
        QString word = words.mid(i, j - i);
        i = j;
        if (word == QLatin1String("AND") || word == QLatin1String("OR") ||
            word == QLatin1String("NOT")) {
            items.append({true, word});
            continue;
        }
        bool prefix = false;
        while (word.endsWith(QLatin1Char('*'))) {
            word.chop(1);
            prefix = true;
        }
        if (HasWordCharacter(word)) items.append({false, term(word, prefix)});
    }
    QVector<Item> out;
    QString pending;
    for (const Item& item : items) {
        if (item.op) {
            if (!out.isEmpty()) pending = item.text;
            continue;
        }
        if (!out.isEmpty()) out.append({true, pending.isEmpty() ? QStringLiteral("AND") : pending});
        out.append(item);
        pending.clear();
    }
    return out;
}

// A term as a tsquery operand: its letters and digits between apostrophes (every other
// character a blank, as the document's text is split), then :* for a prefix. Several
// words in one operand are a phrase.
QString TsOperand(QString text, bool prefix) {
    for (QChar& c : text)
        if (!c.isLetterOrNumber() && !c.isMark()) c = QLatin1Char(' ');
    return QLatin1Char('\'') + text.simplified() + QLatin1Char('\'') +
           (prefix ? QStringLiteral(":*") : QString());
}
} // namespace

QString FullTextMatch(const QString& words) {
    QStringList out;
    for (const Item& item : Parsed(words, Quoted))
        out.append(item.text);
    return out.join(QLatin1Char(' '));
}

QString FullTextTsQuery(const QString& words) {
    // FTS5's precedence is tsquery's: NOT (here AND NOT) before AND before OR.
    QStringList out;
    for (const Item& item : Parsed(words, TsOperand))
        out.append(!item.op                                ? item.text
                   : item.text == QLatin1String("OR")      ? QStringLiteral("|")
                   : item.text == QLatin1String("NOT")     ? QStringLiteral("& !")
                                                           : QStringLiteral("&"));
    return out.join(QLatin1Char(' '));
}
