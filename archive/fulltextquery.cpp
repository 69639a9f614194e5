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
} // namespace

QString FullTextMatch(const QString& words) {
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
            if (HasWordCharacter(phrase)) items.append({false, Quoted(phrase, false)});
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
        if (HasWordCharacter(word)) items.append({false, Quoted(word, prefix)});
    }
    // Terms joined by the operator written between them (the last of several), else AND.
    QStringList out;
    QString pending;
    for (const Item& item : items) {
        if (item.op) {
            if (!out.isEmpty()) pending = item.text;
            continue;
        }
        if (!out.isEmpty()) out.append(pending.isEmpty() ? QStringLiteral("AND") : pending);
        out.append(item.text);
        pending.clear();
    }
    return out.join(QLatin1Char(' '));
}
