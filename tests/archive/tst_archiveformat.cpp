// The archive as a plain SQLite file: the standard sqlite3 shell reads and changes what the
// program wrote, old archives are converted in place, and a journal left by a crash is
// recovered rather than taken for damage.
#include "tests/archive/archivefixture.h"
#include "widgets/datacontrol.h"
#include "system/error.h"
#include "system/profile.h"
#include "archive/sqltext.h"
#include "archive/textcompare.h"
#include "tests/testmain.h"
#include "tools/demoarchive.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>
#include <sqlite3.h>

namespace {
// A bare connection: no collation or function of ours.
struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const QString& path, int flags = SQLITE_OPEN_READWRITE) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    }
    ~Bare() { sqlite3_close_v2(db); }
    // The first column of each row, as text; "error: ..." when the statement fails.
    QStringList Column(const QString& sql) {
        sqlite3_stmt* st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QString("error: ") + sqlite3_errmsg(db)};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (rc != SQLITE_DONE) out << QString("error: ") + sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return out;
    }
    bool Run(const QString& sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

// The senders of the records whose Imagefile equals image without regard to case, as the
// entry window looks them up.
QStringList Lookup(const QString& path, const QString& image, const QString& table = "Letters") {
    Datacontrol data;
    QLineEdit sender;
    data.SetDatabaseName(path);
    data.Bind(&sender, "Sender");
    const auto l = SqlText::EqualsLookup(table, "Imagefile", image);
    data.SetRecordSource(l.statement, l.params);
    data.Refresh();
    QStringList out;
    for (; !data.Recordset().Eof(); data.Recordset().MoveNext())
        out << sender.text();
    return out;
}

QString SqliteShell() {
    return QStandardPaths::findExecutable("sqlite3");
}
} // namespace

