// The full-text index on a real archive, once in a file (rows and the FTS5 index kept
// together by triggers) and once on a private PostgreSQL server (its own tsvector index):
// searching by words, phrases, operators and prefixes without regard to case or
// diacritics, user text that can never break the match syntax, pages of a changed file
// replaced, the Search Lite condition beside user fields named as the index's columns, and
// the tables readable and checked by the standard sqlite3 tool and by psql.
#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextquery.h"
#include "archive/fulltextreader.h"
#include "system/error.h"
#include "archivefixture.h"
#include "pgserver.h"
#include "archive/sqltext.h"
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

bool OnServer() {
    QFETCH_GLOBAL(QString, backend);
    return backend == QLatin1String("postgresql");
}

// A Letters archive on the row's back end: a file, or a new database on the test server;
// nullptr (the test skipped, or failed under CI) when there is no server.
std::unique_ptr<ArchiveFixture> NewArchive() {
    if (!OnServer()) return std::make_unique<ArchiveFixture>();
    PgServer* server = PgServer::Shared();
    if (!server) {
        if (qEnvironmentVariableIntValue("FILOMAT_REQUIRE_FIXTURES"))
            QTest::qFail(qPrintable("no PostgreSQL server: " + PgServer::Reason()), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable("no PostgreSQL server: " + PgServer::Reason()), __FILE__, __LINE__);
        return nullptr;
    }
    return std::make_unique<ArchiveFixture>(QStringLiteral("TEST.MDB"), server->NewArchive());
}
} // namespace

