// Names of any characters, record numbers shadowed by fields, tables without record
// numbers, and a binder whose source failed: one edit changes exactly one record or none.
#include "tests/archive/archivefixture.h"
#include "widgets/datacontrol.h"
#include "system/error.h"
#include "archive/sqltext.h"
#include "tests/testmain.h"

#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>

namespace {
// Every row of a table as "field=value|..." texts, in record-number order, read with the
// bare SQLite API (no collation of ours registered).
QStringList Rows(const QString& path, const QString& table) {
    sqlite3* db = nullptr;
    // Opened read-only, so reading a table can neither create a missing file nor change the one
    // under test.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    // A table name cannot be bound as a parameter, so it goes into the statement as quoted text;
    // the tests pass names with brackets, quotes and blanks that would otherwise break it.
    const QByteArray sql = ("SELECT * FROM " + SqlText::QuoteName(table)).toUtf8();
    QStringList out;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        // There is no ORDER BY: a plain scan walks the records by number, or by key in a table
        // WITHOUT ROWID. The tests that pick rows by position depend on this order.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cells;
            // Each value is read as text whatever its type, so ('1', 'Adams', '/s/a.tif') becomes
            // "1|Adams|/s/a.tif". A NULL gives an empty cell, the same as an empty text.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << cells.join('|');
        }
    } else {
        // A statement that does not compile yields one row with SQLite's message, so a comparison
        // with the expected rows fails with the reason instead of with an empty list.
        out << QString("error: ") + sqlite3_errmsg(db);
    }
    // The statement has to go first, as sqlite3_close refuses to close a connection that still has
    // one. Finalizing a null statement after a failed prepare does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Runs SQL past the archive layer. The open creates the file if there is none, which is how
// recordNumbers gets its database. A failed check leaves only this function: the failure is
// recorded, but the calling test goes on.
void Exec(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
    sqlite3_close(db);
}
} // namespace

