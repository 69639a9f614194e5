// Reading pages through the OCR workers into a real archive: rendered text pages,
// tilted and turned, read word for word with their boxes where the words were drawn;
// a rerun reads nothing again and a changed file is read again; a killed worker or a
// killed program leaves whole pages only and the next run completes the rest; a worker
// out of time or memory fails its page with the reason. Needs Tesseract's English and
// orientation data (skipped with one line without them, except under CI).
#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextreader.h"
#include "archivefixture.h"
#include "pgserver.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"
#include "textpage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <sqlite3.h>

namespace {
QString Bin(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Whether the worker loads the languages; skips (or fails under CI) when it does not.
bool LanguagesPresent(const QString& languages) {
    QProcess p;
    p.start(Bin("filomat-ocr-worker"), {"--check", "--lang", languages});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

#define REQUIRE_LANGUAGES()                                                                    \
    do {                                                                                       \
        if (!LanguagesPresent("eng") || !LanguagesPresent("osd")) {                            \
            if (TestMain::FixturesRequired()) QFAIL("Tesseract's eng and osd data are missing"); \
            QSKIP("Tesseract's eng and osd language data are not installed");                 \
        }                                                                                      \
    } while (false)

QStringList WordsOf(const QString& text) {
    return text.toLower().split(QRegularExpression("[^a-z]+"), Qt::SkipEmptyParts);
}

// An archive whose Letters name `files`, each written with the given pages.
struct ReadFixture : ArchiveFixture {
    explicit ReadFixture(const QString& serverUri = QString())
        : ArchiveFixture(QStringLiteral("TEST.MDB"), serverUri) {}
    QStringList files;
    void AddFile(const QString& name, const QList<TextPages::Page>& pages) {
        const QString file = dir.filePath(name);
        for (int i = 0; i < pages.size(); ++i)
            Codecs::WritePage(file, pages[i].image, i > 0, "tif");
        files.append(file);
        AddLetters({{name, QVariant(), 1, int(pages.size()), file}});
    }
    int Rows(const QString& where = "1 = 1") {
        auto db = Open(true);
        auto c = db->OpenQuery("SELECT count(*) FROM filomat_fulltext_pages WHERE " + where);
        return c->Value(0).toInt();
    }
};

FullTextOptions Options(int jobs = 2) {
    FullTextOptions o;
    o.worker = Bin("filomat-ocr-worker");
    o.jobs = jobs;
    return o;
}
} // namespace

class TestFullTextRead : public QObject {
    Q_OBJECT
private slots:
    void readsTiltedAndTurnedPages() {
        REQUIRE_LANGUAGES();
        struct Case { double tilt; int turn; };
        const QList<Case> cases = {{0, 0}, {5, 0}, {-5, 0}, {3, 90}, {-2, 180}, {4, 270}};
        ReadFixture f;
        QList<TextPages::Page> pages;
        for (int i = 0; i < cases.size(); ++i)
            pages.append(TextPages::Make(i, cases[i].tilt, cases[i].turn));
        f.AddFile("letters.tif", pages);
        const QByteArray before = ArchiveFixture::Contents(f.files[0]);
        auto index = OpenFullTextIndex(f.Open());
        const FullTextProgress result = FullTextReader(*index, Options(3)).Run(f.files);
        QCOMPARE(result.read, int(cases.size()));
        QCOMPARE(result.failed, 0);
        QCOMPARE(ArchiveFixture::Contents(f.files[0]), before); // the filed image unchanged
        for (int i = 0; i < cases.size(); ++i) {
            const QString what = QStringLiteral("tilt %1, turn %2").arg(cases[i].tilt).arg(cases[i].turn);
            const QVector<PageWord> stored = index->Words(f.files[0], i);
            QStringList read;
            for (const PageWord& w : stored)
                read += WordsOf(w.text);
            int found = 0, boxed = 0;
            for (const TextPages::Placed& p : pages[i].words) {
                const qsizetype at = read.indexOf(p.word);
                if (at >= 0) {
                    ++found;
                    read.removeAt(at);
                }
                // Some stored box of the word lies where it was drawn on the stored page.
                for (const PageWord& w : stored)
                    if (WordsOf(w.text).contains(p.word) &&
                        (w.box.center() - p.box.center()).manhattanLength() < 40) {
                        ++boxed;
                        break;
                    }
            }
            const int total = int(pages[i].words.size());
            QVERIFY2(found * 100 >= total * 99,
                     qPrintable(QStringLiteral("%1: %2 of %3 words").arg(what).arg(found).arg(total)));
            QVERIFY2(boxed * 100 >= total * 95,
                     qPrintable(QStringLiteral("%1: %2 of %3 boxes").arg(what).arg(boxed).arg(total)));
        }
        index->Check();
    }

    void rerunReadsOnlyWhatChanged() {
        REQUIRE_LANGUAGES();
        ReadFixture f;
        f.AddFile("a.tif", {TextPages::Make(1, 0, 0, 3), TextPages::Make(2, 0, 0, 3)});
        f.AddFile("b.tif", {TextPages::Make(3, 0, 0, 3)});
        auto index = OpenFullTextIndex(f.Open());
        FullTextReader reader(*index, Options());
        QCOMPARE(reader.Run(f.files).read, 3);
        const FullTextProgress again = reader.Run(f.files);
        QCOMPARE(again.read, 0);
        QCOMPARE(again.skipped, 3);
        // b.tif replaced by a different page: only it is read again.
        QFile::remove(f.files[1]);
        Codecs::WritePage(f.files[1], TextPages::Make(4, 0, 0, 3).image, false, "tif");
        const FullTextProgress changed = reader.Run(f.files);
        QCOMPARE(changed.read, 1);
        QCOMPARE(changed.skipped, 2);
        QCOMPARE(f.Rows(), 3);
        index->Check();
    }

    void backgroundReadingNeverWaits() {
        REQUIRE_LANGUAGES();
        ReadFixture f;
        f.AddFile("a.tif", {TextPages::Make(1, 0, 0, 2), TextPages::Make(2, 0, 0, 2)});
        f.AddFile("b.tif", {TextPages::Make(3, 0, 0, 2)});
        auto index = OpenFullTextIndex(f.Open());
        FullTextReader reader(*index, Options(2));
        int changes = 0;
        reader.SetChanged([&] { ++changes; });
        reader.Enqueue({f.files[0]});
        QCOMPARE(f.Rows(), 0); // queued, not read: Enqueue returned at once
        QVERIFY(reader.Waiting() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(reader.Waiting(), 0, 60000);
        QCOMPARE(f.Rows("failure IS NULL"), 2);
        // Idle workers end; the next file starts fresh ones.
        QTRY_COMPARE_WITH_TIMEOUT(reader.WorkerIds().size(), 0, 10000);
        reader.Enqueue({f.files[1], f.files[0]});
        QTRY_COMPARE_WITH_TIMEOUT(reader.Waiting(), 0, 60000);
        QCOMPARE(f.Rows("failure IS NULL"), 3);
        QVERIFY(changes >= 4);
        index->Check();
    }

    void killedWorkerPageIsRetried() {
        REQUIRE_LANGUAGES();
        ReadFixture f;
        QList<TextPages::Page> pages;
        for (int i = 0; i < 4; ++i)
            pages.append(TextPages::Make(i, 0, 0, 2));
        f.AddFile("a.tif", pages);
        auto index = OpenFullTextIndex(f.Open());
        FullTextReader reader(*index, Options(1));
        int rounds = 0, killed = 0;
        const FullTextProgress result = reader.Run(f.files, [&](const FullTextProgress&) {
            // The one worker is given the next page as this returns: it dies with it.
            if (rounds++ < 2)
                for (qint64 id : reader.WorkerIds())
                    killed += ::kill(pid_t(id), SIGKILL) == 0;
        });
        QCOMPARE(killed, 2);
        QCOMPARE(result.read, 4);
        QCOMPARE(result.failed, 0);
        QCOMPARE(f.Rows("failure IS NULL AND text <> ''"), 4);
        index->Check();
    }

    // On a file and on a server archive alike (the server's transactions keep pages whole).
    void killedProgramLeavesWholePages_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    void killedProgramLeavesWholePages() {
        REQUIRE_LANGUAGES();
        QFETCH(bool, server);
        QString uri;
        if (server) {
            FILOMAT_PGSERVER(pg);
            uri = pg->NewArchive();
        }
        ReadFixture f(uri);
        QList<TextPages::Page> pages;
        for (int i = 0; i < 6; ++i)
            pages.append(TextPages::Make(i, 0, 0, 2));
        f.AddFile("a.tif", pages);
        OpenFullTextIndex(f.Open()); // the tables, so that the count below can read them
        for (int round = 0; round < 2; ++round) {
            QProcess ocr;
            ocr.start(Bin("filomat-archive"), {"ocr", f.path, "--jobs", "2"});
            QVERIFY(ocr.waitForStarted());
            QElapsedTimer t;
            t.start();
            const int before = f.Rows();
            while (f.Rows() == before && ocr.state() == QProcess::Running && t.elapsed() < 60000)
                QTest::qWait(20);
            ocr.kill(); // SIGKILL, in the middle of the next pages
            ocr.waitForFinished();
        }
        const int stored = f.Rows();
        QVERIFY2(stored >= 2 && stored < 6, qPrintable(QString::number(stored)));
        QProcess ocr;
        ocr.start(Bin("filomat-archive"), {"ocr", f.path});
        QVERIFY(ocr.waitForFinished(120000));
        QCOMPARE(ocr.exitCode(), 0);
        QCOMPARE(QString(ocr.readAllStandardOutput()),
                 QStringLiteral("%1 pages read, %2 skipped, 0 failed\n").arg(6 - stored).arg(stored));
        QCOMPARE(f.Rows("failure IS NULL AND text <> ''"), 6);
        QCOMPARE(f.Rows("page BETWEEN 0 AND 5"), 6);
        OpenFullTextIndex(f.Open())->Check();
        // The command line finds the words; nothing found is exit status 1.
        const QString word = pages[5].words[0].word;
        QProcess search;
        search.start(Bin("filomat-archive"), {"search", f.path, word, "--table", "Letters"});
        QVERIFY(search.waitForFinished());
        QCOMPARE(search.exitCode(), 0);
        QVERIFY(search.readAllStandardOutput().startsWith((f.files[0] + "\t").toUtf8()));
        search.start(Bin("filomat-archive"), {"search", f.path, "zebra", "OR", "\"crocodile"});
        QVERIFY(search.waitForFinished());
        QCOMPARE(search.exitCode(), 1);
        QCOMPARE(search.readAllStandardOutput(), QByteArray());
    }

    // Several programs making a server archive's index at once: each finds it made or
    // makes it, none fails on another's half-made objects.
    void programsMakeTheServerIndexAtOnce() {
        FILOMAT_PGSERVER(pg);
        ReadFixture f(pg->NewArchive());
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 6; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->setProcessChannelMode(QProcess::MergedChannels);
            runs.back()->start(Bin("filomat-archive"), {"ocr", f.path});
        }
        for (auto& run : runs) {
            QVERIFY(run->waitForFinished(60000));
            QCOMPARE(QString(run->readAll()), QString("0 pages read, 0 skipped, 0 failed\n"));
            QCOMPARE(run->exitCode(), 0);
        }
        auto db = f.Open();
        QVERIFY(HasFullTextIndex(*db));
        OpenFullTextIndex(db)->Check();
    }

    void boundedWorkerFailsWithReason_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("memoryMb");
        QTest::addColumn<QString>("reason");
        QTest::newRow("time") << 0 << 1024 << "The page took longer than 0 s.";
        QTest::newRow("memory") << 300 << 40 << "The reader stopped (out of memory or killed).";
    }
    void boundedWorkerFailsWithReason() {
        REQUIRE_LANGUAGES();
        QFETCH(int, seconds);
        QFETCH(int, memoryMb);
        QFETCH(QString, reason);
        ReadFixture f;
        f.AddFile("a.tif", {TextPages::Make(1, 0, 0, 2)});
        auto index = OpenFullTextIndex(f.Open());
        FullTextOptions o = Options(1);
        o.pageSeconds = seconds;
        o.memoryMb = memoryMb;
        const FullTextProgress r = FullTextReader(*index, o).Run(f.files);
        QCOMPARE(r.read, 0);
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.reasons.keys(), QStringList{reason});
        QCOMPARE(f.Rows("failure IS NOT NULL"), r.total > 0 ? 1 : 0);
        // Unbounded again, the next run reads it.
        QCOMPARE(FullTextReader(*index, Options(1)).Run(f.files).read, 1);
        QCOMPARE(f.Rows("failure IS NULL"), 1);
    }
};

FILOMAT_TEST(TestFullTextRead)
#include "tst_fulltextread.moc"
