// The engine on a PostgreSQL server over its local socket, next to the same work on an
// SQLite archive file (record lookups and saves) and next to bare libpq on the same server
// (a 10,000-row query), in the same run. A private server is started in a temporary folder
// (with its default durability); without PostgreSQL the benchmark says so and prints no rows.
//   bench_pgengine [records]
#include "bench/benchutil.h"
#include "archive/dao.h"
#include "archive/sqltext.h"
#include "tests/archive/pgserver.h"
#include "tools/archivecopy.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <libpq-fe.h>

namespace {
QString ImagePath(int i) {
    return QStringLiteral("/archive/letters/DOC%1.TIF").arg(i, 6, 10, QLatin1Char('0'));
}

void Fill(const QString& path, int records) {
    CreateArchive(path, "Letters",
                  {{"Sender", "TEXT(40)"}, {"Received", "DATETIME"}, {"Amount", "CURRENCY"},
                   {"Pages", "SHORT"}, {"Imagefile", "TEXT(255)"}});
    auto db = DefaultWorkspace()->OpenDatabase(path);
    db->InTransaction([&] {
        for (int i = 0; i < records; ++i)
            db->Execute("INSERT INTO Letters VALUES (?, ?, ?, ?, ?)",
                        {QStringLiteral("Sender %1").arg(i % 997), QDate(1990, 1, 1).addDays(i % 5000),
                         (i % 100000) / 100.0, 1 + i % 9, ImagePath(i)});
    });
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? atoi(argv[1]) : 10000;
    QTextStream out(stdout);
    PgServer* server = PgServer::Shared(true);
    if (!server) {
        QTextStream(stderr) << "bench_pgengine: no PostgreSQL server (" << PgServer::Reason()
                            << "), no rows\n";
        return 0;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("BENCH.MDB");
    Fill(file, records);
    const QString uri = server->NewArchive();
    ArchiveCopy::Copy(file, uri); // counted on both sides
    auto onFile = DefaultWorkspace()->OpenDatabase(file);
    auto onServer = DefaultWorkspace()->OpenDatabase(uri);
    qint64 sink = 0;

    // The entry window's record lookup by image path, every field of the record read.
    constexpr int lookups = 200;
    auto lookup = [&](Database& db) {
        return [&db, &sink, records] {
            for (int i = 0; i < lookups; ++i) {
                const auto l = SqlText::EqualsLookup("Letters", "Imagefile",
                                                     ImagePath((i * 7919) % records).toLower());
                auto q = db.OpenQuery(l.statement, l.params);
                if (q->Eof()) abort();
                for (int c = 0; c < q->FieldCount(); ++c)
                    sink += q->Text(c).size();
            }
        };
    };
    const auto [lookupPg, lookupFile] = bench::PairedMs(7, lookup(*onServer), lookup(*onFile));
    bench::BenchRowMs("record lookup by Imagefile x200, server socket vs SQLite file", lookupPg,
                      lookupFile, 2);

    // A record's save: one field changed, its own transaction, committed to the disk.
    constexpr int saves = 50;
    int round = 0;
    auto save = [&](Database& db) {
        return [&db, &round, records] {
            for (int i = 0; i < saves; ++i) {
                ++round;
                db.InTransaction([&] {
                    db.Execute("UPDATE Letters SET Pages = ? WHERE rowid = ?",
                               {1 + round % 9, 1 + (round * 31) % records});
                });
            }
        };
    };
    const auto [savePg, saveFile] = bench::PairedMs(5, save(*onServer), save(*onFile));
    bench::BenchRowMs("record save x50 (own transaction), server socket vs SQLite file", savePg,
                      saveFile, 2);
    const qint64 changed =
        onServer->OpenQuery("SELECT count(*) FROM Letters WHERE Pages >= 1")->Value(0).toLongLong();
    if (changed != records) abort();

    // 10,000 rows of a query, every value as text: the engine and bare libpq.
    PGconn* bare = PQconnectdb(uri.toUtf8().constData());
    auto engineQuery = [&] {
        auto q = onServer->OpenQuery("SELECT * FROM Letters WHERE Pages >= ? ORDER BY rowid LIMIT 10000", {1});
        for (; !q->Eof(); q->MoveNext())
            for (int c = 0; c < q->FieldCount(); ++c)
                sink += q->Text(c).size();
    };
    auto bareQuery = [&] {
        const char* one = "1";
        PGresult* r = PQexecParams(bare,
                                   "SELECT \"Sender\", \"Received\", \"Amount\", \"Pages\", "
                                   "\"Imagefile\" FROM \"Letters\" WHERE \"Pages\" >= $1 "
                                   "ORDER BY rowid LIMIT 10000",
                                   1, nullptr, &one, nullptr, nullptr, 0);
        for (int i = 0; i < PQntuples(r); ++i)
            for (int c = 0; c < PQnfields(r); ++c)
                sink += QString::fromUtf8(PQgetvalue(r, i, c), PQgetlength(r, i, c)).size();
        PQclear(r);
    };
    const auto [queryEngine, queryBare] = bench::PairedMs(7, engineQuery, bareQuery);
    PQfinish(bare);
    bench::BenchRowMs("10,000-row query, values to text: engine vs bare libpq", queryEngine,
                      queryBare, 1.5);
    out << "sink " << sink << "\n";
    return 0;
}
