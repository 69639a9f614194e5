/*
 * Tests the database layer on four points: how declared field types are understood, how values
 * pass between typed text, memory and the store, how the classic SQL dialect becomes SQLite's, and
 * how unusable files are refused. Conversions are mostly called directly with tables of inputs,
 * while the rest make a file in a temporary directory and open it through DefaultWorkspace.
 * CatchError turns a thrown error into a number and a text that can be compared. Where a call must
 * be refused, the file's bytes are taken before and after it. The tests share no state but the
 * default locale, which localeForms puts back.
 */
#include "tests/archive/archivefixture.h"
#include "system/error.h"
#include "archive/fieldtypes.h"
#include "archive/sqltext.h"
#include "archive/textcompare.h"
#include "archive/values.h"
#include "tests/testmain.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QTest>
#include <sqlite3.h>

class TestDao : public QObject {
    Q_OBJECT
private slots:
    // The type names are taken in any case and with blanks inside the parentheses, as "boolean"
    // and "varchar( 12 )" show. The size is the declared length for text and short binary fields,
    // and 0 for memos and long binary ones.
    void typeMapping_data() {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        QTest::newRow("yesno") << "YESNO" << 1 << 1;
        QTest::newRow("boolean") << "boolean" << 1 << 1;
        QTest::newRow("bit") << "BIT" << 1 << 1;
        QTest::newRow("byte") << "BYTE" << 2 << 1;
        QTest::newRow("short") << "SHORT" << 3 << 2;
        QTest::newRow("smallint") << "SMALLINT" << 3 << 2;
        QTest::newRow("long") << "LONG" << 4 << 4;
        QTest::newRow("integer") << "INTEGER" << 4 << 4;
        QTest::newRow("int") << "INT" << 4 << 4;
        QTest::newRow("currency") << "CURRENCY" << 5 << 8;
        QTest::newRow("money") << "MONEY" << 5 << 8;
        QTest::newRow("single") << "SINGLE" << 6 << 4;
        // REAL is the single type with code 6 here, while FLOAT below is the double type with code
        // 7, so the two are not interchangeable.
        QTest::newRow("real") << "REAL" << 6 << 4;
        QTest::newRow("double") << "DOUBLE" << 7 << 8;
        QTest::newRow("float") << "FLOAT" << 7 << 8;
        QTest::newRow("datetime") << "DATETIME" << 8 << 8;
        QTest::newRow("date") << "DATE" << 8 << 8;
        QTest::newRow("text(40)") << "TEXT(40)" << 10 << 40;
        // A text without a length gets 255, the same as TEXT(255).
        QTest::newRow("text bare") << "TEXT" << 10 << 255;
        QTest::newRow("varchar") << "varchar( 12 )" << 10 << 12;
        QTest::newRow("char") << "CHAR(1)" << 10 << 1;
        QTest::newRow("memo") << "MEMO" << 12 << 0;
        QTest::newRow("longtext") << "LONGTEXT" << 12 << 0;
        QTest::newRow("blob") << "BLOB" << 11 << 0;
        QTest::newRow("longbinary") << "LONGBINARY" << 11 << 0;
        QTest::newRow("binary(16)") << "BINARY(16)" << 9 << 16;
        // A binary length above 255 no longer fits the sized type 9; the field becomes type 11
        // with size 0, like BLOB.
        QTest::newRow("binary above 255") << "BINARY(300)" << 11 << 0;
        QTest::newRow("guid") << "GUID" << 15 << 16;
        QTest::newRow("decimal as text") << "DECIMALTEXT" << 20 << 16;
        // An unknown type name is not an error at this level: it gives code 0 and size 0.
        QTest::newRow("other") << "JSON" << 0 << 0;
    }
    // Each declared type maps to its code and size, and a table created with it reads back
    // the same code and size.
    void typeMapping() {
        QFETCH(QString, declared);
        QFETCH(int, code);
        QFETCH(int, size);
        const auto m = FieldTypes::FromDeclared(declared);
        QCOMPARE(m.code, code);
        QCOMPARE(m.size, size);

        QTemporaryDir dir;
        const QString path = dir.filePath("T.MDB");
        CreateArchive(path, "T", {{"F", declared}, {"Imagefile", "TEXT(255)"}});
        // The table is asked for as "t" and reports itself as "T": the lookup ignores case, and
        // Name gives the spelling used at creation.
        auto def = DefaultWorkspace()->OpenDatabase(path)->TableDefByName("t");
        QCOMPARE(def->Name(), QString("T"));
        QCOMPARE(def->FieldCount(), 2);
        QCOMPARE(def->Field(0).Name, QString("F"));
        QCOMPARE(def->Field(0).Type, code);
        QCOMPARE(def->Field(0).Size, size);
        QCOMPARE(def->Field(1).Type, int(FieldType::Text));
        QCOMPARE(def->Field(1).Size, 255);
    }

