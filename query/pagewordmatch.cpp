#include "query/pagewordmatch.h"

#include <QStringList>

namespace {
struct Term {
    QString token;
    bool prefix = false;
};

// The search's wanted terms: every token of its words and phrases, except those after NOT.
QVector<Term> WantedTerms(const QString& search) {
    QVector<Term> terms;
    bool negated = false;
    const qsizetype n = search.size();
    for (qsizetype i = 0; i < n;) {
        if (search[i].isSpace()) {
            ++i;
            continue;
        }
        QString part;
        bool prefix = false;
        if (search[i] == QLatin1Char('"')) {
            const qsizetype end = search.indexOf(QLatin1Char('"'), i + 1);
            part = search.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
        } else {
            qsizetype j = i;
            while (j < n && !search[j].isSpace() && search[j] != QLatin1Char('"'))
                ++j;
            part = search.mid(i, j - i);
            i = j;
            if (part == QLatin1String("NOT")) {
                negated = true;
                continue;
            }
            if (part == QLatin1String("AND") || part == QLatin1String("OR")) continue;
            while (part.endsWith(QLatin1Char('*'))) {
                part.chop(1);
                prefix = true;
            }
        }
        const QStringList tokens = IndexTokens(part);
        if (tokens.isEmpty()) continue;
        if (!negated)
            for (qsizetype t = 0; t < tokens.size(); ++t)
                terms.append({tokens[t], prefix && t == tokens.size() - 1});
        negated = false;
    }
    return terms;
}
} // namespace

QStringList IndexTokens(const QString& text) {
    // Decomposed, so that an accented letter is its base letter and marks to drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QStringList tokens;
    QString current;
    for (const QChar c : decomposed) {
        if (c.isMark()) continue;
        if (c.isLetterOrNumber()) {
            current += c.toCaseFolded();
        } else if (!current.isEmpty()) {
            tokens.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) tokens.append(current);
    return tokens;
}

QVector<QRect> MatchingWordBoxes(const QVector<PageWord>& words, const QString& search) {
    const QVector<Term> terms = WantedTerms(search);
    QVector<QRect> boxes;
    if (terms.isEmpty()) return boxes;
    for (const PageWord& w : words) {
        bool match = false;
        for (const QString& token : IndexTokens(w.text))
            for (const Term& t : terms)
                if (t.prefix ? token.startsWith(t.token) : token == t.token) match = true;
        if (match && !w.box.isEmpty()) boxes.append(w.box);
    }
    return boxes;
}
