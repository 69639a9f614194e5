#include "tests/archive/archivefixture.h"
#include "tests/archive/pgserver.h"
#include "archive/fieldtypes.h"
#include "archive/networkfs.h"
#include "archive/pgengine.h"
#include "archive/pgsql.h"
#include "archive/sqltext.h"
#include "archive/textcompare.h"
#include "archive/values.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QTest>

// The engine's behaviour that both back ends share, run once on an SQLite file and once on
// a private PostgreSQL server (skipped with one line when PostgreSQL is not installed).
#define ARCHIVE(var)                                                                          \
    QTemporaryDir var##Dir;                                                                    \
    const QString var##Path = NewPath(var##Dir, "TEST.MDB");                                   \
    if (var##Path.isEmpty()) return;                                                           \
    ArchiveFixture var("TEST.MDB", OnServer() ? var##Path : QString())

class TestEngines : public QObject {
    Q_OBJECT
    static bool OnServer() {
        QFETCH_GLOBAL(QString, backend);
        return backend == QLatin1String("postgresql");
    }
    // Where a new archive goes: a file in dir, or a new database on the server; "" when
    // there is no server (the test is then skipped or failed).
    static QString NewPath(QTemporaryDir& dir, const char* name) {
        if (!OnServer()) return dir.filePath(QString::fromLatin1(name));
        PgServer* server = PgServer::Shared();
        if (!server) {
            if (qEnvironmentVariableIntValue("FILOMAT_REQUIRE_FIXTURES"))
                QTest::qFail(qPrintable("no PostgreSQL server: " + PgServer::Reason()), __FILE__, __LINE__);
            else
                QTest::qSkip(qPrintable("no PostgreSQL server: " + PgServer::Reason()), __FILE__, __LINE__);
            return {};
        }
        return server->NewArchive();
    }

private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }

    // Stored values read back typed: dates as ISO text that sorts, yes/no as 0/-1 in a
    // file, the server's own types on a server.
    void storedForms() {
        QTemporaryDir dir;
        const QString path = NewPath(dir, "T.MDB");
        if (path.isEmpty()) return;
        CreateArchive(path, "T", {{"D", "DATETIME"}, {"B", "YESNO"}, {"C", "CURRENCY"}});
        auto db = DefaultWorkspace()->OpenDatabase(path);
        db->Execute("INSERT INTO T VALUES (?, ?, ?)",
                    {QDateTime(QDate(1997, 2, 14), QTime(8, 0), Qt::UTC), true,
                     Values::FromText("1.23456", FieldType::Currency)});
        db->Execute("INSERT INTO T VALUES (?, ?, ?)", {QDate(1996, 12, 1), false, 2.0});
        auto raw = db->OpenQuery("SELECT CAST(D AS TEXT), CAST(B AS TEXT), C FROM T ORDER BY D");
        const bool file = !OnServer();
        QCOMPARE(raw->Value(0).toString(), QString(file ? "1996-12-01" : "1996-12-01 00:00:00"));
        QCOMPARE(raw->Value(1).toString(), QString(file ? "0" : "false"));
        raw->MoveNext();
        QCOMPARE(raw->Value(0).toString(), QString("1997-02-14 08:00:00"));
        QCOMPARE(raw->Value(1).toString(), QString(file ? "-1" : "true"));
        QCOMPARE(raw->Value(2).toDouble(), 1.2346);
        auto typed = db->OpenQuery("SELECT D, B FROM T WHERE D >= #2/14/97#");
        QCOMPARE(typed->Value(0), QVariant(QDateTime(QDate(1997, 2, 14), QTime(8, 0), Qt::UTC)));
        QCOMPARE(typed->Value(1), QVariant(true));
    }

    void caseInsensitiveText() {
        ARCHIVE(a);
        a.AddLetters({{"Müller", QDate(1997, 1, 2), 1, 1, "/a/ÄRGER.TIF"},
                      {"Øster", QDate(1997, 1, 3), 2, 1, "/a/b.tif"},
                      {"smith", QDate(1997, 1, 4), 3, 1, "/a/c.tif"}});
        auto db = a.Open();
        auto count = [&](const QString& where, const QVariantList& p = {}) {
            auto q = db->OpenQuery("SELECT count(*) FROM Letters WHERE " + where, p);
            return q->Value(0).toInt();
        };
        QCOMPARE(count("Sender = 'MÜLLER'"), 1);
        QCOMPARE(count("Sender = ?", {"øSTER"}), 1);
        QCOMPARE(count("Imagefile = ?", {"/A/ärger.tif"}), 1);
        // The lookup the program runs for a record's image narrows on the Imagefile index.
        for (const QString& key : {"/A/ärger.tif", "/a/ÄRGER.TIF", "/A/B.TIF"}) {
            const auto l = SqlText::EqualsLookup("Letters", "Imagefile", key);
            QCOMPARE(db->OpenQuery(l.statement, l.params)->Bof(), false);
        }
        const auto none = SqlText::EqualsLookup("Letters", "Imagefile", "/a/ärger.ti");
        QVERIFY(db->OpenQuery(none.statement, none.params)->Eof());
        QCOMPARE(count("Sender LIKE 'mü*'"), 1);
        QCOMPARE(count("Sender LIKE '?STER'"), 1);
        QCOMPARE(count("Sender LIKE 'SMI*'"), 1);
        QCOMPARE(count("Sender LIKE '*'"), 3);
        auto order = db->OpenQuery("SELECT Sender FROM Letters ORDER BY Sender");
        QStringList sorted;
        for (; !order->Eof(); order->MoveNext())
            sorted << order->Value(0).toString();
        // A file sorts by folded code points; the server by ICU's root order, Ø beside O.
        QCOMPARE(sorted, OnServer() ? QStringList({"Müller", "Øster", "smith"})
                                    : QStringList({"Müller", "smith", "Øster"}));
        QCOMPARE(count("Sender = 'Muller'"), 0); // accents count
        QVERIFY(TextCompare::Like("%ΣΥΦΟΣ", "σίσυφος"));
        QVERIFY(!TextCompare::Like("%ΣΥΦΟ_", "σίσυφο"));
        QVERIFY(TextCompare::Compare("ÉTÉ", "été") == 0);
    }

    // The statements the query window builds run as written.
    void queryStatements() {
        ARCHIVE(a);
        a.AddLetters({{"Miller", QDate(1997, 2, 14), 150.0, 1, "/s/1.tif"},
                      {"First Bank", QDate(1997, 3, 1), 20.0, 2, "/s/2.tif"},
                      {"Smith", QDate(1997, 5, 1), 100.0, 3, "/s/3.tif"},
                      {"100% Mil_ler", QDate(1996, 1, 1), 5.0, 4, "/s/4.tif"}});
        auto db = a.Open();
        auto rows = [&](const QString& sql) {
            auto q = db->OpenQuery(sql);
            QStringList out;
            for (; !q->Eof(); q->MoveNext())
                out << q->Value(q->FieldCount() - 1).toString();
            return out;
        };
        QCOMPARE(rows("SELECT [Sender], [Received], [Amount], [Pages],  [Imagefile] FROM [Letters] "
                      "WHERE [Sender]  "
                      "LIKE 'Mil*'"),
                 QStringList({"/s/1.tif"}));
        QCOMPARE(rows("SELECT [Sender], [Received],  [Imagefile] FROM [Letters] WHERE [Received]  "
                      "BETWEEN #1/1/97# "
                      "AND #3/31/97# AND [Sender]  LIKE '*Bank*'"),
                 QStringList({"/s/2.tif"}));
        QCOMPARE(rows("SELECT [Amount],  [Imagefile] FROM [Letters] WHERE [Amount]  >= 100 OR "
                      "[Pages]  IN (1,2,3)"),
                 QStringList({"/s/1.tif", "/s/2.tif", "/s/3.tif"}));
        QCOMPARE(rows("SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  IN "
                      "('Miller','smith')"),
                 QStringList({"/s/1.tif", "/s/3.tif"}));
        QCOMPARE(
            rows("SELECT [Received],  [Imagefile] FROM [Letters] WHERE [Received]  = #2/14/97#"),
            QStringList({"/s/1.tif"}));
        QCOMPARE(rows("SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE '100%*'"),
                 QStringList({"/s/4.tif"}));
        QCOMPARE(rows("SELECT [Sender],  [Imagefile] FROM [Letters] WHERE [Sender]  LIKE '*l_l*'"),
                 QStringList({"/s/4.tif"}));
        Error e = CatchError([&] {
            db->OpenQuery("SELECT [Pages] FROM [Letters] WHERE [Pages]  BETWEEN 5 AND 10,15");
        });
        QVERIFY(e.number() != 0);
        QVERIFY(e.text().contains(a.path));
    }

    void cursors() {
        ARCHIVE(a);
        a.AddLetters({{"Miller", QDate(1997, 2, 14), 150.0, 1, "/s/1.tif"},
                      {"Smith", QVariant(), 2.5, 3, "/s/2.tif"}});
        auto db = a.Open();
        QCOMPARE(db->TableNames(), QStringList({"Letters"}));
        auto empty = db->OpenQuery("SELECT * FROM Letters WHERE Pages > ?", {10});
        QVERIFY(empty->Eof());
        QVERIFY(empty->Bof());
        QCOMPARE(CatchError([&] { empty->Value(0); }).number(), int(ErrorNumber::NoCurrentRecord));
        auto q = db->OpenQuery("SELECT * FROM Letters WHERE Pages >= ?", {1});
        QVERIFY(!q->Bof() && !q->Eof());
        QCOMPARE(q->FieldCount(), 5);
        QCOMPARE(q->FieldName(3), QString("Pages"));
        QCOMPARE(q->Field(0).Size, 40);
        QCOMPARE(q->Value(1), QVariant(QDate(1997, 2, 14)));
        QCOMPARE(q->Value(3), QVariant(1));
        q->MoveNext();
        QVERIFY(q->Value(1).isNull());
        QCOMPARE(q->Value(2), QVariant(2.5));
        q->MoveNext();
        QVERIFY(q->Eof());
        QCOMPARE(CatchError([&] { q->Value(7); }).number(), int(ErrorNumber::ItemNotFound));

        auto t = db->OpenTable("letters");
        QCOMPARE(CatchError([&] { t->SetIndex("nope"); }).number(), 3800);
        t->SetIndex("Letters_Imagefile");
        t->Seek("=", "/S/2.TIF");
        QVERIFY(!t->NoMatch());
        QCOMPARE(t->Value(0), QVariant("Smith"));
        t->Seek("=", "/s/9.tif");
        QVERIFY(t->NoMatch());
        QCOMPARE(CatchError([&] { db->TableDefByName("Nope"); }).number(),
                 int(ErrorNumber::ItemNotFound));
    }

    void tableNamesInCreationOrder() {
        ARCHIVE(a);
        auto db = a.Open();
        CreateTable(*db, "Zeta", {{"Imagefile", "TEXT"}});
        CreateTable(*db, "MSysObjects", {{"Id", "LONG"}});
        CreateTable(*db, "Alpha", {{"Imagefile", "TEXT"}});
        QCOMPARE(db->TableNames(), QStringList({"Letters", "Zeta", "MSysObjects", "Alpha"}));
    }

};
FILOMAT_TEST(TestEngines)

// The program's statements as the server receives them.
class TestPgStatements : public QObject {
    Q_OBJECT
private slots:
    void rewrite_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("server");
        QTest::newRow("names in their spelling")
            << "SELECT sender, [Received] FROM letters WHERE \"IMAGEFILE\" = ?"
            << "SELECT \"Sender\", \"Received\" FROM \"Letters\" WHERE \"Imagefile\" = $1";
        QTest::newRow("numbered parameters") << "UPDATE Letters SET Pages = ?2 WHERE rowid = ?1"
                                             << "UPDATE \"Letters\" SET \"Pages\" = $2 WHERE rowid = $1";
        QTest::newRow("like folds")
            << "SELECT * FROM Letters WHERE Sender LIKE 'M%' ESCAPE '\\' AND Pages = ?"
            << "SELECT * FROM \"Letters\" WHERE \"Sender\" ILIKE 'M%' COLLATE filomat_fold ESCAPE '\\' "
               "AND \"Pages\" = $1";
        QTest::newRow("SQLite collations")
            << "SELECT * FROM Letters WHERE Imagefile COLLATE NOCASE >= ?2 ORDER BY Sender COLLATE BINARY"
            << "SELECT * FROM \"Letters\" WHERE \"Imagefile\"  >= $2 ORDER BY \"Sender\" COLLATE \"C\"";
        QTest::newRow("null-safe equality") << "DELETE FROM Letters WHERE Sender IS ? AND Pages IS NOT NULL"
                                            << "DELETE FROM \"Letters\" WHERE \"Sender\" IS NOT DISTINCT "
                                               "FROM $1 AND \"Pages\" IS NOT NULL";
        QTest::newRow("functions, casts and aliases stay")
            << "SELECT count(*) AS Count, CAST(Pages AS TEXT) FROM Letters"
            << "SELECT count(*) AS \"Count\", CAST(\"Pages\" AS TEXT) FROM \"Letters\"";
        QTest::newRow("table before its field list") << "INSERT INTO letters (sender) VALUES ('x')"
                                                     << "INSERT INTO \"Letters\" (\"Sender\") VALUES ('x')";
        QTest::newRow("texts untouched") << "SELECT * FROM Letters WHERE Sender = 'letters ?'"
                                         << "SELECT * FROM \"Letters\" WHERE \"Sender\" = 'letters ?'";
    }
    void rewrite() {
        QFETCH(QString, statement);
        QFETCH(QString, server);
        const PgSql::Names names{{"letters", "Letters"}, {"sender", "Sender"},
                                 {"received", "Received"}, {"imagefile", "Imagefile"},
                                 {"pages", "Pages"}};
        QCOMPARE(PgSql::Rewrite(statement, names), server);
    }
    void passwordsNeverShown() {
        QCOMPARE(PgEngine::Redacted("postgresql://clerk:secret@db.example/archive"),
                 QString("postgresql://clerk@db.example/archive"));
        QVERIFY(!PgEngine::Redacted("postgresql://clerk@/archive?host=/run/pg&password=secret")
                     .contains("secret"));
        QCOMPARE(PgEngine::Redacted("postgresql://clerk@/archive?host=/run/pg"),
                 QString("postgresql://clerk@/archive?host=/run/pg"));
        // A server that cannot be reached is told without the password.
        const Error e = CatchError([] {
            DefaultWorkspace()->OpenDatabase("postgresql://clerk:secret@/none?host=/nonexistent");
        });
        QCOMPARE(e.number(), 3151);
        QVERIFY(!e.text().contains("secret"));
        QVERIFY(e.text().contains("postgresql://clerk@/none"));
    }
};
FILOMAT_TEST(TestPgStatements)

