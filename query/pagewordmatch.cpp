#include "query/pagewordmatch.h"

#include <QStringList>

namespace {
// One term of the search: its tokens, found side by side (a word of several tokens, such
// as "text:garden", is a phrase as for the index); the last one as a prefix for word*.
struct Term {
    QStringList tokens;
    bool prefix = false;
};

// The search's wanted terms: its words and phrases, except those after NOT.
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
        if (!negated) terms.append({tokens, prefix});
        negated = false;
    }
    return terms;
}
} // namespace

QStringList IndexTokens(const QString& text) {
    // Decomposed, so that an accented letter is its base letter and marks to drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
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
    // The page as one run of tokens, each knowing its word.
    QStringList tokens;
    QVector<int> wordOf;
    for (int w = 0; w < words.size(); ++w)
        for (const QString& t : IndexTokens(words[w].text)) {
            tokens.append(t);
            wordOf.append(w);
        }
    QVector<bool> marked(words.size(), false);
    for (const Term& term : terms) {
        const qsizetype len = term.tokens.size();
        for (qsizetype at = 0; at + len <= tokens.size(); ++at) {
            bool match = true;
            for (qsizetype k = 0; k < len && match; ++k) {
                const QString& token = tokens[at + k];
                match = (term.prefix && k == len - 1) ? token.startsWith(term.tokens[k])
                                                      : token == term.tokens[k];
            }
            if (match)
                for (qsizetype k = 0; k < len; ++k)
                    marked[wordOf[at + k]] = true;
        }
    }
    for (int w = 0; w < words.size(); ++w)
        if (marked[w] && !words[w].box.isEmpty()) boxes.append(words[w].box);
    return boxes;
}