class TestArchiveFormat : public QObject {
    Q_OBJECT
private slots:
    // An archive the program created and wrote to is read, searched, changed and checked by
    // the standard sqlite3 shell; the program then finds the records the shell wrote.
    void standardShell() {
        const QString shell = SqliteShell();
        if (shell.isEmpty()) {
            if (!qEnvironmentVariableIsEmpty("CI")) QFAIL("the sqlite3 shell is not installed");
            QSKIP("the sqlite3 shell is not installed (Debian package sqlite3)");
        }
        ArchiveFixture a;
        {
            Datacontrol data;
            QLineEdit sender, image;
            data.SetDatabaseName(a.path);
            data.Bind(&sender, "Sender");
            data.Bind(&image, "Imagefile");
            data.SetRecordSource("Letters");
            data.Refresh();
            for (const auto& [s, i] : {std::pair{"Müller", "/scans/Ärger.tif"},
                                       std::pair{"Smith", "/scans/smith.tif"},
                                       std::pair{"Baker", "/scans/baker.tif"}}) {
                data.Recordset().AddNew();
                sender.setText(s);
                image.setText(i);
                data.Recordset().Update();
            }
        }
        auto run = [&](const QString& sql) {
            QProcess p;
            p.start(shell, {"-batch", "-bail", a.path, sql});
            p.waitForFinished(30000);
            const QString err = QString::fromUtf8(p.readAllStandardError());
            if (p.exitCode() != 0 || !err.isEmpty()) return QString("error: ") + err;
            return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(run("SELECT count(*) FROM Letters"), QString("3"));
        QCOMPARE(run("SELECT Sender FROM Letters WHERE Imagefile = '/scans/smith.tif'"),
                 QString("Smith"));
        QCOMPARE(run("SELECT Sender FROM Letters WHERE Sender LIKE 'm%'"), QString("Müller"));
        QCOMPARE(run("INSERT INTO Letters (Sender, Imagefile) VALUES ('Tool', '/scans/TOOL.TIF')"),
                 QString());
        QCOMPARE(run("UPDATE Letters SET Sender = 'Smith & Co' WHERE Sender = 'Smith'"), QString());
        QCOMPARE(run("DELETE FROM Letters WHERE Sender = 'Baker'"), QString());
        QCOMPARE(run("PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(run("SELECT count(*) FROM Letters"), QString("3"));

        QCOMPARE(Lookup(a.path, "/SCANS/tool.tif"), QStringList({"Tool"}));
        QCOMPARE(Lookup(a.path, "/scans/SMITH.tif"), QStringList({"Smith & Co"}));
        QCOMPARE(Lookup(a.path, "/scans/ärger.TIF"), QStringList({"Müller"}));
        QCOMPARE(Lookup(a.path, "/scans/baker.tif"), QStringList());

        // The demo archive a newcomer starts with, in a folder deeper than any buffer, is
        // counted by the shell and named whole, with no warning, in the settings file.
        QTemporaryDir demo;
        const QString deep = demo.filePath(QString(80, 'd') + "/" + QString(40, 'e'));
        QVERIFY(QDir().mkpath(deep));
        const QStringList report = Demo::Make(deep, "filomat.ini");
        QVERIFY(!report.join('\n').contains("warning"));
        QProcess p;
        p.start(shell, {"-batch", deep + "/DEMO.MDB", "SELECT count(*) FROM Letters"});
        p.waitForFinished(30000);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString("10"));
        QCOMPARE(Profile::ReadWhole("Database", "Database", "", deep + "/filomat.ini"),
                 deep + "/DEMO.MDB");
    }

    // The schema names only what every SQLite build has; the Imagefile lookup runs on the
    // index, and compares every letter without regard to case.
    void plainSchema() {
        ArchiveFixture a;
        a.AddLetters({{"Øster", QDate(1997, 1, 2), 1.0, 1, "/a/ÖL.tif"},
                      {"Kelvin", QDate(1997, 1, 3), 1.0, 1, "/a/\u212A.tif"},
                      {"k", QDate(1997, 1, 4), 1.0, 1, "/a/k.tif"}});
        Bare bare(a.path);
        QCOMPARE(bare.Column("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%UNICASE%'"),
                 QStringList({"0"}));
        QCOMPARE(bare.Column("SELECT coll FROM pragma_index_xinfo('Letters_Imagefile') "
                             "WHERE key = 1"),
                 QStringList({"NOCASE"}));
        QCOMPARE(bare.Column("PRAGMA integrity_check"), QStringList({"ok"}));
        // The lookup names the program's collation, so it runs where that is registered.
        TextCompare::Register(bare.db);
        const auto l = SqlText::EqualsLookup("Letters", "Imagefile", "/a/öl.TIF");
        sqlite3_stmt* st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(bare.db, ("EXPLAIN QUERY PLAN " + l.statement).toUtf8(), -1,
                                    &st, nullptr),
                 SQLITE_OK);
        QStringList plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        QVERIFY2(plan.join(' ').contains("USING INDEX Letters_Imagefile"), qPrintable(plan.join(' ')));
        QCOMPARE(Lookup(a.path, "/A/öl.TIF"), QStringList({"Øster"}));
        QCOMPARE(Lookup(a.path, "/a/K.TIF"), QStringList({"k"}));
        QCOMPARE(Lookup(a.path, "/a/\u212A.TIF"), QStringList({"Kelvin"}));
    }

    void namedComparison_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("named");
        const QString U = " COLLATE UNICASE";
        QTest::newRow("query window")
            << "SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [Received]  "
               "BETWEEN '1997-01-01' AND '1997-03-31' AND [Sender]  LIKE '%Bank%' ESCAPE '\\'"
            << "SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [Received]" + U +
                   "  BETWEEN '1997-01-01' AND '1997-03-31' AND [Sender]" + U +
                   "  LIKE '%Bank%' ESCAPE '\\'";
        QTest::newRow("in list and order")
            << "SELECT Sender AS s FROM Letters WHERE Sender IN ('a','b') ORDER BY Sender DESC"
            << "SELECT Sender AS s FROM Letters WHERE Sender" + U +
                   " IN ('a','b') ORDER BY Sender" + U + " DESC";
        QTest::newRow("functions, qualified names, casts")
            << "SELECT * FROM T WHERE lower(T.a) = CAST(b AS TEXT) AND \"c d\" IS NOT NULL"
            << "SELECT * FROM T WHERE lower(T.a" + U + ") = CAST(b" + U + " AS TEXT) AND \"c d\"" +
                   U + " IS NOT NULL";
        QTest::newRow("own collation kept")
            << "SELECT * FROM T WHERE a COLLATE NOCASE >= ?2 AND a = ?1"
            << "SELECT * FROM T WHERE a COLLATE NOCASE >= ?2 AND a" + U + " = ?1";
        QTest::newRow("subquery")
            << "SELECT * FROM T WHERE a IN (SELECT b FROM U WHERE c = 1) AND d = 2"
            << "SELECT * FROM T WHERE a" + U + " IN (SELECT b FROM U WHERE c" + U + " = 1) AND d" +
                   U + " = 2";
        QTest::newRow("texts and comments untouched")
            << "SELECT * FROM T WHERE a = 'WHERE b' -- c = d\n AND e = 1"
            << "SELECT * FROM T WHERE a" + U + " = 'WHERE b' -- c = d\n AND e" + U + " = 1";
    }
    // The program's case-blind comparison is named on the fields it compares, and only there:
    // the select list, table names, texts and comments stay as written.
    void namedComparison() {
        QFETCH(QString, statement);
        QFETCH(QString, named);
        QCOMPARE(SqlText::WithTextCompare(statement), named);
    }

