/*
 * Tests a Datacontrol that ties line edits to the fields of a Letters table: moving, adding,
 * editing, deleting, and saving against changes made by others. A case types into the boxes,
 * drives the recordset, then checks both the boxes and the stored rows, which it counts with a
 * query apart from the binder. The same cases run on two kinds of database. The init step picks
 * the database by setting a shared address, and has to do so before a case builds its Bound, which
 * reads that address once.
 */
#include "tests/archive/archivefixture.h"
#include "tests/archive/pgserver.h"
#include "widgets/datacontrol.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>

namespace {
// The server database of the running test ("" on the SQLite file).
QString& ServerUri() {
    static QString uri;
    return uri;
}

// Another program changing the archive through a connection of its own.
bool OtherProgram(const QString& archive, const char* sql) {
    // The statements passed in quote their table and field names because PostgreSQL folds unquoted
    // names to lower case, while SQLite takes the quoted form as well.
    if (!ServerUri().isEmpty()) return !PgServer::Raw(archive, QString::fromUtf8(sql)).isNull();
    sqlite3* program = nullptr;
    // The statement runs only if the open succeeded. The close comes in either case, since SQLite
    // normally hands back a handle even when opening fails.
    const bool ok = sqlite3_open(QFile::encodeName(archive).constData(), &program) == SQLITE_OK &&
                    sqlite3_exec(program, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(program);
    return ok;
}

// A binder on a Letters archive with one box per field.
struct Bound {
    // Declared first, so it is built before the binder and the boxes and destroyed after them.
    ArchiveFixture archive{QStringLiteral("TEST.MDB"), ServerUri()};
    Datacontrol data;
    QLineEdit sender, received, amount, pages, imagefile;
    // Does not load anything: each test calls Refresh itself, so it can first change a box or the
    // record source.
    explicit Bound(const QList<QVariantList>& rows) {
        archive.AddLetters(rows);
        data.SetDatabaseName(archive.path);
        data.SetRecordSource("Letters");
        data.Bind(&sender, "Sender");
        // The name is written in another case than the other fields on purpose: binding has to
        // find the field regardless of case.
        data.Bind(&received, "received");
        data.Bind(&amount, "Amount");
        data.Bind(&pages, "Pages");
        data.Bind(&imagefile, "Imagefile");
    }
    BinderRecordset& rs() { return data.Recordset(); }
    // Asks the table itself, so it sees what was really written and not what the binder holds. The
    // default condition is true for every row and so counts them all.
    int Count(const QString& where = "1 = 1", const QVariantList& p = {}) const {
        return archive.Open()
            ->OpenQuery("SELECT count(*) FROM Letters WHERE " + where, p)
            ->Value(0)
            .toInt();
    }
};

// Baker and Clark share one image file, so a lookup by that path finds two rows.
const QList<QVariantList> kThree = {{"Adams", QDate(1997, 1, 2), 10.0, 1, "/s/a.tif"},
                                    {"Baker", QDate(1997, 1, 3), 20.0, 2, "/s/b.tif"},
                                    {"Clark", QDate(1997, 1, 4), 30.0, 3, "/s/b.tif"}};
} // namespace

// Every case runs on an archive file and on a private PostgreSQL server.
class TestDatacontrol : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each test function once per row of this table; init reads the row as global
    // data.
    void initTestCase_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }
    void init() {
        QFETCH_GLOBAL(bool, server);
        // Cleared first, or a case on the archive file would still use the server database of an
        // earlier case.
        ServerUri().clear();
        if (!server) return;
        FILOMAT_PGSERVER(pg);
        ServerUri() = pg->NewArchive();
    }
    void navigationAtBothEnds() {
        Bound b(kThree);
        b.data.Refresh();
        QCOMPARE(b.sender.text(), QString("Adams"));
        QCOMPARE(b.received.text(), QString("1997-01-02"));
        QCOMPARE(b.amount.text(), QString("10"));
        QVERIFY(!b.rs().Bof() && !b.rs().Eof());
        QCOMPARE(b.rs().RecordCount(), 3);
        // One step before the first row is allowed and sets Bof; a second step raises the error.
        // The position stays before the first row, so MoveNext comes back to Adams. The end
        // behaves the same way with Eof and Clark.
        b.rs().MovePrevious();
        QVERIFY(b.rs().Bof());
        QCOMPARE(CatchError([&] { b.rs().MovePrevious(); }).number(),
                 int(ErrorNumber::NoCurrentRecord));
        b.rs().MoveNext();
        QCOMPARE(b.sender.text(), QString("Adams"));
        b.rs().MoveLast();
        QCOMPARE(b.sender.text(), QString("Clark"));
        b.rs().MoveNext();
        QVERIFY(b.rs().Eof() && !b.rs().Bof());
        QCOMPARE(CatchError([&] { b.rs().MoveNext(); }).number(),
                 int(ErrorNumber::NoCurrentRecord));
        b.rs().MovePrevious();
        QCOMPARE(b.sender.text(), QString("Clark"));
        b.rs().MovePrevious();
        QCOMPARE(b.sender.text(), QString("Baker"));
        b.rs().MoveFirst();
        QCOMPARE(b.rs().Value("PAGES"), QVariant(1));
    }

    // Refresh on no rows must empty a box that still shows old text. With no current record,
    // moving and editing raise an error, yet AddNew works and its saved row becomes the current
    // one.
    void emptySource() {
        Bound b({});
        b.sender.setText("left over");
        b.data.Refresh();
        QVERIFY(b.rs().Bof());
        QVERIFY(b.rs().Eof());
        QCOMPARE(b.sender.text(), QString());
        QCOMPARE(CatchError([&] { b.rs().MoveFirst(); }).number(),
                 int(ErrorNumber::NoCurrentRecord));
        QCOMPARE(CatchError([&] { b.rs().Edit(); }).number(), int(ErrorNumber::NoCurrentRecord));
        b.rs().AddNew();
        b.sender.setText("Dover");
        b.rs().Update();
        QVERIFY(!b.rs().Bof() && !b.rs().Eof());
        QCOMPARE(b.Count(), 1);
    }

    void addNewUpdateDelete() {
        Bound b(kThree);
        b.data.Refresh();
        QCOMPARE(CatchError([&] { b.rs().Update(); }).number(),
                 int(ErrorNumber::UpdateWithoutEdit));
        b.rs().AddNew();
        // 2 means a new row is pending, 0 that no edit is open.
        QCOMPARE(b.rs().EditMode(), 2);
        QCOMPARE(b.sender.text(), QString());
        b.sender.setText("Evans");
        // Typed text is converted on saving: the date is read month first with a two-digit year,
        // giving 1997-02-14, and 12.34567 is rounded to four decimals, 12.3457.
        b.received.setText("2/14/97");
        b.amount.setText("12.34567");
        b.pages.setText("4");
        b.imagefile.setText("/s/e.tif");
        b.rs().Update();
        QCOMPARE(b.rs().EditMode(), 0);
        // The lower-case 'evans' finds Evans, so comparing text in a query ignores case.
        QCOMPARE(
            b.Count(
                "Sender = 'evans' AND Received = '1997-02-14' AND Amount = 12.3457 AND Pages = 4"),
            1);
        // After the save the box shows the stored form of the date, not the text that was typed.
        QCOMPARE(b.received.text(), QString("1997-02-14"));

        b.rs().MoveFirst();
        b.rs().Edit();
        b.rs().Update(); // nothing changed: nothing written, the edit ends
        QCOMPARE(b.rs().EditMode(), 0);
        b.rs().Edit();
        b.pages.setText("9");
        b.rs().Update();
        QCOMPARE(b.Count("Sender = 'Adams' AND Pages = 9"), 1);

        b.rs().MoveNext(); // Baker
        b.rs().Delete();
        QCOMPARE(b.Count("Sender = 'Baker'"), 0);
        // Three rows plus Evans less Baker leaves 3. The position stays where the deleted row was,
        // so the next step reaches Clark.
        QCOMPARE(b.Count(), 3);
        b.rs().MoveNext();
        QCOMPARE(b.sender.text(), QString("Clark"));
    }

    // Deleting while a new row is pending drops the new row and deletes nothing stored.
    void deleteWithPendingNewRow() {
        Bound b(kThree);
        b.data.Refresh();
        b.rs().AddNew();
        b.sender.setText("typed");
        // The call raises the error for a missing record but still ends the pending row, as the
        // edit mode of 0 below shows.
        QCOMPARE(CatchError([&] { b.rs().Delete(); }).number(), int(ErrorNumber::NoCurrentRecord));
        QCOMPARE(b.Count(), 3);
        QCOMPARE(b.rs().EditMode(), 0);
    }

    void saveOnMove() {
        Bound b(kThree);
        b.data.Refresh();
        // Typing alone is enough for the move to save; no Edit call is needed.
        b.sender.setText("Adamson");
        b.rs().MoveNext();
        QCOMPARE(b.Count("Sender = 'Adamson'"), 1);
        QCOMPARE(b.sender.text(), QString("Baker"));

        // A box that does not convert stops the move; nothing is lost or written.
        b.pages.setText("two");
        b.sender.setText("Bakerman");
        Error e = CatchError([&] { b.rs().MoveNext(); });
        QCOMPARE(e.number(), int(ErrorNumber::TypeMismatch));
        QCOMPARE(e.text(), QString("Type mismatch"));
        QCOMPARE(b.pages.text(), QString("two"));
        QCOMPARE(b.sender.text(), QString("Bakerman"));
        // The recordset still holds the stored value while the box keeps the typed one, so the
        // user can correct the bad box and repeat the move, which then saves both boxes.
        QCOMPARE(b.rs().Value("Sender"), QVariant("Baker"));
        QCOMPARE(b.Count("Sender = 'Bakerman'"), 0);
        b.pages.setText("7");
        b.rs().MoveNext();
        QCOMPARE(b.Count("Sender = 'Bakerman' AND Pages = 7"), 1);
        QCOMPARE(b.sender.text(), QString("Clark"));

        // A new row nobody typed into is dropped on the move.
        b.rs().AddNew();
        b.rs().MoveLast();
        QCOMPARE(b.Count(), 3);
        // One that was typed into is saved.
        b.rs().AddNew();
        b.sender.setText("Fox");
        b.rs().MoveFirst();
        QCOMPARE(b.Count("Sender = 'Fox'"), 1);
    }

    // A box that shows a stored text otherwise (here one that cuts it) changes nothing by
    // showing it; once edited, its whole text is saved.
    void aBoxShowingTextOtherwiseWritesNothing() {
        Bound b(kThree);
        // The limit must be set before Refresh, so that loading Adams shows only "Ada". A binder
        // that compared the box with the stored text would take this for an edit and cut the name
        // in the table.
        b.sender.setMaxLength(3);
        b.data.Refresh();
        QCOMPARE(b.sender.text(), QString("Ada"));
        QVERIFY(!b.data.DataChanged());
        QVERIFY(!b.data.WillWrite(&b.sender));
        b.rs().MoveNext();
        b.rs().MoveLast();
        b.rs().AddNew();
        b.rs().MoveFirst();
        QCOMPARE(b.Count("Sender IN ('Adams', 'Baker', 'Clark')"), 3);
        // Lifts the limit again, since "Adamson" would otherwise be cut to three letters on entry.
        b.sender.setMaxLength(32767);
        b.sender.setText("Adamson");
        QVERIFY(b.data.WillWrite(&b.sender));
        QVERIFY(!b.data.WillWrite(&b.pages));
        b.rs().MoveNext();
        QCOMPARE(b.Count("Sender = 'Adamson'"), 1);
    }

    // Two clerks on one record: the later save is refused and told, the typed text stays
    // in the boxes, the earlier save's values stay in the table; reloading shows them.
    void aRecordChangedByAnotherIsNotOverwritten() {
        Bound first(kThree);
        Datacontrol other;
        QLineEdit otherSender;
        other.SetDatabaseName(first.archive.path);
        other.SetRecordSource("Letters");
        other.Bind(&otherSender, "Sender");
        other.Refresh();
        // Both binders load Adams before either saves, so each starts from the same stored values.
        first.data.Refresh();
        first.sender.setText("Adams & Co");
        otherSender.setText("Adams Ltd");
        other.Recordset().MoveNext(); // the other clerk saves first
        Error e = CatchError([&] { first.rs().MoveNext(); });
        QCOMPARE(e.number(), int(ErrorNumber::ChangedByOther));
        QVERIFY(e.text().contains("changed by someone else"));
        QCOMPARE(first.sender.text(), QString("Adams & Co"));
        QCOMPARE(first.Count("Sender = 'Adams Ltd' AND Amount = 10"), 1);
        QCOMPARE(first.Count("Sender = 'Adams & Co'"), 0);
        // Reloading also renews the values that the next save is checked against, which is why the
        // following change to Pages goes through.
        first.data.UpdateControls();
        QCOMPARE(first.sender.text(), QString("Adams Ltd"));
        first.pages.setText("9");
        first.rs().MoveNext();
        QCOMPARE(first.Count("Sender = 'Adams Ltd' AND Pages = 9"), 1);

        // Another program's connection changing a field the clerk did not touch counts too.
        QVERIFY(OtherProgram(first.archive.path,
                             "UPDATE \"Letters\" SET \"Amount\" = 99 WHERE \"Sender\" = 'Baker'"));
        // Only Sender is typed here, but the stored Amount went from 20 to 99 after the record was
        // loaded, so the save is refused.
        first.sender.setText("Bakers");
        QCOMPARE(CatchError([&] { first.rs().MoveNext(); }).number(),
                 int(ErrorNumber::ChangedByOther));
        QCOMPARE(first.Count("Sender = 'Baker' AND Amount = 99"), 1);
        // And a record deleted meanwhile is not brought back.
        QVERIFY(OtherProgram(first.archive.path, "DELETE FROM \"Letters\" WHERE \"Sender\" = 'Baker'"));
        QCOMPARE(CatchError([&] { first.rs().MoveNext(); }).number(),
                 int(ErrorNumber::ChangedByOther));
        // The pattern covers both the old name and the typed "Bakers", so neither an update nor a
        // new insert may have left a row.
        QCOMPARE(first.Count("Sender LIKE 'Baker%'"), 0);
        QCOMPARE(first.sender.text(), QString("Bakers"));
    }

    // A server that cannot be reached is told, its password never shown.
    void unreachableServer() {
        Datacontrol data;
        QLineEdit sender;
        // A host that begins with a slash names a folder for a local socket, so the connection
        // fails without any network or name lookup.
        data.SetDatabaseName("postgresql://clerk:secret@/letters?host=/nonexistent");
        data.SetRecordSource("Letters");
        data.Bind(&sender, "Sender");
        const Error e = CatchError([&] { data.Refresh(); });
        QCOMPARE(e.number(), 3151);
        QVERIFY(e.text().contains("postgresql://clerk@/letters"));
        QVERIFY(!e.text().contains("secret"));
        // Using the recordset after the failed load reports the same connection error.
        QCOMPARE(CatchError([&] { data.Recordset().AddNew(); }).number(), 3151);
    }

    // UpdateControls must do two things here: put the stored text back and end the open edit.
    // Otherwise the move that follows would save "changed".
    void updateControlsDropsTypedChanges() {
        Bound b(kThree);
        b.data.Refresh();
        b.sender.setText("changed");
        b.rs().Edit();
        QVERIFY(b.data.DataChanged());
        b.data.UpdateControls();
        QCOMPARE(b.sender.text(), QString("Adams"));
        QCOMPARE(b.rs().EditMode(), 0);
        b.rs().MoveNext();
        QCOMPARE(b.Count("Sender = 'changed'"), 0);
    }

    // A lookup source keeps the rows written through the binder even when they no longer match.
    void selectSourceWithParameter() {
        Bound b(kThree);
        // The line break after SELECT and the bracketed names check that the source is still taken
        // as a query. The upper-case path matches the lower-case ones of Baker and Clark.
        b.data.SetRecordSource("SELECT\n* FROM [Letters] WHERE [Imagefile] = ?", {"/S/B.TIF"});
        b.data.Refresh();
        QCOMPARE(b.rs().RecordCount(), 2);
        QCOMPARE(b.sender.text(), QString("Baker"));
        b.rs().MoveLast();
        QCOMPARE(b.sender.text(), QString("Clark"));
        b.rs().AddNew();
        b.sender.setText("Filed");
        b.imagefile.setText("/archive/0001.tif");
        b.rs().Update();
        // Moving away and back shows that the new row stays in the set, making 3, although its
        // path does not match. Refresh runs the query again and leaves 2.
        b.rs().MoveFirst();
        b.rs().MoveLast();
        QCOMPARE(b.sender.text(), QString("Filed"));
        QCOMPARE(b.rs().RecordCount(), 3);
        b.data.Refresh();
        QCOMPARE(b.rs().RecordCount(), 2);
    }

    // An open query cursor (another window's result) does not lock out the binder's writes.
    void writesWhileAQueryIsOpen() {
        Bound b(kThree);
        auto other = DefaultWorkspace()->OpenDatabase(b.archive.path);
        auto cursor = other->OpenQuery("SELECT * FROM Letters");
        // The cursor is left on the first of three rows with more to read, so it is still open
        // during the write; afterwards it must be able to step on.
        QVERIFY(!cursor->Eof());
        b.data.Refresh();
        b.rs().Edit();
        b.sender.setText("Written");
        b.rs().Update();
        QCOMPARE(b.Count("Sender = 'Written'"), 1);
        cursor->MoveNext();
        QVERIFY(!cursor->Eof());
    }

    void badSourceAndDatabase() {
        Bound b(kThree);
        b.data.SetRecordSource("Nope");
        QCOMPARE(CatchError([&] { b.data.Refresh(); }).number(), int(ErrorNumber::ItemNotFound));
        Datacontrol none;
        none.SetDatabaseName(b.archive.dir.filePath("MISSING.MDB"));
        none.SetRecordSource("Letters");
        QCOMPARE(CatchError([&] { none.Refresh(); }).number(), 3024);
        // SQLite creates a missing file when it opens one by default, so the test also checks that
        // the failed load left no empty archive behind.
        QVERIFY(!QFileInfo::exists(b.archive.dir.filePath("MISSING.MDB")));
    }
};
FILOMAT_TEST(TestDatacontrol)
#include "tst_datacontrol.moc"
