// Benchmark of bringing a Jet file over, as whole commands on both sides: the tool's
// `filomat-archive import` of the largest Jet fixture, against the pipeline a user could
// script from the same libraries, mdb-schema and mdb-export of every table piped into the
// sqlite3 shell in one transaction. Both results' row counts are compared.
//   bench_jetimport [runs] [file.mdb]
#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {
QByteArray Run(const QString& program, const QStringList& args, int* status = nullptr) {
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// The single-quoted form of a word for sh.
QString Quoted(QString s) {
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

// Rows per table of an SQLite file, through the sqlite3 shell.
QStringList Counts(const QString& db, const QStringList& tables) {
    QStringList out;
    for (const QString& t : tables) {
        QString name = t;
        name.replace(QLatin1Char('"'), QLatin1String("\"\""));
        out << t + QLatin1Char('=') +
                   QString::fromUtf8(Run("sqlite3", {db, "SELECT COUNT(*) FROM \"" + name + "\""}))
                       .trimmed();
    }
    return out;
}
// The largest Jet file of the fixtures (a compressed one unpacked into dir).
QString Largest(const QString& folder, const QString& dir) {
    QString best;
    qint64 bestSize = -1;
    for (const QFileInfo& f : QDir(folder).entryInfoList({"*.mdb", "*.mdb.xz"}, QDir::Files)) {
        QString path = f.absoluteFilePath();
        if (path.endsWith(".xz")) {
            const QString out = QDir(dir).filePath(f.completeBaseName());
            QFile o(out);
            o.open(QIODevice::WriteOnly);
            o.write(Run("xz", {"-dc", path}));
            path = out;
        }
        if (QFileInfo(path).size() > bestSize) {
            bestSize = QFileInfo(path).size();
            best = path;
        }
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir dir;
    const QString jet = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : Largest(QStringLiteral(FILOMAT_BENCH_MDB), dir.path());
    QTextStream out(stdout);
    if (jet.isEmpty()) {
        out << "no Jet fixture found\n";
        return 1;
    }
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/filomat-archive");
    const QString target = dir.filePath("NEW.MDB"), bareDb = dir.filePath("BARE.db");
    const QStringList tables =
        QString::fromUtf8(Run("mdb-tables", {"-1", jet})).split('\n', Qt::SkipEmptyParts);
    QString script = QStringLiteral("{ mdb-schema %1 sqlite; echo 'BEGIN;'; ").arg(Quoted(jet));
    for (const QString& t : tables)
        script += QStringLiteral("mdb-export -I sqlite %1 %2; ").arg(Quoted(jet), Quoted(t));
    script += QStringLiteral("echo 'COMMIT;'; } | sqlite3 %1").arg(Quoted(bareDb));

    int status = 0;
    auto ours = [&] {
        QFile::remove(target);
        Run(tool, {"import", jet, target}, &status);
    };
    auto bare = [&] {
        QFile::remove(bareDb);
        Run("sh", {"-c", script});
    };
    const auto [a, b] = bench::PairedMs(runs, ours, bare);
    if (status != 0) {
        out << "filomat-archive import ended with status " << status << "\n";
        return 1;
    }
    const QStringList oursRows = Counts(target, tables), bareRows = Counts(bareDb, tables);
    if (oursRows != bareRows) {
        out << "row counts differ: ours " << oursRows.join(' ') << ", bare " << bareRows.join(' ')
            << "\n";
        return 1;
    }
    qint64 rows = 0;
    for (const QString& c : oursRows)
        rows += c.section('=', -1).toLongLong();
    out << "file " << jet << ": " << QFileInfo(jet).size() << " bytes, " << tables.size()
        << " tables, " << rows << " rows (" << oursRows.join(' ') << "); median of " << runs
        << " runs\n";
    out << QStringLiteral("filomat-archive import           %1 ms\n").arg(a, 0, 'f', 2);
    out << QStringLiteral("mdb-export | sqlite3 (1 transaction)  %1 ms\n").arg(b, 0, 'f', 2);
    out << QStringLiteral("ratio: %1 (at most 1.2 asked)\n").arg(a / b, 0, 'f', 2);
    out.flush();
    bench::BenchRowMs("Jet import of the largest fixture vs mdb-export | sqlite3", a, b, 1.2);
    return 0;
}