    void oldArchiveConverted_data() {
        QTest::addColumn<QString>("extra"); // more schema of the old archive
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("backupTaken"); // a file FILE.bak is there before
        QTest::newRow("letters") << "" << false << false;
        QTest::newRow("read-only open leaves it") << "" << true << false;
        QTest::newRow("backup name taken") << "" << false << true;
        QTest::newRow("more tables, index and trigger")
            << "CREATE TABLE \"Notes ]\" (\"rowid\" TEXT COLLATE UNICASE, \"Imagefile\" "
               "TEXT(255) COLLATE UNICASE);"
               "CREATE INDEX \"Notes ]_Imagefile\" ON \"Notes ]\" (\"Imagefile\");"
               "CREATE INDEX ByPages ON Letters (Pages, Sender);"
               "CREATE TABLE Log (What TEXT);"
               "CREATE TRIGGER Logged AFTER INSERT ON Letters BEGIN INSERT INTO Log VALUES "
               "(new.Sender); END;"
               "CREATE VIEW Senders AS SELECT Sender FROM Letters;"
               "INSERT INTO \"Notes ]\" VALUES ('n1', '/n/ä.tif');"
            << false << false;
    }
    // An archive made with the old declaration (the program's own collation in its schema)
    // opens; its first open for writing converts it in one transaction, after a backup copy
    // beside it, keeping its records, record numbers, indexes, triggers and views.
    void oldArchiveConverted() {
        QFETCH(QString, extra);
        QFETCH(bool, readOnly);
        QFETCH(bool, backupTaken);
        QTemporaryDir dir;
        const QString path = dir.filePath("OLD.MDB");
        {
            Bare old(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            TextCompare::Register(old.db);
            QVERIFY(old.Run(
                "CREATE TABLE \"Letters\" (\"Sender\" TEXT(40) COLLATE UNICASE, \"Received\" "
                "DATETIME, \"Pages\" SHORT, \"Imagefile\" TEXT(255) COLLATE UNICASE);"
                "CREATE INDEX \"Letters_Imagefile\" ON \"Letters\" (\"Imagefile\");"
                "INSERT INTO Letters (rowid, Sender, Received, Pages, Imagefile) VALUES "
                "(3, 'Müller', '1997-02-14', 2, '/s/ÄRGER.TIF'), (10, 'smith', NULL, 1, "
                "'/s/b.tif'), (11, 'Øster', NULL, 4, '/s/c.tif');"));
            if (!extra.isEmpty()) QVERIFY(old.Run(extra));
        }
        if (backupTaken) {
            QFile f(path + ".bak");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("someone else's file");
        }
        const QByteArray before = ArchiveFixture::Contents(path);
        {
            Bare bare(path);
            QVERIFY(bare.Column("SELECT count(*) FROM Letters WHERE Sender = 'x'")
                        .first()
                        .contains("no such collation sequence: UNICASE"));
        }

        auto db = DefaultWorkspace()->OpenDatabase(path, false, readOnly);
        auto q = db->OpenQuery("SELECT Sender FROM Letters WHERE Imagefile = ?", {"/S/ärger.tif"});
        QCOMPARE(q->Value(0).toString(), QString("Müller"));
        q.reset();
        db.reset();
        if (readOnly) {
            QCOMPARE(ArchiveFixture::Contents(path), before);
            QVERIFY(!QFileInfo::exists(path + ".bak"));
            return;
        }
        const QString backup = path + (backupTaken ? ".1.bak" : ".bak");
        if (backupTaken) QCOMPARE(ArchiveFixture::Contents(path + ".bak"), QByteArray("someone else's file"));
        {
            Bare copy(backup, SQLITE_OPEN_READONLY);
            TextCompare::Register(copy.db);
            QCOMPARE(copy.Column("SELECT Sender FROM Letters ORDER BY rowid"),
                     QStringList({"Müller", "smith", "Øster"}));
            QVERIFY(copy.Column("SELECT sql FROM sqlite_master WHERE name = 'Letters'")
                        .first()
                        .contains("UNICASE"));
        }
        Bare bare(path);
        QCOMPARE(bare.Column("PRAGMA integrity_check"), QStringList({"ok"}));
        QCOMPARE(bare.Column("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%UNICASE%'"),
                 QStringList({"0"}));
        QCOMPARE(bare.Column("SELECT rowid || ' ' || Sender || ' ' || ifnull(Received, '-') || ' '"
                             " || Pages FROM Letters ORDER BY rowid"),
                 QStringList({"3 Müller 1997-02-14 2", "10 smith - 1", "11 Øster - 4"}));
        QCOMPARE(bare.Column("SELECT coll FROM pragma_index_xinfo('Letters_Imagefile') "
                             "WHERE key = 1"),
                 QStringList({"NOCASE"}));
        QCOMPARE(bare.Column("SELECT count(*) FROM Letters WHERE Sender = 'smith'"),
                 QStringList({"1"}));
        QCOMPARE(Lookup(path, "/s/ärger.tif"), QStringList({"Müller"}));
        if (!extra.isEmpty()) {
            QCOMPARE(bare.Column("SELECT name FROM sqlite_master WHERE type IN ('index', "
                                 "'trigger', 'view') ORDER BY name"),
                     QStringList({"ByPages", "Letters_Imagefile", "Logged", "Notes ]_Imagefile",
                                  "Senders"}));
            QVERIFY(bare.Run("INSERT INTO Letters (Sender) VALUES ('New')"));
            QCOMPARE(bare.Column("SELECT What FROM Log"), QStringList({"New"}));
            QCOMPARE(bare.Column("SELECT count(*) FROM Senders"), QStringList({"4"}));
            QCOMPARE(bare.Column("SELECT _rowid_ || Imagefile FROM \"Notes ]\""),
                     QStringList({"1/n/ä.tif"}));
        }
    }

    void journalLeftByCrash_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("journal, file written whole") << "whole";
        QTest::newRow("journal, file cut short") << "short";
        QTest::newRow("write-ahead log") << "wal";
    }
    // A save killed before its journal was deleted (or with its rows still in the log):
    // the archive opens with every committed record; the unfinished save is rolled back.
    void journalLeftByCrash() {
        QFETCH(QString, kind);
        ArchiveFixture a;
        QList<QVariantList> committed;
        for (int i = 0; i < 40; ++i)
            committed.append({QString("Committed %1").arg(i), QDate(1997, 1, 2), 1.0, 1,
                              QString("/s/%1.tif").arg(i)});
        a.AddLetters(committed);
        const QString crash = a.dir.filePath("CRASH.MDB");
        {
            Bare live(a.path);
            if (kind == "wal") {
                QVERIFY(live.Run("PRAGMA journal_mode = WAL"));
                QVERIFY(live.Run("INSERT INTO Letters (Sender, Imagefile) VALUES ('In log', "
                                 "'/s/log.tif')"));
                // The process dies with the log not yet copied into the file.
                QVERIFY(QFile::copy(a.path, crash));
                QVERIFY(QFile::copy(a.path + "-wal", crash + "-wal"));
            } else {
                QVERIFY(live.Run("PRAGMA cache_size = 1"));
                QVERIFY(live.Run("BEGIN"));
                for (int i = 0; i < 200; ++i)
                    QVERIFY(live.Run(QString("INSERT INTO Letters (Sender, Imagefile) VALUES "
                                             "('Unfinished', '/u/%1/%2.tif')")
                                         .arg(QString(200, 'x'))
                                         .arg(i)));
                // The process dies here: the file holds part of the save, its journal the
                // pages as they were.
                QVERIFY(QFile::copy(a.path, crash));
                QVERIFY(QFile::copy(a.path + "-journal", crash + "-journal"));
                QVERIFY(live.Run("ROLLBACK"));
            }
        }
        if (kind == "short") {
            // The save had written the grown page count into the file's header (its old
            // header is in the journal), but the file had not reached that size.
            QFile f(crash);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray head = f.read(100);
            const qint64 pageSize = (quint8(head[16]) << 8) | quint8(head[17]);
            QCOMPARE(qFromBigEndian<quint32>(head.constData() + 24),
                     qFromBigEndian<quint32>(head.constData() + 92));
            const quint32 pages = quint32(f.size() / pageSize + 1);
            qToBigEndian<quint32>(pages, head.data() + 28);
            QVERIFY(f.seek(0));
            QCOMPARE(f.write(head), qint64(100));
        }
        auto db = DefaultWorkspace()->OpenDatabase(crash);
        auto q = db->OpenQuery("SELECT count(*) FROM Letters WHERE Sender LIKE 'Committed*'");
        QCOMPARE(q->Value(0).toInt(), 40);
        q = db->OpenQuery("SELECT count(*) FROM Letters WHERE Sender = 'unfinished'");
        QCOMPARE(q->Value(0).toInt(), 0);
        q = db->OpenQuery("SELECT count(*) FROM Letters WHERE Sender = 'in log'");
        QCOMPARE(q->Value(0).toInt(), kind == "wal" ? 1 : 0);
        q = db->OpenQuery("PRAGMA integrity_check");
        QCOMPARE(q->Value(0).toString(), QString("ok"));
        q.reset();
        db.reset();
        QCOMPARE(Lookup(crash, "/S/39.TIF"), QStringList({"Committed 39"}));
    }
};
FILOMAT_TEST(TestArchiveFormat)
#include "tst_archiveformat.moc"
