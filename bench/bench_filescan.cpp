// 8 programs filing 25 scans each at once (filomat-archive file) into one table and one
// folder, on a PostgreSQL server and on one SQLite archive file, in the same run. Each run
// is checked: 200 records, 200 distinct files, every record naming its own file, each file
// holding the scan. The row gives the server's time next to the file's (no goal: the
// figure that counts is that nothing collides).
//   bench_filescan [programs] [each]
#include "bench/benchutil.h"
#include "archive/dao.h"
#include "image/imagecodec.h"
#include "tests/archive/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

namespace {
// Files programs x each scans at once into archive; seconds taken. Aborts when a filing
// failed or the records and files do not pair up one to one.
double FileAtOnce(const QString& archive, const QString& work, int programs, int each) {
    const QString docs = QDir(work).filePath("docs");
    QDir().mkpath(docs);
    const QString scan = QDir(work).filePath("scan.tif");
    ImagePage page;
    page.image = QImage(1700, 2200, QImage::Format_Mono);
    page.image.fill(0);
    page.dpiX = page.dpiY = 200;
    Codecs::WritePage(scan, page, false, "tif");
    const QString tool = QCoreApplication::applicationDirPath() + "/filomat-archive";
    QElapsedTimer t;
    t.start();
    QList<QProcess*> running;
    for (int w = 0; w < programs; ++w) {
        auto* p = new QProcess;
        p->start("sh", {"-c",
                        "i=0; while [ $i -lt $1 ]; do i=$((i+1)); \"$0\" file \"$2\" --table "
                        "Letters --image \"$3\" --dir \"$4\" --name DOC00001 --format TIF "
                        "--set Sender=w$5-$i >/dev/null || exit 1; done",
                        tool, QString::number(each), archive, scan, docs, QString::number(w)});
        running << p;
    }
    for (QProcess* p : running) {
        p->waitForFinished(-1);
        if (p->exitCode() != 0) {
            QTextStream(stderr) << p->readAllStandardError();
            abort();
        }
        delete p;
    }
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const QStringList files = QDir(docs).entryList(QDir::Files | QDir::Hidden);
    auto q = DefaultWorkspace()->OpenDatabase(archive, false, true)->OpenQuery("SELECT Imagefile FROM Letters");
    QSet<QString> named;
    int records = 0;
    for (; !q->Eof(); q->MoveNext(), ++records)
        named.insert(QFileInfo(q->Value(0).toString()).fileName());
    const int total = programs * each;
    if (files.size() != total || records != total || named != QSet<QString>(files.begin(), files.end())) {
        QTextStream(stderr) << "bench_filescan: " << files.size() << " files, " << records
                            << " records, " << named.size() << " names\n";
        abort();
    }
    for (const QString& f : files)
        if (Codecs::Open(QDir(docs).filePath(f))->ReadPage(0).image.size() != page.image.size()) abort();
    return seconds;
}

void MakeArchive(const QString& path) {
    CreateArchive(path, "Letters", {{"Sender", "TEXT(40)"}, {"Imagefile", "TEXT(255)"}});
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int programs = argc > 1 ? atoi(argv[1]) : 8, each = argc > 2 ? atoi(argv[2]) : 25;
    PgServer* server = PgServer::Shared(true);
    if (!server) {
        QTextStream(stderr) << "bench_filescan: no PostgreSQL server (" << PgServer::Reason()
                            << "), no rows\n";
        return 0;
    }
    QTemporaryDir onFile, onServer;
    const QString file = onFile.filePath("ARCHIVE.MDB");
    MakeArchive(file);
    const double fileSeconds = FileAtOnce(file, onFile.path(), programs, each);
    const QString uri = server->NewArchive();
    MakeArchive(uri);
    const double serverSeconds = FileAtOnce(uri, onServer.path(), programs, each);
    QTextStream(stdout) << programs * each << " records and files, each pair its own, on both\n";
    bench::BenchRow(QStringLiteral("%1 programs x %2 filings at once, server vs SQLite file")
                        .arg(programs)
                        .arg(each)
                        .toStdString(),
                    serverSeconds, fileSeconds);
    return 0;
}