// Each test builds a fresh archive for every data row, works on it through the binder and then
// reads the table back with Rows, so the verdict rests on what the file holds and not on what the
// bound fields show.
class TestArchiveNames : public QObject {
    Q_OBJECT
private slots:
    void oddNames_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("bracket") << "Letters [2024]" << "Sender [name]";
        // The field holds two closing brackets as plain characters. Code that takes a doubled
        // bracket for an escaped one would look for a]b and miss the field.
        QTest::newRow("closing bracket only") << "Letters ]x" << "a]]b";
        QTest::newRow("double quote") << "Say \"hi\"" << "The \"firm\"";
        QTest::newRow("apostrophe") << "Miller's" << "O'Brien's firm";
        // The blanks before and after belong to the table name; trimming them would name another
        // table.
        QTest::newRow("blanks") << "  Old letters " << "Sender name";
        QTest::newRow("letters of other scripts") << "Briefe Ärger" << "Absender Øster ΣΦ";
        QTest::newRow("all at once") << "a]\"' ä" << "b]\"' ö";
    }
    // The entry window's lookup and the binder's writes reach the table and field whatever
    // their names hold, and a save changes only the record looked up: the record of another
    // image in the same table stays as it was.
    void oddNames() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QTemporaryDir dir;
        const QString path = dir.filePath("ODD.MDB");
        CreateArchive(path, table, {{field, "TEXT(40)"}, {"Imagefile", "TEXT(255)"}});
        {
            auto db = DefaultWorkspace()->OpenDatabase(path);
            // The names are quoted into the text and the values are bound. The two-argument form
            // of arg fills both places in one pass, so a name is not searched for place markers
            // itself.
            const QString insert = QString("INSERT INTO %1 (%2, Imagefile) VALUES (?, ?)")
                                       .arg(SqlText::QuoteName(table), SqlText::QuoteName(field));
            db->Execute(insert, {"Miller & Sons", "/scans/a.tif"});
            db->Execute(insert, {"Clark", "/scans/Ärger.tif"});
        }
        Datacontrol data;
        QLineEdit sender, image;
        data.SetDatabaseName(path);
        data.Bind(&sender, field);
        data.Bind(&image, "Imagefile");
        // The path differs from the stored "/scans/Ärger.tif" in the case of ASCII letters and of
        // Ä. Folding ASCII alone would leave ä and Ä different and find no record, so the count of
        // 1 below also checks the wider folding.
        const auto lookup = SqlText::EqualsLookup(table, "Imagefile", "/SCANS/ärger.TIF");
        data.SetRecordSource(lookup.statement, lookup.params);
        data.Refresh();
        QCOMPARE(data.Recordset().RecordCount(), 1);
        data.Recordset().MoveLast();
        QCOMPARE(sender.text(), QString("Clark"));
        // Edit comes before the change of the bound field, and Update then writes what the field
        // holds. The order is part of what is tested: the text is set only while the record is
        // open for editing.
        data.Recordset().Edit();
        sender.setText("Smith Insurance");
        data.Recordset().Update();
        QCOMPARE(Rows(path, table),
                 QStringList({"Miller & Sons|/scans/a.tif", "Smith Insurance|/scans/Ärger.tif"}));

        // The same names in the classic dialect's brackets reach the same table.
        auto q = DefaultWorkspace()->OpenDatabase(path)->OpenQuery(
            QString("SELECT %1 FROM %2 WHERE %1 = 'smith insurance'")
                .arg(SqlText::BracketName(field), SqlText::BracketName(table)));
        // The condition is written in lower case while the saved text is "Smith Insurance", so
        // this query also shows that comparisons in an opened database ignore case.
        QVERIFY(!q->Eof());
        QCOMPARE(q->Value(0).toString(), QString("Smith Insurance"));
    }

    void failedSource_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("words");
        // The inner bracket is not doubled, so the name already ends at the first closing bracket,
        // as "Letters [2024", and a stray bracket follows it.
        QTest::newRow("unescaped bracket name")
            << "SELECT * FROM [Letters [2024]] WHERE [Imagefile] = ?" << "could not be read";
        QTest::newRow("missing table") << "SELECT * FROM [Nothing] WHERE Imagefile = ?"
                                       << "could not be read";
        // The table exists and the statement is valid, but it has no place for the one parameter
        // that failedSource passes, so the failure comes from the parameters and not from the
        // text.
        QTest::newRow("too many parameters") << "SELECT * FROM Letters WHERE 1 = 1"
                                             << "could not be read";
    }
    // A source that fails to load leaves the binder on no row: a save afterwards is refused
    // with a clear message and writes nothing, never into the rows it stood on before.
    void failedSource() {
        QFETCH(QString, source);
        QFETCH(QString, words);
        ArchiveFixture a;
        a.AddLetters({{"Miller & Sons", QDate(1997, 1, 2), 10.0, 1, "/s/a.tif"},
                      {"Baker", QDate(1997, 1, 3), 20.0, 2, "/s/b.tif"}});
        // Taken before the binder touches the file, as the yardstick for all three attempts to
        // save.
        const QStringList before = Rows(a.path, "Letters");
        Datacontrol data;
        QLineEdit sender, image;
        data.SetDatabaseName(a.path);
        data.Bind(&sender, "Sender");
        data.Bind(&image, "Imagefile");
        data.SetRecordSource("Letters");
        data.Refresh(); // stands on Miller & Sons
        QCOMPARE(sender.text(), QString("Miller & Sons"));
        data.SetRecordSource(source, {"/s/new.tif"});
        // SetRecordSource stands outside the catch, so it must accept the bad source quietly; the
        // error has to come from Refresh, which loads it.
        QVERIFY(CatchError([&] { data.Refresh(); }).number() != 0);
        // The bound field is emptied too, so the text of the earlier record does not stay on show
        // as if it were still current.
        QVERIFY(sender.text().isEmpty());
        // Three ways to save: Update alone, Edit then Update, and AddNew then Update. The catch
        // spans both calls of a pair, so it does not matter which of them refuses.
        for (auto step : {0, 1, 2}) {
            sender.setText("Smith Insurance");
            image.setText("/s/new.tif");
            const Error e = CatchError([&] {
                if (step == 0) data.Recordset().Update();
                if (step == 1) {
                    data.Recordset().Edit();
                    data.Recordset().Update();
                }
                if (step == 2) {
                    data.Recordset().AddNew();
                    data.Recordset().Update();
                }
            });
            // The refusal must repeat why the load failed as well as say that nothing was saved,
            // so the user learns the cause at the moment of saving.
            QVERIFY2(e.text().contains(words), qPrintable(e.text()));
            QVERIFY(e.text().contains("nothing was saved"));
        }
        QCOMPARE(Rows(a.path, "Letters"), before);
        // A source that loads again works again.
        data.SetRecordSource("Letters");
        data.Refresh();
        QCOMPARE(sender.text(), QString("Miller & Sons"));
    }

    // SQLite knows the record number by the names rowid, _rowid_ and oid, in any case, and a field
    // of the same name hides it. The rows take away one, two or all three names; as long as one is
    // free the records can still be addressed.
    void recordNumbers_data() {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("refusal"); // "" when the table can be edited
        QTest::newRow("field rowid")
            << "CREATE TABLE T (rowid TEXT, Sender TEXT, Imagefile TEXT)" << "";
        QTest::newRow("field ROWID in capitals")
            << "CREATE TABLE T (ROWID TEXT, Sender TEXT, Imagefile TEXT)" << "";
        // Two names are hidden here, in mixed case, so only oid still reaches the record number.
        QTest::newRow("fields rowid and _rowid_")
            << "CREATE TABLE T (RowId TEXT, _ROWID_ TEXT, Sender TEXT, Imagefile TEXT)" << "";
        QTest::newRow("field oid") << "CREATE TABLE T (oid TEXT, Sender TEXT, Imagefile TEXT)"
                                   << "";
        // An INTEGER PRIMARY KEY is the record number itself, so this field hides nothing although
        // it bears the name.
        QTest::newRow("integer key named rowid")
            << "CREATE TABLE T (rowid INTEGER PRIMARY KEY, Sender TEXT, Imagefile TEXT)" << "";
        QTest::newRow("all three names taken")
            << "CREATE TABLE T (rowid TEXT, _rowid_ TEXT, oid TEXT, Sender TEXT, Imagefile TEXT)"
            << "hide the record numbers";
        // Such a table has no record number at all, which is a different reason for refusal from
        // hidden names and has its own words.
        QTest::newRow("without rowid")
            << "CREATE TABLE T (rowid TEXT PRIMARY KEY, Sender TEXT, Imagefile TEXT) WITHOUT "
               "ROWID"
            << "WITHOUT ROWID";
    }
    // Two records holding the same value in a field named like the record number: an edit
    // of the second changes the second only. A table whose records cannot be addressed is
    // refused for editing with a clear message and nothing is written.
    void recordNumbers() {
        QFETCH(QString, create);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString path = dir.filePath("R.MDB");
        Exec(path, create);
        // Both flags mark tables whose first field is a key, where two records cannot hold the
        // same value.
        const bool integerKey = create.contains("INTEGER PRIMARY KEY");
        const bool withoutRowid = create.contains("WITHOUT ROWID");
        QStringList cols;
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT name FROM pragma_table_info('T')", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        // Sender and Imagefile end every table of the data, so the fields before them are the ones
        // named like the record number: five fields in the table with all three names taken give
        // 3.
        const int shadows = int(cols.size()) - 2;
        // Key fields get the distinct value passed in; the others hold "1" in both records. An
        // edit that addressed a record through such a field would then match both and show up in
        // the comparison.
        auto values = [&](const QString& first, const QString& sender, const QString& image) {
            QStringList v;
            for (int i = 0; i < shadows; ++i)
                v << (integerKey || withoutRowid ? first : "1");
            return v + QStringList{sender, image};
        };
        // The values are put between apostrophes without doubling any inside, so they must not
        // contain one. The text '7' becomes the number 7 in an integer key, since the column
        // converts it.
        auto insert = [&](const QStringList& v) {
            QStringList quoted;
            for (const QString& x : v)
                quoted << "'" + x + "'";
            Exec(path, "INSERT INTO T VALUES (" + quoted.join(',') + ")");
        };
        insert(values("7", "Adams", "/s/a.tif"));
        insert(values("9", "Baker", "/s/b.tif"));
        const QStringList before = Rows(path, "T");

        Datacontrol data;
        QLineEdit sender;
        data.SetDatabaseName(path);
        data.Bind(&sender, "Sender");
        data.SetRecordSource("T");
        const Error refreshed = CatchError([&] { data.Refresh(); });
        // Entered when an error came or when one was expected, and the first check demands both.
        // The test for an empty refusal is needed because every text contains the empty one, which
        // would let an unexpected error pass.
        if (!refreshed.text().isEmpty() || !refusal.isEmpty()) {
            QVERIFY2(refreshed.text().contains(refusal) && !refusal.isEmpty(),
                     qPrintable(refreshed.text()));
            QVERIFY(refreshed.text().contains("cannot be edited"));
            sender.setText("Changed");
            // Adding is refused like editing, with the same text that Refresh gave.
            const Error saved = CatchError([&] {
                data.Recordset().AddNew();
                data.Recordset().Update();
            });
            QCOMPARE(saved.text(), refreshed.text());
            QCOMPARE(Rows(path, "T"), before);
            return;
        }
        data.Recordset().MoveLast();
        QCOMPARE(sender.text(), QString("Baker"));
        data.Recordset().Edit();
        sender.setText("Baker & Co");
        data.Recordset().Update();
        data.Recordset().AddNew();
        sender.setText("Clark");
        data.Recordset().Update();
        QStringList after = before;
        // Works on the joined row: "1|Baker|/s/b.tif" becomes "1|Baker & Co|/s/b.tif". The image
        // path does not hold the word, so only the sender changes.
        after[1].replace("Baker", "Baker & Co");
        const QStringList rows = Rows(path, "T");
        QCOMPARE(rows.mid(0, 2), after);
        QCOMPARE(rows.size(), 3);
        // SQLite numbers a new record one above the highest when no number is given, so the scan
        // lists it third: 3 in a plain table, 10 after the integer key 9.
        QVERIFY(rows[2].contains("Clark"));
        data.Recordset().MoveFirst();
        QCOMPARE(sender.text(), QString("Adams"));
        // Adams and Baker share the value "1" in the fields that hide the record number, so a
        // delete by such a field would remove both; two records must remain.
        data.Recordset().Delete();
        QCOMPARE(Rows(path, "T").size(), 2);
        QVERIFY(!Rows(path, "T").join(' ').contains("Adams"));
    }
};
FILOMAT_TEST(TestArchiveNames)
#include "tst_archivenames.moc"
