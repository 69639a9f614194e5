// The words of a page marked for a search: compared as the index compares them.
#include "query/pagewordmatch.h"
#include "tests/testmain.h"

#include <QTest>

// Each data row runs one search over the same six-word page and compares the texts behind the
// boxes that come back.
class TestPageWordMatch : public QObject {
    Q_OBJECT
private slots:
    void marksTheWordsSearched_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("marked"); // the page's words marked, by their text
        // clang-format off
        QTest::newRow("case and accents") << "HANGESCHRANKE" << "Hängeschränke,";
        QTest::newRow("accents in the search") << "hängeschränke" << "Hängeschränke,";
        QTest::newRow("prefix") << "garten*" << "Gärten Gartenzwerg";
        QTest::newRow("no prefix, whole words") << "garten" << "Gärten";
        QTest::newRow("or") << "kitchen OR invoice" << "invoice Kitchen.";
        QTest::newRow("not is not marked") << "invoice NOT kitchen" << "invoice";
        QTest::newRow("phrase side by side") << "\"gartenzwerg kitchen\"" << "Gartenzwerg Kitchen.";
        // Both words are on the page, but Kitchen. is followed by 12/2024 and not by invoice, so
        // neither is marked.
        QTest::newRow("phrase apart is no match") << "\"kitchen invoice\"" << "";
        QTest::newRow("punctuation in the search") << "kitchen." << "Kitchen.";
        // The colon splits this into text and kitchen, which must stand side by side; the page has
        // no text before Kitchen.
        QTest::newRow("a word of tokens is a phrase") << "text:kitchen" << "";
        QTest::newRow("a word of tokens found") << "12/2024" << "12/2024";
        QTest::newRow("nothing to search") << "AND * \"\"" << "";
        // Matching one token of 12/2024 marks the box of the whole word.
        QTest::newRow("number") << "2024" << "12/2024";
        // clang-format on
    }
    void marksTheWordsSearched() {
        QFETCH(QString, search);
        QFETCH(QString, marked);
        // The order matters: the phrase rows rely on which words are neighbours.
        const QStringList texts{"invoice",     "Hängeschränke,", "Gärten",
                                "Gartenzwerg", "Kitchen.",       "12/2024"};
        QVector<PageWord> words;
        // The left edge encodes the index: Kitchen. is word 4, its box starts at x = 40, and 40 /
        // 10 finds its text again.
        for (int i = 0; i < texts.size(); ++i)
            words.append({QRect(10 * i, 0, 8, 8), texts[i]});
        QStringList got;
        for (const QRect& box : MatchingWordBoxes(words, search))
            got.append(texts[box.x() / 10]);
        // Boxes must come in page order, not search order: kitchen OR invoice gives invoice first.
        // No boxes join to an empty string.
        QCOMPARE(got.join(' '), marked);
    }
};

FILOMAT_TEST(TestPageWordMatch)
#include "tst_pagewordmatch.moc"