// SQLite archive files on network file systems.
class TestNetworkFs : public QObject {
    Q_OBJECT
private slots:
    void networkFileSystems_data() {
        QTest::addColumn<qlonglong>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("nfs") << 0x6969LL << "NFS";
        QTest::newRow("smb2") << qlonglong(0xFE534D42) << "SMB2";
        QTest::newRow("cifs, sign-extended") << qlonglong(int(0xFF534D42)) << "CIFS";
        QTest::newRow("ext4") << 0xEF53LL << "";
        QTest::newRow("tmpfs") << 0x01021994LL << "";
    }
    // An archive file on a network file system is refused for writing, named; a local one
    // (the test's own folder) is not.
    void networkFileSystems() {
        QFETCH(qlonglong, type);
        QFETCH(QString, name);
        QCOMPARE(NetworkFs::Name(long(type)), name);
        QTemporaryDir dir;
        QCOMPARE(NetworkFs::Of(dir.filePath("NEW.MDB")), QString());
    }
};
FILOMAT_TEST(TestNetworkFs)

// A server restarted under an open archive: the next statement is told the connection was
// lost, the one after reconnects, and what was not saved is not there twice.
class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void saveAfterRestart() {
        FILOMAT_PGSERVER(server);
        ArchiveFixture a("TEST.MDB", server->NewArchive());
        auto db = a.Open();
        db->Execute("INSERT INTO Letters (Sender, Pages) VALUES (?, ?)", {"Miller", 1});
        QVERIFY(server->Restart());
        auto save = [&] {
            db->InTransaction([&] {
                db->Execute("UPDATE Letters SET Pages = Pages + 1 WHERE Sender = ?", {"Miller"});
                db->Execute("INSERT INTO Letters (Sender, Pages) VALUES (?, ?)", {"Smith", 1});
            });
        };
        const Error told = CatchError(save);
        QCOMPARE(told.number(), 3151);
        QVERIFY(told.text().contains(a.path));
        save(); // the retry reconnects
        auto q = db->OpenQuery("SELECT Sender, Pages FROM Letters ORDER BY rowid");
        QStringList rows;
        for (; !q->Eof(); q->MoveNext())
            rows << q->Value(0).toString() + " " + q->Value(1).toString();
        QCOMPARE(rows, QStringList({"Miller 2", "Smith 1"}));
    }
};
FILOMAT_TEST(TestServerRestart)
#include "tst_engines.moc"
