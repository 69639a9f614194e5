// The full-text index on a real archive file: rows and the FTS5 index kept together by
// triggers, searching by words, phrases, operators and prefixes without regard to
// diacritics, user text that can never break the match syntax, pages of a changed file
// replaced, and the tables readable and checked by the standard sqlite3 tool.
#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextquery.h"
#include "archive/fulltextreader.h"
#include "system/error.h"
#include "archivefixture.h"
#include "tests/testmain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {
PageText Page(const QString& image, int page, int count, const QString& text,
              FileStamp stamp = {100, 1000}) {
    PageText p;
    p.image = image;
    p.page = page;
    p.pageCount = count;
    p.stamp = stamp;
    p.text = text;
    p.words = {{QRect(10, 20, 30, 40), text.section(QLatin1Char(' '), 0, 0)}};
    return p;
}

QStringList Found(FullTextIndex& index, const QString& words, const QString& table = {}) {
    QStringList out;
    for (const TextHit& h : index.Search(words, table))
        out.append(QStringLiteral("%1:%2").arg(h.image).arg(h.page));
    return out;
}
} // namespace

class TestFullText : public QObject {
    Q_OBJECT
private slots:
    void matchExpression_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("match");
        QTest::newRow("two words") << "invoice march" << "\"invoice\" AND \"march\"";
        QTest::newRow("phrase") << "\"unpaid invoice\" march" << "\"unpaid invoice\" AND \"march\"";
        QTest::newRow("or, not") << "a OR b NOT c" << "\"a\" OR \"b\" NOT \"c\"";
        QTest::newRow("prefix") << "invo*" << "\"invo\"*";
        QTest::newRow("lower-case operators are words") << "war and peace" << "\"war\" AND \"and\" AND \"peace\"";
        QTest::newRow("operators out of place") << "NOT a AND OR b NOT" << "\"a\" OR \"b\"";
        QTest::newRow("quote inside a word") << "o\"brien" << "\"o\" AND \"brien\"";
        QTest::newRow("unclosed phrase") << "\"big ship" << "\"big ship\"";
        QTest::newRow("fts syntax is text") << "text:x NEAR(a b) ^c -d {e}" << "\"text:x\" AND \"NEAR(a\" AND \"b)\" AND \"^c\" AND \"-d\" AND \"{e}\"";
        QTest::newRow("nothing to find") << "* \"\" -- NOT" << "";
    }
    void matchExpression() {
        QFETCH(QString, words);
        QFETCH(QString, match);
        QCOMPARE(FullTextMatch(words), match);
        // Whatever the user typed, the search runs (or finds nothing) and never fails.
        ArchiveFixture f;
        auto index = OpenFullTextIndex(f.Open());
        index->Store({Page(QStringLiteral("/s/a.tif"), 0, 1, QStringLiteral("a b c big ship"))});
        index->Search(words);
    }

    void searchFindsPagesByWords() {
        ArchiveFixture f;
        f.AddLetters({{"Baker", QVariant(), 1, 1, "/s/kitchen.tif"}, {"Jones", QVariant(), 1, 1, "/s/garden.tif"}});
        auto db = f.Open();
        auto index = OpenFullTextIndex(db);
        index->Store({Page("/s/kitchen.tif", 0, 2, "Angebot für Hängeschränke und Küche"),
                      Page("/s/kitchen.tif", 1, 2, "invoice for the kitchen cabinets, unpaid invoice"),
                      Page("/s/garden.tif", 0, 1, "invoice for garden chairs"),
                      Page("/s/other.tif", 0, 1, "invoice of a file no record names")});
        QCOMPARE(Found(*index, "hangeschranke"), QStringList{"/s/kitchen.tif:0"});
        QCOMPARE(Found(*index, "KUCHE"), QStringList{"/s/kitchen.tif:0"});
        // bm25: the page saying "invoice" twice in fewer words first.
        QCOMPARE(Found(*index, "invoice").first(), QString("/s/kitchen.tif:1"));
        QCOMPARE(Found(*index, "invoice").size(), 3);
        QCOMPARE(Found(*index, "invoice", "Letters").size(), 2);
        QCOMPARE(Found(*index, "\"unpaid invoice\""), QStringList{"/s/kitchen.tif:1"});
        QCOMPARE(Found(*index, "\"invoice unpaid\""), QStringList());
        QCOMPARE(Found(*index, "invoice NOT kitchen", "Letters"), QStringList{"/s/garden.tif:0"});
        QCOMPARE(Found(*index, "chairs OR cabinets", "Letters").size(), 2);
        QCOMPARE(Found(*index, "cabin*"), QStringList{"/s/kitchen.tif:1"});
        const TextHit hit = index->Search("chairs").first();
        QVERIFY2(hit.snippet.contains("[chairs]"), qPrintable(hit.snippet));
        QCOMPARE(index->Words("/s/garden.tif", 0).first().box, QRect(10, 20, 30, 40));
        index->Check();
        // The index's tables are the archive's own: never listed as the user's tables.
        QCOMPARE(db->TableNames(), QStringList{"Letters"});
    }

    void changedFileIsReadAgain() {
        ArchiveFixture f;
        auto index = OpenFullTextIndex(f.Open());
        const FileStamp v1{100, 1000}, v2{90, 2000};
        QCOMPARE(index->StoredPageCount("/s/a.tif", v1), -1);
        QCOMPARE(index->PagesToRead("/s/a.tif", v1, 3), (QVector<int>{0, 1, 2}));
        index->Store({Page("/s/a.tif", 0, 3, "first old", v1), Page("/s/a.tif", 1, 3, "second old", v1),
                      Page("/s/a.tif", 2, 3, "third old", v1)});
        PageText failed = Page("/s/a.tif", 2, 3, "", v1);
        failed.failure = "The page took longer than 300 s.";
        index->Store({failed});
        QCOMPARE(index->StoredPageCount("/s/a.tif", v1), 3);
        QCOMPARE(index->PagesToRead("/s/a.tif", v1, 3), QVector<int>{2}); // failed: again
        QCOMPARE(Found(*index, "third"), QStringList());
        // A new version with two pages: both read again, the third page's row goes.
        QCOMPARE(index->StoredPageCount("/s/a.tif", v2), -1);
        QCOMPARE(index->PagesToRead("/s/a.tif", v2, 2), (QVector<int>{0, 1}));
        index->Store({Page("/s/a.tif", 0, 2, "first new", v2)});
        QCOMPARE(Found(*index, "old"), QStringList{"/s/a.tif:1"});
        index->Store({Page("/s/a.tif", 1, 2, "second new", v2)});
        QCOMPARE(Found(*index, "old"), QStringList());
        QCOMPARE(Found(*index, "new").size(), 2);
        QCOMPARE(index->PagesToRead("/s/a.tif", v2, 2), QVector<int>());
        index->Check();
    }

    void sqliteToolReadsAndChecksTheIndex() {
        const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
        if (sqlite3.isEmpty()) QSKIP("the sqlite3 tool is not installed");
        ArchiveFixture f;
        OpenFullTextIndex(f.Open())->Store({Page("/s/a.tif", 0, 1, "Straße und Brücke")});
        QProcess p;
        p.start(sqlite3, {f.path, "INSERT INTO filomat_fulltext(filomat_fulltext, rank) "
                                  "VALUES('integrity-check', 1); SELECT image, page FROM "
                                  "filomat_fulltext JOIN filomat_fulltext_pages ON id = "
                                  "filomat_fulltext.rowid WHERE filomat_fulltext MATCH 'brucke';"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("/s/a.tif|0\n"));
        // A row changed with the tool keeps the index in step through the triggers.
        p.start(sqlite3, {f.path, "UPDATE filomat_fulltext_pages SET text = 'river'; "
                                  "INSERT INTO filomat_fulltext(filomat_fulltext, rank) "
                                  "VALUES('integrity-check', 1);"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        auto index = OpenFullTextIndex(f.Open());
        QCOMPARE(Found(*index, "river"), QStringList{"/s/a.tif:0"});
        QCOMPARE(Found(*index, "brucke"), QStringList());
        index->Check();
    }

    void unreadablePathsFailWithReasons() {
        ArchiveFixture f;
        auto index = OpenFullTextIndex(f.Open());
        const QString odd = f.dir.filePath("a\nread\t0\tb.tif");
        QFile file(odd);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FullTextOptions o;
        o.worker = f.dir.filePath("no-such-worker"); // never started for these
        const FullTextProgress r =
            FullTextReader(*index, o).Run({odd, f.dir.filePath("missing.tif"), QString()});
        QCOMPARE(r.failed, 2);
        QCOMPARE(r.reasons, (QMap<QString, int>{{"The path holds a tab or a line break.", 1},
                                                {"The file is missing.", 1}}));
        QCOMPARE(FullTextSummary(r), "0 pages read, 0 skipped, 2 failed (The file is missing.: 1; "
                                     "The path holds a tab or a line break.: 1)");
        // A worker that cannot start fails the file with that reason, and the run ends.
        const FullTextProgress none = FullTextReader(*index, o).Run({f.path});
        QCOMPARE(none.failed, 1);
        QVERIFY2(none.reasons.firstKey().startsWith("The reader '" + o.worker + "' could not start"),
                 qPrintable(none.reasons.firstKey()));
    }

    void readOnlyArchiveWithoutIndex() {
        ArchiveFixture f;
        QVERIFY_THROWS_EXCEPTION(Error, OpenFullTextIndex(f.Open(true)));
        QCOMPARE(f.Open()->TableNames(), QStringList{"Letters"});
    }
};

FILOMAT_TEST(TestFullText)
#include "tst_fulltext.moc"
