#pragma once
// A private PostgreSQL server for the tests: initdb into a temporary folder, Unix socket
// only (listen_addresses=''), started on first use by one test process and stopped when
// the process ends. As root the server runs as the unprivileged user "nobody". Tests ask
// for a fresh database each (NewArchive) and skip with one line when PostgreSQL is not
// installed, except under CI (FILOMAT_REQUIRE_FIXTURES=1), where they fail.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <libpq-fe.h>
#include <memory>
#include <unistd.h>

class PgServer {
public:
    // The one server of this process, started on the first call; nullptr when PostgreSQL
    // is not installed or did not start (Reason() tells). Tests run it without flushing to
    // the disk; durable (for the benchmarks) keeps the server's default fsync and commits.
    static PgServer* Shared(bool durable = false) {
        static std::unique_ptr<PgServer> server = [durable] {
            auto s = std::unique_ptr<PgServer>(new PgServer);
            s->durable_ = durable;
            if (s->Start()) return s;
            Reason() = s->why_;
            return std::unique_ptr<PgServer>();
        }();
        return server.get();
    }
    static QString& Reason() {
        static QString reason;
        return reason;
    }
    ~PgServer() {
        if (running_) Run({ctl_, "-D", data_, "-m", "immediate", "-w", "stop"});
    }

    // The socket folder: a URI names the server by it (?host=).
    QString SocketDir() const { return dir_.path(); }
    // A new empty database on the server and its connection URI.
    QString NewArchive() {
        const QString name = QStringLiteral("archive%1").arg(++created_);
        Admin(QStringLiteral("CREATE DATABASE %1").arg(name));
        return Uri(name);
    }
    QString Uri(const QString& database) const {
        return QStringLiteral("postgresql://filomat@/%1?host=%2").arg(database, SocketDir());
    }
    // Runs one statement on the maintenance database; false when it failed.
    bool Admin(const QString& sql) const {
        return !Raw(Uri(QStringLiteral("postgres")), sql).isNull();
    }
    // Runs one statement as psql would, past the engine: the rows' values joined by '|',
    // one row a line; a null QString when it failed.
    static QString Raw(const QString& uri, const QString& sql) {
        PGconn* c = PQconnectdb(uri.toUtf8().constData());
        QString out;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, sql.toUtf8().constData());
            if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) {
                out = QStringLiteral("");
                for (int i = 0; i < PQntuples(r); ++i) {
                    QStringList row;
                    for (int j = 0; j < PQnfields(r); ++j)
                        row << QString::fromUtf8(PQgetvalue(r, i, j));
                    out += row.join('|') + '\n';
                }
            }
            PQclear(r);
        }
        PQfinish(c);
        return out;
    }

private:
    PgServer() = default;
    static QString BinDir() {
        QDir lib(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions)
            if (QFileInfo(lib.filePath(v + "/bin/initdb")).isExecutable())
                return lib.filePath(v + "/bin");
        return {};
    }
    // Runs a server program, as "nobody" when this process is root.
    bool Run(QStringList args) const {
        if (::geteuid() == 0) args = QStringList{"-u", "nobody", "--"} + args;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(::geteuid() == 0 ? QStringLiteral("runuser") : args.takeFirst(), args);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                        p.exitCode() == 0;
        if (!ok) why_ = QString::fromLocal8Bit(p.readAll()).trimmed().section('\n', -1);
        return ok;
    }
    bool Start() {
        const QString bin = BinDir();
        if (bin.isEmpty()) {
            why_ = QStringLiteral("PostgreSQL server not installed (/usr/lib/postgresql/*/bin)");
            return false;
        }
        ctl_ = bin + "/pg_ctl";
        data_ = dir_.filePath("data");
        if (::geteuid() == 0 && ::chown(QFile::encodeName(dir_.path()).constData(), 65534,
                                        65534) != 0) {
            why_ = QStringLiteral("cannot hand the server folder to nobody");
            return false;
        }
        if (!Run({bin + "/initdb", "-D", data_, "-U", "filomat", "-A", "trust", "-E", "UTF8",
                  "--locale=C", "--no-sync"}))
            return false;
        QString options = QStringLiteral("-c listen_addresses='' -c unix_socket_directories='%1' "
                                         "-c max_connections=40")
                              .arg(dir_.path());
        if (!durable_)
            options += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
        options_ = options;
        running_ = Run({ctl_, "-D", data_, "-l", dir_.filePath("log"), "-o", options, "-w",
                        "start"});
        if (running_) StopWhenGone();
        return running_;
    }

public:
    // Stops the server (every connection cut) and starts it again; false when it failed.
    bool Restart() {
        return Run({ctl_, "-D", data_, "-l", dir_.filePath("log"), "-o", options_, "-m", "fast",
                    "-w", "restart"});
    }

private:
    // A test process that crashes runs no destructor: a watcher outside it stops the
    // server and removes its folder once the process is gone.
    void StopWhenGone() const {
        const QString stop = ::geteuid() == 0 ? QStringLiteral("runuser -u nobody -- ") : QString();
        QProcess::startDetached(
            QStringLiteral("sh"),
            {QStringLiteral("-c"),
             QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                            "%2\"$0\" -D \"$1\" -m immediate stop >/dev/null 2>&1; rm -rf \"$2\"")
                 .arg(QCoreApplication::applicationPid())
                 .arg(stop),
             ctl_, data_, dir_.path()});
    }
    QTemporaryDir dir_{QDir::tempPath() + "/fpg-XXXXXX"};
    QString ctl_, data_, options_;
    mutable QString why_;
    bool running_ = false;
    bool durable_ = false;
    int created_ = 0;
};

// The server of this test process, or a skip (a failure under CI) naming why there is none.
#define FILOMAT_PGSERVER(var)                                                                    \
    PgServer* var = PgServer::Shared();                                                         \
    if (!var) {                                                                                 \
        if (qEnvironmentVariableIntValue("FILOMAT_REQUIRE_FIXTURES"))                           \
            QFAIL(qPrintable("no PostgreSQL server: " + PgServer::Reason()));                   \
        QSKIP(qPrintable("no PostgreSQL server: " + PgServer::Reason()));                       \
    }
