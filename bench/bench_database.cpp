// Benchmark of the database engine and the record binder on a 100,000-record archive,
// each figure next to the same work done with the bare SQLite C API in the same run.
//   bench_database [records]
#include "bench/benchutil.h"
#include "archive/dao.h"
#include "widgets/datacontrol.h"
#include "archive/sqltext.h"
#include "archive/values.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {
// In the column order of the table Fill creates, so box c, field c and table column c are the same
// thing to both sides; the lookup check also needs Imagefile to be last.
const char* const kFields[] = {"Sender", "Received", "Amount", "Pages", "Imagefile"};

// The number is padded to six digits, so record 42 is /archive/letters/DOC000042.TIF. Fill and the
// lookups both build their paths here, which is why a lookup for a number below the record count
// finds its row.
QString ImagePath(int i) {
    return QStringLiteral("/archive/letters/DOC%1.TIF").arg(i, 6, 10, QLatin1Char('0'));
}

// The engine creates the table, then a separate bare connection inserts the rows. Every value is
// derived from i alone, so each run with the same count measures the same data.
void Fill(const QString& path, int records) {
    CreateArchive(path, "Letters",
                  {{"Sender", "TEXT(40)"},
                   {"Received", "DATETIME"},
                   {"Amount", "CURRENCY"},
                   {"Pages", "SHORT"},
                   {"Imagefile", "TEXT(255)"}});
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // One transaction around all inserts; without it SQLite would commit each row on its own and
    // the fill would take far longer.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Letters VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < records; ++i) {
        // The values repeat in cycles: 997 senders, 5000 days from 1990-01-01, amounts from 0.00
        // to 999.99 and pages from 1 to 9. Only the image path is different for each record.
        const QByteArray sender = QStringLiteral("Sender %1").arg(i % 997).toUtf8();
        const QByteArray date = QDate(1990, 1, 1).addDays(i % 5000).toString(Qt::ISODate).toUtf8();
        const QByteArray image = ImagePath(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; -1 reads the text up to its terminating
        // zero.
        sqlite3_bind_text(st, 1, sender.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, (i % 100000) / 100.0);
        sqlite3_bind_int(st, 4, 1 + i % 9);
        sqlite3_bind_text(st, 5, image.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        // A stepped statement must be reset before new values can be bound to it for the next
        // record.
        sqlite3_reset(st);
    }
    // The statement goes before the connection, as sqlite3_close refuses to close one that still
    // has statements.
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The medians of 9 rounds of `iterations` runs, in microseconds per run, for the engine and
// the bare API, after one untimed round of each; their rounds alternate (the same inputs
// on both sides) so that a busy machine slows both alike.
std::pair<double, double> Measure(int iterations, const std::function<void(int)>& engine,
                                  const std::function<void(int)>& bare) {
    // Index 0 holds the engine's rounds, index 1 the bare ones. Round -1 warms up with the inputs
    // of round 0 and is not recorded; with 500 iterations, round 2 passes 1000 to 1499.
    std::vector<double> times[2];
    for (int r = -1; r < 9; ++r) {
        for (int k = 0; k < 2; ++k) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < iterations; ++i)
                (k == 0 ? engine : bare)(std::max(0, r) * iterations + i);
            // Nanoseconds of the whole round to microseconds per run: 3,000,000 ns over 200 runs
            // gives 15.
            if (r >= 0) times[k].push_back(double(t.nsecsElapsed()) / 1000.0 / iterations);
        }
    }
    return {bench::Middle(times[0]), bench::Middle(times[1])};
}

// A copy of what the five boxes show, needed because both sides write into the same boxes.
QStringList Texts(const QLineEdit* boxes) {
    QStringList texts;
    for (int c = 0; c < 5; ++c)
        texts << boxes[c].text();
    return texts;
}