#define ARCHIVE(f)                                                                            \
    const auto f##Made = NewArchive();                                                         \
    if (!f##Made) return;                                                                      \
    ArchiveFixture& f = *f##Made

class TestFullText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }

    void matchExpression_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("tsquery");
        QTest::newRow("two words") << "invoice march" << "\"invoice\" AND \"march\"" << "'invoice' & 'march'";
        QTest::newRow("phrase") << "\"unpaid invoice\" march" << "\"unpaid invoice\" AND \"march\""
                                << "'unpaid invoice' & 'march'";
        QTest::newRow("or, not") << "a OR b NOT c" << "\"a\" OR \"b\" NOT \"c\"" << "'a' | 'b' & ! 'c'";
        QTest::newRow("prefix") << "invo*" << "\"invo\"*" << "'invo':*";
        QTest::newRow("lower-case operators are words") << "war and peace" << "\"war\" AND \"and\" AND \"peace\""
                                                        << "'war' & 'and' & 'peace'";
        QTest::newRow("operators out of place") << "NOT a AND OR b NOT" << "\"a\" OR \"b\"" << "'a' | 'b'";
        QTest::newRow("quote inside a word") << "o\"brien" << "\"o\" AND \"brien\"" << "'o' & 'brien'";
        QTest::newRow("apostrophes and backslashes") << "o'neil\\x" << "\"o'neil\\x\"" << "'o neil x'";
        QTest::newRow("unclosed phrase") << "\"big ship" << "\"big ship\"" << "'big ship'";
        QTest::newRow("fts syntax is text") << "text:x NEAR(a b) ^c -d {e}" << "\"text:x\" AND \"NEAR(a\" AND \"b)\" AND \"^c\" AND \"-d\" AND \"{e}\""
                                            << "'text x' & 'NEAR a' & 'b' & 'c' & 'd' & 'e'";
        QTest::newRow("tsquery syntax is text") << "a:* & !b <-> c|d" << "\"a:\"* AND \"!b\" AND \"c|d\""
                                                << "'a':* & 'b' & 'c d'";
        QTest::newRow("nothing to find") << "* \"\" -- NOT" << "" << "";
    }
    void matchExpression() {
        QFETCH(QString, words);
        QFETCH(QString, match);
        QFETCH(QString, tsquery);
        QCOMPARE(FullTextMatch(words), match);
        QCOMPARE(FullTextTsQuery(words), tsquery);
        // Whatever the user typed, the search runs (or finds nothing) and never fails.
        ARCHIVE(f);
        auto index = OpenFullTextIndex(f.Open());
        index->Store({Page(QStringLiteral("/s/a.tif"), 0, 1, QStringLiteral("a b c big ship"))});
        index->Search(words);
        index->FirstPage(QStringLiteral("/s/a.tif"), words);
    }

    void searchFindsPagesByWords() {
        ARCHIVE(f);
        f.AddLetters({{"Baker", QVariant(), 1, 1, "/s/kitchen.tif"}, {"Jones", QVariant(), 1, 1, "/s/garden.tif"}});
        auto db = f.Open();
        auto index = OpenFullTextIndex(db);
        index->Store({Page("/s/kitchen.tif", 0, 2, "Angebot für Hängeschränke und Küche"),
                      Page("/s/kitchen.tif", 1, 2, "invoice for the kitchen cabinets, unpaid invoice"),
                      Page("/s/garden.tif", 0, 1, "invoice for garden chairs"),
                      Page("/s/other.tif", 0, 1, "invoice of a file no record names")});
        QCOMPARE(Found(*index, "hangeschranke"), QStringList{"/s/kitchen.tif:0"});
        QCOMPARE(Found(*index, "KUCHE"), QStringList{"/s/kitchen.tif:0"});
        // bm25 (the server: cover density by length): the page saying "invoice" twice first.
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
        ARCHIVE(f);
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
        if (OnServer()) QSKIP("the sqlite3 tool reads files; psql: serverToolReadsAndChecksTheIndex");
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
        if (OnServer()) QSKIP("the paths' checks come before any archive");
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

    // Words are split, and case and accents folded, as the file's unicode61 tokenizer with
    // remove_diacritics does, on both back ends (the server's own locale is C).
    void wordsFoldAsInTheFile() {
        ARCHIVE(f);
        auto index = OpenFullTextIndex(f.Open());
        const QString combining = QStringLiteral("Ha\u0308ngeschra\u0308nke");
        index->Store({Page("/s/1.tif", 0, 1, "Angebot für Hängeschränke"),
                      Page("/s/2.tif", 0, 1, "ÄRGER mit der ΣΟΦΙΑ"),
                      Page("/s/3.tif", 0, 1, "Mr O'Neil's e-mail: info@example.com, total 12.50"),
                      Page("/s/4.tif", 0, 1, combining), Page("/s/5.tif", 0, 1, "Straße")});
        const struct {
            const char* words;
            QStringList found;
        } cases[] = {
            {"HANGESCHRANKE", {"/s/1.tif:0", "/s/4.tif:0"}},
            {"hängeschränke", {"/s/1.tif:0", "/s/4.tif:0"}},
            {"arger", {"/s/2.tif:0"}},
            {"σοφια", {"/s/2.tif:0"}},
            {"neil", {"/s/3.tif:0"}},
            {"\"o neil s\"", {"/s/3.tif:0"}},
            {"mail", {"/s/3.tif:0"}},
            {"example", {"/s/3.tif:0"}},
            {"12 AND 50", {"/s/3.tif:0"}},
            {"\"12.50\"", {"/s/3.tif:0"}},
            {"straße", {"/s/5.tif:0"}},
            {"examp* NOT ärger", {"/s/3.tif:0"}},
            {"für OR mit", {"/s/1.tif:0", "/s/2.tif:0"}},
        };
        for (const auto& c : cases) {
            QStringList found = Found(*index, QString::fromUtf8(c.words));
            found.sort();
            QVERIFY2(found == c.found, qPrintable(QString::fromUtf8(c.words) + ": " + found.join(' ')));
        }
        QCOMPARE(index->FirstPage("/s/4.tif", "hangeschranke"), 0);
        QCOMPARE(index->FirstPage("/s/4.tif", "arger"), -1);
    }

    // Search Lite's condition on a record's Imagefile finds the records whose image has a
    // matching page, beside user fields named as the index's own columns; a record gone
    // is found no more, and its pages no more for its table.
    void recordConditionBesideLikeNamedFields() {
        ARCHIVE(f);
        auto db = f.Open();
        CreateTable(*db, "Scans", {{"ID", "LONG"}, {"Image", "TEXT(20)"}, {"Page", "SHORT"},
                                   {"Text", "TEXT(40)"}, {"Words", "TEXT(40)"}, {"Imagefile", "TEXT(255)"}});
        for (int i = 1; i <= 3; ++i)
            db->Execute("INSERT INTO Scans (ID, Image, Page, Text, Words, Imagefile) VALUES (?, ?, ?, ?, ?, ?)",
                        {i, "x", 1, "y", "z", QStringLiteral("/s/%1.tif").arg(i)});
        auto index = OpenFullTextIndex(db);
        index->Store({Page("/s/1.tif", 0, 2, "invoice for the kitchen"),
                      Page("/s/1.tif", 1, 2, "second page of the garden invoice"),
                      Page("/s/2.tif", 0, 1, "garden chairs"), Page("/s/3.tif", 0, 1, "nothing")});
        auto records = [&](const QString& words) {
            const auto condition = FullTextImageCondition(SqlText::QuoteName("Imagefile"), words,
                                                          db->OnServer());
            if (!condition) return QStringList{"none"};
            QStringList ids;
            auto q = db->OpenQuery("SELECT ID FROM Scans WHERE " + condition->sql + " ORDER BY ID",
                                   {condition->value});
            for (; !q->Eof(); q->MoveNext())
                ids << q->Text(0);
            return ids;
        };
        QCOMPARE(records("garden"), (QStringList{"1", "2"}));
        QCOMPARE(records("GARDEN NOT chairs"), QStringList{"1"});
        QCOMPARE(records("\"garden chairs\" OR kitchen"), (QStringList{"1", "2"}));
        QCOMPARE(records("-- *"), QStringList{"none"});
        QCOMPARE(index->FirstPage("/s/1.tif", "garden"), 1);
        QCOMPARE(Found(*index, "garden", "Scans"), (QStringList{"/s/2.tif:0", "/s/1.tif:1"}));
        QCOMPARE(index->Words("/s/2.tif", 0).first().text, QString("garden"));
        QVERIFY(HasFullTextIndex(*db));
        db->Execute("DELETE FROM Scans WHERE ID = ?", {2});
        QCOMPARE(records("garden"), QStringList{"1"});
        QCOMPARE(Found(*index, "garden", "Scans"), QStringList{"/s/1.tif:1"});
        QCOMPARE(db->TableNames(), (QStringList{"Letters", "Scans"}));
    }

    // The server's index as psql sees it: the page found through the schema's functions, a
    // row changed past the program indexed by the server itself, and the check failing
    // once the stored vectors no longer follow the text's words.
    void serverToolReadsAndChecksTheIndex() {
        if (!OnServer()) QSKIP("on a server only; sqlite3: sqliteToolReadsAndChecksTheIndex");
        ARCHIVE(f);
        OpenFullTextIndex(f.Open())->Store({Page("/s/a.tif", 0, 1, "Straße und Brücke")});
        QCOMPARE(PgServer::Raw(f.path, "SELECT image, page FROM filomat_fulltext_pages WHERE "
                                       "lexemes @@ filomat_fulltext_query('BRUCKE')"),
                 QString("/s/a.tif|0\n"));
        QCOMPARE(PgServer::Raw(f.path, "SELECT * FROM filomat_fulltext_images('brücke & und')"),
                 QString("/s/a.tif\n"));
        QCOMPARE(PgServer::Raw(f.path, "UPDATE filomat_fulltext_pages SET text = 'river'"), QString(""));
        auto index = OpenFullTextIndex(f.Open());
        QCOMPARE(Found(*index, "river"), QStringList{"/s/a.tif:0"});
        QCOMPARE(Found(*index, "brucke"), QStringList());
        index->Check();
        QVERIFY(!PgServer::Raw(f.path, "CREATE OR REPLACE FUNCTION filomat_fulltext_vector(body text) "
                                       "RETURNS tsvector LANGUAGE sql IMMUTABLE RETURN "
                                       "to_tsvector('simple', 'else')").isNull());
        QVERIFY_THROWS_EXCEPTION(Error, index->Check());
    }

    void readOnlyArchiveWithoutIndex() {
        ARCHIVE(f);
        QVERIFY_THROWS_EXCEPTION(Error, OpenFullTextIndex(f.Open(true)));
        QCOMPARE(f.Open()->TableNames(), QStringList{"Letters"});
    }
};

FILOMAT_TEST(TestFullText)
#include "tst_fulltext.moc"
