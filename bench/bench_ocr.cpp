// Benchmarks of the full-text index, each against the bare work in the same run:
//  1. one A4 letter page (400 words, G4 TIFF) read through FullTextReader with one worker
//     (start, straightening, recognition, storing) against `tesseract PAGE -` with
//     OMP_THREAD_LIMIT=1; both texts must hold the page's words;
//  2. eight pages on four workers against a quarter of the time on one;
//  3. the worker's peak resident set against 150 MB (the row's times are in GB);
//  4. the index build of synthetic known text (pages/s against 1,000/s, and against a bare
//     FTS5 insert of the same texts);
//  5. two-word searches over that index: the 95th percentile against 50 ms, and against
//     the bare FTS5 query.
// Usage: bench_ocr [pages]   (default 200000 for 4 and 5)
#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextreader.h"
#include "bench/benchutil.h"
#include "bench/textpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <random>
#include <sqlite3.h>

namespace {
// Helper programs are looked up beside this executable, so the worker measured is the one in the
// same folder and not one found on the PATH.
QString Bin(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Counts how many of six fixed words occur in the text, in lower case as written here. A word
// counts once however often it appears, so the result runs from 0 to 6.
int WordsFound(const QString& text) {
    int found = 0;
    for (const QString& w : {"archive", "invoice", "delivery", "statement", "insurance", "signature"})
        found += text.contains(w);
    return found;
}

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "bench_ocr: %s\n", what);
    std::exit(2);
}

// Reads one image into the index of the given archive and returns the snippet of at most one hit,
// not the whole page text. A failed page, or a run that read nothing, ends the benchmark, so a
// time is never reported for work that was not done.
QString ReadAll(const QString& archive, const QString& image, int jobs) {
    auto db = DefaultWorkspace()->OpenDatabase(archive);
    auto index = OpenFullTextIndex(db);
    FullTextOptions o;
    o.jobs = jobs;
    FullTextReader reader(*index, o);
    const FullTextProgress r = reader.Run({image});
    if (r.failed != 0 || r.read == 0) Die(qPrintable(FullTextSummary(r)));
    QString text;
    for (const TextHit& h : index->Search("archive OR invoice", QString(), 1))
        text += h.snippet;
    return text;
}

void Recognition(const QString& dir) {
    const QString one = dir + "/one.tif", eight = dir + "/eight.tif";
    bench::WriteTextTiff(one, 1, 1);
    bench::WriteTextTiff(eight, 8, 8);
    const QString tesseract = QStandardPaths::findExecutable("tesseract");
    if (tesseract.isEmpty()) Die("the tesseract command is not installed");
    int archives = 0;
    // Each call makes a new archive under the next number (a0.mdb, a1.mdb and so on), so that no
    // timed reading starts with pages that an earlier one has stored.
    auto fresh = [&] {
        const QString path = QStringLiteral("%1/a%2.mdb").arg(dir).arg(archives++);
        CreateArchive(path, "Letters", {{"Imagefile", "TEXT(255)"}});
        return path;
    };
    QString oursText, bareText;
    QString archive;
    // The archive path is empty until the last callable sets it, so that one has to run before the
    // first reading.
    const auto [ours, bare] = bench::PairedMs(
        3, [&] { oursText = ReadAll(archive, one, 1); },
        [&] {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Holds tesseract's OpenMP code to a single thread, to match the one worker on our
            // side.
            env.insert("OMP_THREAD_LIMIT", "1");
            p.setProcessEnvironment(env);
            p.start(tesseract, {one, "-"});
            p.waitForFinished(-1);
            bareText = QString::fromUtf8(p.readAllStandardOutput());
        },
        [&] { archive = fresh(); });
    // The thresholds differ because our side returns only a snippet around a hit, where one word
    // is enough, while the command prints the full page and must show all six.
    if (WordsFound(oursText) < 1 || WordsFound(bareText) < 6) Die("a reading lost the page's words");
    bench::BenchRowMs("OCR one A4 letter page, 1 worker, vs tesseract command (1 thread)", ours,
                      bare, 1.2);

    archive = fresh();
    const double oneWorker = bench::TimeMs([&] { ReadAll(archive, eight, 1); });
    archive = fresh();
    const double fourWorkers = bench::TimeMs([&] { ReadAll(archive, eight, 4); });
    // The baseline is perfect scaling: if one worker takes 8000 ms, four are compared with 2000
    // ms, and a ratio of 1 would mean nothing lost to sharing the work.
    bench::BenchRowMs("OCR 8 pages on 4 workers vs a quarter of 1 worker's time", fourWorkers,
                      oneWorker / 4, 1.3);

    // The worker is also run directly, with a single tab-separated request, because its answer
    // carries its own peak memory.
    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OMP_THREAD_LIMIT", "1");
    worker.setProcessEnvironment(env);
    worker.start(Bin("filomat-ocr-worker"), {"--lang", "eng"});
    worker.write(("read\t0\t" + one + "\n").toUtf8());
    // Ends the worker's input after the one request. The wait below has no time limit, so a worker
    // still expecting requests would hold it up for good.
    worker.closeWriteChannel();
    worker.waitForFinished(-1);
    const QJsonObject answer = QJsonDocument::fromJson(worker.readAllStandardOutput()).object();
    // Output that is not one JSON object, or that lacks the key, converts to 0 and is caught by
    // the next check.
    const double peakMb = answer.value("peakKb").toDouble() / 1024.0;
    if (peakMb <= 0) Die("the worker gave no answer");
    std::printf("worker peak resident set: %.1f MB\n", peakMb);
    // Both figures are given in thousands of MB: a peak of 120 MB is entered as 0.120 against
    // 0.150.
    bench::BenchRow("OCR worker peak resident set vs 150 MB (GB)", peakMb / 1000.0, 0.150, 1.0);
}