// The bare form of a binder refresh: the first row of a kept statement (prepared once,
// as the engine keeps its statements) into the five boxes, as text.
struct BareFirstRow {
    sqlite3_stmt* st = nullptr;
    BareFirstRow(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~BareFirstRow() { sqlite3_finalize(st); }
    // Expects rowid as column 0 and the five fields after it, hence c + 1. A null param is for a
    // statement without a placeholder. When no row is found the boxes keep their old text.
    void operator()(const QByteArray* param, QLineEdit* boxes) {
        sqlite3_reset(st);
        // Bound without a copy, so the caller's bytes must live through the call; a later call
        // binds anew before it steps.
        if (param) sqlite3_bind_text(st, 1, param->constData(), int(param->size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                boxes[c].setText(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, c + 1)),
                    sqlite3_column_bytes(st, c + 1)));
        // Ends the read here, so that the kept statement holds no lock on the file between calls.
        sqlite3_reset(st);
    }
};
} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform on construction; a platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath("BENCH.MDB");
    const QByteArray file = QFile::encodeName(path);
    QTextStream out(stdout);
    out << "Filling " << records << " records...\n";
    out.flush();
    Fill(path, records);

    // Both times are in microseconds per run.
    struct Row {
        std::string what;
        double engine, bare;
    };
    std::vector<Row> rows;

    // Open and list tables.
    {
        const auto [engine, bare] = Measure(
            200,
            [&](int) {
                // Opened inside the timed run, as on the bare side, since opening is part of what
                // is measured.
                auto db = DefaultWorkspace()->OpenDatabase(path);
                if (db->TableNames().isEmpty()) abort();
            },
            [&](int) {
                sqlite3* db = nullptr;
                sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                                   &st, nullptr);
                QStringList names;
                while (sqlite3_step(st) == SQLITE_ROW)
                    names << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                sqlite3_finalize(st);
                sqlite3_close(db);
                if (names.isEmpty()) abort();
            });
        rows.push_back({"open and list tables", engine, bare});
    }

    QLineEdit boxes[5];
    // Declared after the boxes it binds, so it is destroyed before them.
    Datacontrol data;
    data.SetDatabaseName(path);
    for (int c = 0; c < 5; ++c)
        data.Bind(&boxes[c], kFields[c]);
    // Kept open for the remaining sections, so their bare figures contain no opening of the file.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);

    // Refresh on the whole table.
    {
        data.SetRecordSource("Letters");
        data.Refresh();
        BareFirstRow first(raw, "SELECT rowid, * FROM Letters ORDER BY rowid LIMIT 1");
        const auto [engine, bare] = Measure(
            500, [&](int) { data.Refresh(); }, [&](int) { first(nullptr, boxes); });
        rows.push_back({"binder Refresh, whole table", engine, bare});
    }
    // Refresh on a lookup by Imagefile.
    {
        // The entry window's lookup: the NOCASE index narrows, the Unicode comparison decides;
        // bare SQLite does the index part alone, from a kept statement.
        BareFirstRow lookup(raw, "SELECT rowid, * FROM Letters WHERE Imagefile = ? COLLATE NOCASE "
                                 "ORDER BY rowid LIMIT 1");
        const auto [engine, bare] = Measure(
            500,
            [&](int i) {
                // The factor 7919 scatters the lookups over the table: with 100,000 records, runs
                // 0, 1, 2 and 13 ask for 0, 7919, 15838 and 2947. Both sides get the same i and so
                // the same key.
                const auto l = SqlText::EqualsLookup("Letters", "Imagefile",
                                                     ImagePath((i * 7919) % records));
                data.SetRecordSource(l.statement, l.params);
                data.Refresh();
            },
            [&](int i) {
                const QByteArray key = ImagePath((i * 7919) % records).toUtf8();
                lookup(&key, boxes);
            });
        // Both sides put the same record into the boxes.
        const int probe = (3 * 7919) % records;
        const auto l = SqlText::EqualsLookup("Letters", "Imagefile", ImagePath(probe));
        data.SetRecordSource(l.statement, l.params);
        data.Refresh();
        // Taken before the bare lookup overwrites the boxes.
        const QStringList ours = Texts(boxes);
        const QByteArray key = ImagePath(probe).toUtf8();
        lookup(&key, boxes);
        // Agreement alone would not show that the right record was found, so the last box,
        // Imagefile, is also compared with the path asked for.
        const bool same = ours == Texts(boxes) && ours.last() == ImagePath(probe);
        rows.push_back({std::string("binder Refresh, WHERE Imagefile = ?") +
                            (same ? "" : " (OUTPUT WRONG)"),
                        engine, bare});
    }
    // Walking 10,000 rows of a select, every value to text.
    {
        auto db = DefaultWorkspace()->OpenDatabase(path);
        qint64 sink = 0, walked[2] = {0, 0};
        const auto [engine, bare] = Measure(
            3,
            [&](int) {
                // Fill gives every record at least one page, so the condition holds for all of
                // them and only LIMIT ends the walk; a smaller archive yields fewer rows, which is
                // why the label prints the count.
                auto q = db->OpenQuery("SELECT * FROM Letters WHERE Pages >= ? LIMIT 10000", {1});
                const int n = q->FieldCount();
                // Restarted in each run, so the count left at the end is that of one walk and not
                // the sum of all.
                walked[0] = 0;
                for (; !q->Eof(); q->MoveNext(), ++walked[0])
                    for (int c = 0; c < n; ++c)
                        sink += q->Text(c).size();
            },
            [&](int) {
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(raw, "SELECT * FROM Letters WHERE Pages >= ? LIMIT 10000", -1,
                                   &st, nullptr);
                sqlite3_bind_int(st, 1, 1);
                walked[1] = 0;
                // The increment sits in the condition to count each row as it arrives; it is never
                // zero there, so it does not end the loop. Columns start at 0 here, as this select
                // has no rowid in front.
                while (sqlite3_step(st) == SQLITE_ROW && ++walked[1])
                    for (int c = 0; c < 5; ++c)
                        sink += QString::fromUtf8(
                                    reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                    sqlite3_column_bytes(st, c))
                                    .size();
                sqlite3_finalize(st);
            });
        rows.push_back({"walk " + QLocale(QLocale::English).toString(walked[0]).toStdString() +
                            " rows, values to text" +
                            (walked[0] == walked[1] ? "" : " (OUTPUT WRONG: rows differ)"),
                        engine, bare});
        // Reads sink, so that the text lengths summed on both sides are used; nothing visible is
        // printed.
        if (sink == 42) out << "";
    }
    // The kept statements were finalized when their blocks ended, so the connection has none left.
    sqlite3_close(raw);

    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg("operation", -40)
               .arg("engine us", 12)
               .arg("bare us", 12)
               .arg("ratio", 7);
    // A ratio above 1 means the engine took longer than bare SQLite: 30 us against 20 gives 1.50.
    for (const Row& r : rows)
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QString::fromStdString(r.what), -40)
                   .arg(r.engine, 12, 'f', 1)
                   .arg(r.bare, 12, 'f', 1)
                   .arg(r.engine / r.bare, 7, 'f', 2);
    out.flush();
    // BenchRow is given seconds, so 250 us is passed as 0.00025; the record count goes into the
    // name to tell runs of different sizes apart.
    for (const Row& r : rows)
        bench::BenchRow(r.what + " (" + QLocale(QLocale::English).toString(records).toStdString() +
                            " records)",
                        r.engine / 1e6, r.bare / 1e6);
    return 0;
}