    // A memo or text holding digits stays text in the store.
    void textStaysText() {
        QTemporaryDir dir;
        const QString path = dir.filePath("T.MDB");
        CreateArchive(path, "T", {{"M", "MEMO"}, {"S", "TEXT(10)"}});
        auto db = DefaultWorkspace()->OpenDatabase(path);
        // In a column that SQLite treats as numeric these two would turn into 1.5 and 7, losing
        // the zeros that belong to the text.
        db->Execute("INSERT INTO T (M, S) VALUES (?, ?)", {"1.50", "007"});
        auto q = db->OpenQuery("SELECT M, S FROM T");
        QCOMPARE(q->Value(0), QVariant("1.50"));
        QCOMPARE(q->Value(1), QVariant("007"));
        QCOMPARE(q->Field(0).Type, int(FieldType::Memo));
    }

    // The error column holds 0 for a conversion that works, 6 for a number outside the type's
    // range, 13 for text that is no value of the type and 3163 for text that is too long. A null
    // value with error 0 means that null is the proper result.
    void fromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        QTest::newRow("blank is null") << "   " << int(FieldType::Long) << QVariant() << 0;
        QTest::newRow("integer") << " 42 " << int(FieldType::Integer) << QVariant(42) << 0;
        // 2.5 lies exactly halfway and goes to the even neighbour 2; rounding halves up would give
        // 3.
        QTest::newRow("integer rounds half even")
            << "2.5" << int(FieldType::Integer) << QVariant(2) << 0;
        // The largest value of this two-byte type is 32767, so 40000 is well formed but out of
        // range: error 6 and not 13.
        QTest::newRow("integer overflow") << "40000" << int(FieldType::Integer) << QVariant() << 6;
        QTest::newRow("byte negative") << "-1" << int(FieldType::Byte) << QVariant() << 6;
        QTest::newRow("long letters") << "12abc" << int(FieldType::Long) << QVariant() << 13;
        // Currency keeps four decimals. 12.34565 is halfway between 12.3456 and 12.3457, and the
        // even last digit wins.
        QTest::newRow("currency four decimals")
            << "12.34565" << int(FieldType::Currency) << QVariant(12.3456) << 0;
        QTest::newRow("currency sign")
            << " $12.50" << int(FieldType::Currency) << QVariant(12.5) << 0;
        QTest::newRow("currency word")
            << "12 dollars" << int(FieldType::Currency) << QVariant() << 13;
        QTest::newRow("double") << "-1.5e3" << int(FieldType::Double) << QVariant(-1500.0) << 0;
        QTest::newRow("double word") << "many" << int(FieldType::Double) << QVariant() << 13;
        QTest::newRow("yes/no true") << "True" << int(FieldType::YesNo) << QVariant(true) << 0;
        QTest::newRow("yes/no -1") << "-1" << int(FieldType::YesNo) << QVariant(true) << 0;
        QTest::newRow("yes/no no") << "no" << int(FieldType::YesNo) << QVariant(false) << 0;
        QTest::newRow("yes/no word") << "maybe" << int(FieldType::YesNo) << QVariant() << 13;
        QTest::newRow("iso date") << "1997-02-14" << int(FieldType::DateTime)
                                  << QVariant(QDate(1997, 2, 14)) << 0;
        // The expected value is in UTC because QDateTime compares moments in time; in local time
        // the result would depend on the zone of the machine.
        QTest::newRow("iso date time")
            << "1997-02-14 13:05:09" << int(FieldType::DateTime)
            << QVariant(QDateTime(QDate(1997, 2, 14), QTime(13, 5, 9), Qt::UTC)) << 0;
        // Two-digit years split between 29 and 30: 29 is read as 2029, while 30 in the next row is
        // read as 1930.
        QTest::newRow("m/d/yy 29")
            << "1/2/29" << int(FieldType::DateTime) << QVariant(QDate(2029, 1, 2)) << 0;
        QTest::newRow("m/d/yy 30")
            << "1/2/30" << int(FieldType::DateTime) << QVariant(QDate(1930, 1, 2)) << 0;
        QTest::newRow("m/d/yyyy") << "12/31/1999" << int(FieldType::DateTime)
                                  << QVariant(QDate(1999, 12, 31)) << 0;
        QTest::newRow("m/d/y time pm")
            << "2/14/97 1:30 PM" << int(FieldType::DateTime)
            << QVariant(QDateTime(QDate(1997, 2, 14), QTime(13, 30), Qt::UTC)) << 0;
        // February 30 has the right form but is not in the calendar; it must be refused and not
        // roll over into March.
        QTest::newRow("impossible date")
            << "2/30/97" << int(FieldType::DateTime) << QVariant() << 13;
        QTest::newRow("date word") << "yesterday" << int(FieldType::DateTime) << QVariant() << 13;
        QTest::newRow("text fits") << "abc" << int(FieldType::Text) << QVariant("abc") << 0;
        QTest::newRow("text too long") << "abcdef" << int(FieldType::Text) << QVariant() << 3163;
    }
    void fromText() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        // A check that fails inside the lambda leaves only the lambda, but the failure stays
        // recorded. If a row expects an error and none is thrown, the null value may still fit,
        // and the comparison of the number with 0 then catches it.
        Error e = CatchError([&] {
            // The 5 is the longest text allowed: "abc" fits and "abcdef" does not. The date rows
            // are longer than that and still pass, so the limit counts for text alone.
            const QVariant v = Values::FromText(text, type, 5);
            QCOMPARE(v.isNull(), value.isNull());
            if (!value.isNull()) QCOMPARE(v, value);
        });
        QCOMPARE(e.number(), error);
        if (error == 13) QCOMPARE(e.text(), QString("Type mismatch"));
    }

    // The bytes of an ISO date (and time) hold their stored form as a prefix: the same text
    // FromText and Bind store, over leap years, month ends and the edges of each part.
    void storedIsoLength() {
        // The database in memory only serves to bind a value and read it back. "SELECT ?1" has no
        // column whose type could convert the value, so what comes out is what Bind put in.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        auto close = qScopeGuard([&] { sqlite3_close(db); });
        sqlite3_stmt* select = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT ?1", -1, &select, nullptr), SQLITE_OK);
        // Guards run in reverse order of their declaration, so the statement is finalized before
        // the connection is closed, as SQLite requires.
        auto finalize = qScopeGuard([&] { sqlite3_finalize(select); });
        int checked = 0;
        // Goes through 7 * 14 * 7 * 8 = 5488 texts, many of them wrong on purpose: months 0 and
        // 13, days 0 and 32, hour 24, and February 29 in 1900, which was no leap year, beside
        // 2000, which was.
        for (const char* year : {"0000", "0001", "1900", "2000", "2023", "2024", "9999"})
            for (int month = 0; month <= 13; ++month)
                for (int day : {0, 1, 28, 29, 30, 31, 32})
                    for (const char* time : {"", " 00:00:00", " 23:59:59", " 24:00:00", " 12:60:00",
                                             " 12:00:60", " 0:00:00", "T10:00:00"}) {
                        // Month and day are padded to two digits, 3 becoming "03", so the date
                        // part is always ten bytes long.
                        const QByteArray text = QByteArray(year) + '-' +
                                                QByteArray::number(month).rightJustified(2, '0') +
                                                '-' + QByteArray::number(day).rightJustified(2, '0') +
                                                time;
                        // Stays empty if FromText refuses the text. A positive length for such a
                        // text then fails the comparison below, so the quick check cannot accept a
                        // date that the general path rejects.
                        QString stored;
                        CatchError([&] {
                            const QVariant v = Values::FromText(QString::fromLatin1(text),
                                                                FieldType::DateTime);
                            // The statement was stepped in the round before, and SQLite takes no
                            // new values until it is reset.
                            sqlite3_reset(select);
                            Values::Bind(select, 1, v, FieldType::DateTime);
                            QCOMPARE(sqlite3_step(select), SQLITE_ROW);
                            stored = QString::fromUtf8(
                                reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
                        });
                        const int n = Values::StoredIsoLength(text.constData(), int(text.size()));
                        if (n > 0) { // else the general path reads it
                            QCOMPARE(QString::fromLatin1(text.left(n)), stored);
                            ++checked;
                        }
                    }
        // A StoredIsoLength that returned 0 for everything would pass the loop without a single
        // comparison.
        QVERIFY(checked > 0);
    }

    // The locale's forms are read as well as the C forms.
    void localeForms() {
        // The default locale holds for the whole process. The guard puts the C locale back even
        // when a failed check leaves the test early, so later tests do not read German forms.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        QCOMPARE(Values::FromText("1,5", FieldType::Double), QVariant(1.5));
        // In German the point separates thousands, so the plain C form must be recognised and not
        // read as 15.
        QCOMPARE(Values::FromText("1.5", FieldType::Double), QVariant(1.5));
        // The day comes first in the German form, so this is March 5 and not May 3.
        QCOMPARE(Values::FromText("05.03.24", FieldType::DateTime), QVariant(QDate(2024, 3, 5)));
        QCOMPARE(Values::ToText(QVariant(2.25), FieldType::Double), QString("2,25"));
        // Whole numbers show without group separators, typed as integers or as doubles.
        QCOMPARE(Values::ToText(QVariant(qlonglong(1234567)), FieldType::Long), QString("1234567"));
        // With German group separators this would read 1.234.567, which is awkward to type back or
        // to compare.
        QCOMPARE(Values::ToText(QVariant(1234567.0), FieldType::Double), QString("1234567"));
    }

    void toText() {
        QCOMPARE(Values::ToText(QVariant(), FieldType::Text), QString());
        QCOMPARE(Values::ToText(QVariant(true), FieldType::YesNo), QString("True"));
        QCOMPARE(Values::ToText(QVariant(false), FieldType::YesNo), QString("False"));
        QCOMPARE(Values::ToText(QVariant(12.5), FieldType::Currency), QString("12.5"));
        // The usual six significant digits would show 1.23457e+06 here; all digits are wanted.
        QCOMPARE(Values::ToText(QVariant(1234567.0), FieldType::Double), QString("1234567"));
        // As a double, 0.1f is about 0.100000001490116. A single must be shown with the digits its
        // own precision supports.
        QCOMPARE(Values::ToText(QVariant(double(0.1f)), FieldType::Single), QString("0.1"));
        QCOMPARE(Values::ToText(QVariant(QDate(1997, 2, 14)), FieldType::DateTime),
                 QString("1997-02-14"));
    }

    // The classic wildcards * and ? become SQLite's % and _, and dates between # signs become
    // quoted ISO texts, which sort as text in the order of time. Everything else, down to double
    // blanks, has to come through unchanged.
    void wildcards_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("translated");
        // SQLite has no escape character for LIKE unless one is named, so the clause is added to
        // each translated pattern.
        QTest::newRow("starts with") << "[Sender]  LIKE 'Mil*'"
                                     << "[Sender]  LIKE 'Mil%' ESCAPE '\\'";
        QTest::newRow("includes") << "x LIKE '*Bank*'"
                                  << "x LIKE '%Bank%' ESCAPE '\\'";
        // % and _ are ordinary characters in the classic dialect, so they are escaped while ?
        // becomes the single-character wildcard: 5%_a? turns into 5\%\_a_.
        QTest::newRow("own wildcards literal") << "x LIKE '5%_a?'"
                                               << "x LIKE '5\\%\\_a_' ESCAPE '\\'";
        // After = the star is plain text, and replacing it would change what is searched for.
        QTest::newRow("not after like") << "x = '5*%'"
                                        << "x = '5*%'";
        QTest::newRow("date") << "[Received]  = #2/14/97#"
                              << "[Received]  = '1997-02-14'";
        QTest::newRow("between dates") << "d BETWEEN #1/1/97# AND #3/31/97#"
                                       << "d BETWEEN '1997-01-01' AND '1997-03-31'";
        // Missing seconds are filled in, 10:30 becoming 10:30:00, so that the literal has the same
        // form as stored times and compares correctly as text.
        QTest::newRow("date with time") << "d < #12/31/2029 10:30#"
                                        << "d < '2029-12-31 10:30:00'";
        // A # between either kind of quotes does not begin a date, so quoted parts have to be
        // skipped before dates are looked for.
        QTest::newRow("hash in text") << "x = 'No #1' OR y = \"a#b\""
                                      << "x = 'No #1' OR y = \"a#b\"";
        // The doubled apostrophe does not end the text. If it did, the star after it would be
        // taken as lying outside the pattern and stay untranslated.
        QTest::newRow("quote doubled") << "x LIKE 'O''B*'"
                                       << "x LIKE 'O''B%' ESCAPE '\\'";
    }
    void wildcards() {
        QFETCH(QString, statement);
        QFETCH(QString, translated);
        QCOMPARE(SqlText::Translate(statement), translated);
    }
    void badDateLiteral() {
        // There is no month 13. The message has to show the literal as written, so that it can be
        // found in a longer statement.
        Error e = CatchError([] { SqlText::Translate("d = #13/45/97#"); });
        QCOMPARE(e.number(), 3075);
        QVERIFY(e.text().contains("#13/45/97#"));
        // The literal is passed with its # signs. Two-digit years follow the same split as typed
        // dates: 97 gives 1997 and 05 gives 2005.
        QCOMPARE(SqlText::ParseDateLiteral("#2/14/97#")->date(), QDate(1997, 2, 14));
        QCOMPARE(SqlText::ParseDateLiteral("#2/14/05#")->date(), QDate(2005, 2, 14));
    }

    void createNeverReplaces() {
        ArchiveFixture a;
        const QByteArray before = ArchiveFixture::Contents(a.path);
        Error e = CatchError([&] { CreateArchive(a.path, "Other", {{"X", "TEXT"}}); });
        QCOMPARE(e.number(), 3204);
        QCOMPARE(ArchiveFixture::Contents(a.path), before);
        Error bad = CatchError([&] {
            CreateArchive(a.dir.filePath("B.MDB"), "T", {{"", "TEXT"}});
        });
        QVERIFY(bad.number() != 0);
        // Only the fixture's own file is left, so the call that failed over the empty field name
        // did not leave a half-made B.MDB.
        QCOMPARE(QDir(a.dir.path()).entryList(QDir::Files), QStringList({"TEST.MDB"}));
    }

    void badFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("words");
        QTest::newRow("missing") << "missing" << 3024 << "Could not find file";
        QTest::newRow("folder") << "folder" << 3044 << "folder";
        QTest::newRow("not a database") << "text" << 3343 << "Unrecognized database format";
        QTest::newRow("empty") << "empty" << 3343 << "empty";
        QTest::newRow("truncated") << "truncated" << 3049 << "truncated";
        QTest::newRow("corrupt") << "corrupt" << 3049 << "damaged";
        QTest::newRow("read-only") << "readonly" << 3051 << "read-only";
        QTest::newRow("locked") << "locked" << 3045 << "already in use";
        QTest::newRow("jet") << "jet" << 3343 << "must be converted";
        QTest::newRow("ace") << "ace" << 3343 << "must be converted";
    }
    // Each bad file gets an error that names it, and the file stays exactly as it was.
    void badFiles() {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QFETCH(QString, words);
        QTemporaryDir dir;
        QString path = dir.filePath("BAD.MDB");
        sqlite3* locker = nullptr;
        auto write = [&](const QByteArray& bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // Gives the bytes of a sound archive: 200 records with 300 characters each come to over
        // 60000 bytes, so it spans many pages. The source file is removed again, and the damage is
        // done to the copy.
        auto archiveBytes = [&] {
            const QString src = dir.filePath("SRC.MDB");
            CreateArchive(src, "T", {{"Imagefile", "TEXT(255)"}, {"Note", "MEMO"}});
            {
                auto db = DefaultWorkspace()->OpenDatabase(src);
                for (int i = 0; i < 200; ++i)
                    db->Execute("INSERT INTO T VALUES (?, ?)",
                                {QString::number(i), QString(300, 'x')});
            }
            QByteArray b = ArchiveFixture::Contents(src);
            QFile::remove(src);
            return b;
        };
        if (kind == "folder") {
            path = dir.filePath("FOLDER.MDB");
            QDir().mkdir(path);
        } else if (kind == "text") {
            write("This is a letter, not a database.\n");
        } else if (kind == "empty") {
            write(QByteArray());
        } else if (kind == "truncated") {
            // The first 8192 bytes keep SQLite's header intact, but that header counts more pages
            // than the file still has.
            write(archiveBytes().left(8192));
        } else if (kind == "corrupt") {
            QByteArray b = archiveBytes();
            // The first 100 bytes are SQLite's file header and stay as they are, so the file is
            // still recognised as a database while the table list that follows is unreadable.
            for (int i = 100; i < 4096; ++i)
                b[i] = char(0xA5 ^ i);
            write(b);
        } else if (kind == "readonly") {
            write(archiveBytes());
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        } else if (kind == "locked") {
            write(archiveBytes());
            // A second connection takes the exclusive lock and keeps it until the attempt to open
            // is over.
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &locker), SQLITE_OK);
            QCOMPARE(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else if (kind == "jet" || kind == "ace") {
            // Only the signature at offset 4 makes this a Jet or ACE file. Both names have 15
            // characters, so the replacement keeps the length at 4096 bytes.
            QByteArray b(4096, '\0');
            b.replace(4, 15, kind == "jet" ? "Standard Jet DB" : "Standard ACE DB");
            write(b);
        }
        // For the missing file this is false, and the later comparison then shows that trying to
        // open it did not create it.
        const bool existed = QFileInfo::exists(path);
        const QByteArray before = ArchiveFixture::Contents(path);
        Error e = CatchError([&] { DefaultWorkspace()->OpenDatabase(path); });
        // The lock is released before the first check, because a failed check leaves the function
        // at once and would keep the connection open.
        if (locker) {
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(locker);
        }
        QCOMPARE(e.number(), error);
        QVERIFY2(e.text().contains(words), qPrintable(e.text()));
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
        QCOMPARE(QFileInfo::exists(path), existed);
        QCOMPARE(ArchiveFixture::Contents(path), before);
        QVERIFY(!QFileInfo::exists(path + "-journal"));
        // Error 3051 is therefore about opening for writing: with the read-only argument set, the
        // same file opens and lists its table.
        if (kind == "readonly") // read-only use of the same file is fine
            QCOMPARE(DefaultWorkspace()->OpenDatabase(path, false, true)->TableNames(),
                     QStringList({"T"}));
    }

    // The Jet file in badFiles is only a signature followed by zeros; this one is a real database
    // and must be recognised and left unchanged in the same way.
    void realJetFile() {
        FILOMAT_REQUIRE_FIXTURES();
        const QString path = TestMain::TestData("mdb/testV1997.mdb");
        if (!QFileInfo::exists(path)) QSKIP("fixture missing");
        const QByteArray before = ArchiveFixture::Contents(path);
        Error e = CatchError([&] { DefaultWorkspace()->OpenDatabase(path); });
        QCOMPARE(e.number(), int(ErrorNumber::NotADatabase));
        QVERIFY(e.text().contains("Jet"));
        QCOMPARE(ArchiveFixture::Contents(path), before);
    }
};
FILOMAT_TEST(TestDao)
#include "tst_dao.moc"