// Synthetic words ranked by frequency (Zipf), made of syllables.
struct Vocabulary {
    std::vector<QString> words;
    // Entry i is the sum of 1/(k+1) for k from 0 to i: 1, 1.5, 1.833 and so on. It rises strictly,
    // which the binary search in Pick relies on, and runs parallel to words.
    std::vector<double> cumulative;
    explicit Vocabulary(int n) {
        static const char* const s[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ber",
                                        "dan", "fel", "gor", "han", "jul", "kes", "lin", "mor",
                                        "nat", "pel", "quin", "ros", "sten", "tur", "wal"};
        const int k = int(std::size(s));
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            QString w;
            // Writes i + k in base k, lowest digit first, one syllable per digit. Starting at k
            // gives every word at least two syllables: with 24 syllables, i = 0 is 24, digits 0
            // and 1, hence "kalo".
            for (int v = i + k; v > 0; v /= k)
                w += QString::fromLatin1(s[v % k]);
            words.push_back(w);
            sum += 1.0 / (i + 1);
            cumulative.push_back(sum);
        }
    }
    // Draws a point below the total and takes the first entry not less than it, so word i is
    // chosen in proportion to 1/(i+1). With sums 1, 1.5 and 1.833, a draw of 1.2 gives the second
    // word. The vocabulary must not be empty.
    const QString& Pick(std::mt19937& r) const {
        std::uniform_real_distribution<double> u(0, cumulative.back());
        return words[size_t(std::lower_bound(cumulative.begin(), cumulative.end(), u(r)) -
                            cumulative.begin())];
    }
};

// Accepts the three codes that mean success, so the same check serves open, exec, prepare and
// step.
void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Die(sqlite3_errmsg(db));
}

