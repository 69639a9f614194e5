// Benchmark of bringing a Jet file over: JetImport::Import of the largest Jet fixture,
// against the baseline a user could script from the same tools, mdb-export of every
// table to CSV and the sqlite3 shell's .import of those files, in the same run.
//   bench_jetimport [runs] [file.mdb]
#include "benchutil.h"
#include "archive/jetimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {
QByteArray Run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    QTemporaryDir dir;
    const QString jet = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : Largest(QStringLiteral(FILOMAT_BENCH_MDB), dir.path());
    QTextStream out(stdout);
    if (jet.isEmpty()) {
        out << "no Jet fixture found\n";
        return 1;
    }
    const QString target = dir.filePath("NEW.MDB");
    qint64 rows = 0;
    for (const auto& t : JetImport::Import(jet, target).tables)
        rows += t.read;
    const QStringList tables =
        QString::fromUtf8(Run("mdb-tables", {"-1", jet})).split('\n', Qt::SkipEmptyParts);

    auto ours = [&] {
        QFile::remove(target);
        JetImport::Import(jet, target);
    };
    auto bare = [&] {
        const QString db = dir.filePath("BARE.db");
        QFile::remove(db);
        QByteArray script;
        for (int i = 0; i < tables.size(); ++i) {
            const QString csv = dir.filePath(QStringLiteral("t%1.csv").arg(i));
            QFile f(csv);
            f.open(QIODevice::WriteOnly);
            f.write(Run("mdb-export", {jet, tables[i]}));
            f.close();
            script += ".import --csv '" + csv.toUtf8() + "' 't" + QByteArray::number(i) + "'\n";
        }
        Run("sqlite3", {db}, script);
    };
    // Alternating rounds, so that a busy machine slows both alike.
    std::vector<double> tOurs, tBare;
    ours();
    bare();
    for (int i = 0; i < runs; ++i) {
        tOurs.push_back(bench::TimeMs(ours));
        tBare.push_back(bench::TimeMs(bare));
    }
    const double a = bench::Middle(tOurs), b = bench::Middle(tBare);
    out << "file " << jet << ": " << QFileInfo(jet).size() << " bytes, " << tables.size()
        << " tables, " << rows << " rows; median of " << runs << " runs\n";
    out << QStringLiteral("import        %1 ms  %2 rows/s\n").arg(a, 0, 'f', 2).arg(rows * 1000.0 / a, 0, 'f', 0);
    out << QStringLiteral("mdb-export + sqlite3 .import  %1 ms  %2 rows/s\n").arg(b, 0, 'f', 2).arg(rows * 1000.0 / b, 0, 'f', 0);
    out << QStringLiteral("ratio import / baseline: %1 (at most 2 asked)\n").arg(a / b, 0, 'f', 2);
    out.flush();
    bench::BenchRowMs("Jet import of the largest fixture vs mdb-export + sqlite3 .import", a, b,
                      2.0);
    return 0;
}