void IndexAndSearch(const QString& dir, int pages) {
    const Vocabulary vocabulary(20000);
    // Fixed seeds, here and for the queries, repeat the same draws from run to run. The texts are
    // made before either timer starts, so neither build pays for them.
    std::mt19937 r(7);
    std::vector<QString> texts;
    texts.reserve(size_t(pages));
    for (int i = 0; i < pages; ++i) {
        QString t;
        for (int w = 0; w < 120; ++w)
            t += vocabulary.Pick(r) + QLatin1Char(' ');
        texts.push_back(t);
    }
    // Ours: the pages stored through the index, 500 to a transaction.
    const QString path = dir + "/search.mdb";
    CreateArchive(path, "Letters", {{"Imagefile", "TEXT(255)"}});
    auto db = DefaultWorkspace()->OpenDatabase(path);
    auto index = OpenFullTextIndex(db);
    const double build = bench::TimeMs([&] {
        QVector<PageText> batch;
        for (int i = 0; i < pages; ++i) {
            PageText p;
            // Every four texts form one four-page image: i = 10 becomes page 2 of 000002.tif. The
            // paths are only names here; no such files are created.
            p.image = QStringLiteral("/archive/%1.tif").arg(i / 4, 6, 10, QLatin1Char('0'));
            p.page = i % 4;
            p.pageCount = 4;
            p.stamp = {1000, 2000};
            p.text = texts[size_t(i)];
            batch.append(p);
            // The second condition stores the last, shorter batch: 1,200 pages go in as 500, 500
            // and 200.
            if (batch.size() == 500 || i + 1 == pages) {
                index->Store(batch);
                batch.clear();
            }
        }
    });
    // Bare: the same texts into a plain FTS5 table, one transaction.
    sqlite3* bare = nullptr;
    Check(sqlite3_open((dir + "/bare.db").toUtf8().constData(), &bare), bare);
    Check(sqlite3_exec(bare, "CREATE VIRTUAL TABLE t USING fts5(text, tokenize='unicode61 remove_diacritics 2')",
                       nullptr, nullptr, nullptr), bare);
    const double bareBuild = bench::TimeMs([&] {
        Check(sqlite3_exec(bare, "BEGIN", nullptr, nullptr, nullptr), bare);
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(bare, "INSERT INTO t(text) VALUES (?1)", -1, &st, nullptr), bare);
        for (const QString& t : texts) {
            const QByteArray u = t.toUtf8();
            // SQLite has to copy the text, since the byte array lives only for this round of the
            // loop.
            sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(st), bare);
            // A statement that has been stepped must be reset before it takes a new binding.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Check(sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr), bare);
    });
    std::printf("index build: %.0f pages/s (bare FTS5 %.0f pages/s)\n", pages / (build / 1000),
                pages / (bareBuild / 1000));
    // 1,000 pages/s is one millisecond a page, so the page count itself is the baseline in ms:
    // 200,000 pages may take 200 s.
    bench::BenchRowMs(QStringLiteral("full-text index build, %1 known pages, vs 1,000 pages/s")
                          .arg(pages).toStdString(),
                      build, pages * 1.0, 1.0);
    bench::BenchRowMs("full-text index build vs bare FTS5 insert", build, bareBuild, 0);

    // Two words of middle frequency; both sides must find the same pages.
    std::vector<std::pair<QString, QString>> queries;
    std::mt19937 q(11);
    std::uniform_int_distribution<int> rank(50, 3000);
    for (int i = 0; i < 200; ++i)
        queries.push_back({vocabulary.words[size_t(rank(q))], vocabulary.words[size_t(rank(q))]});
    std::vector<double> ours, baseline;
    sqlite3_stmt* st = nullptr;
    // Ranking, a snippet and the limit of 50 are included so that the bare query does work
    // comparable to the index's search.
    Check(sqlite3_prepare_v2(bare, "SELECT rowid, snippet(t, 0, '[', ']', '...', 12) FROM t "
                                   "WHERE t MATCH ?1 ORDER BY rank LIMIT 50",
                             -1, &st, nullptr),
          bare);
    for (const auto& [a, b] : queries) {
        int found = 0, bareFound = 0;
        ours.push_back(bench::TimeMs([&] { found = int(index->Search(a + " " + b, QString(), 50).size()); }));
        baseline.push_back(bench::TimeMs([&] {
            // The quotes make each word a plain FTS5 string, and AND requires both on the page.
            const QByteArray m = ("\"" + a + "\" AND \"" + b + "\"").toUtf8();
            sqlite3_bind_text(st, 1, m.constData(), int(m.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                ++bareFound;
            sqlite3_reset(st);
        }));
        // The numbers of hits are compared, each at most 50 because of the limit on both sides.
        if (found != bareFound) Die("the searches found different pages");
    }
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(bare);
    // Sorts its own copy, leaving the caller's order alone, and needs at least one time. For 200
    // queries it takes index 190, the 191st shortest.
    auto p95 = [](std::vector<double> t) {
        std::sort(t.begin(), t.end());
        return t[size_t(double(t.size()) * 0.95)];
    };
    bench::BenchRowMs(QStringLiteral("two-word search p95 over %1 pages vs 50 ms").arg(pages).toStdString(),
                      p95(ours), 50, 1.0);
    bench::BenchRowMs("two-word search p95 vs bare FTS5 query", p95(ours), p95(baseline), 0);
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 200000;
    // Holds the files of both parts and is deleted with its contents when main returns, so it must
    // outlive both calls.
    QTemporaryDir dir;
    Recognition(dir.path());
    IndexAndSearch(dir.path(), pages);
    return 0;
}
