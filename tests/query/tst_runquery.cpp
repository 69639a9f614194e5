// The search of the Search Lite window through the window: checks, statement and grid.
#include "litesearch_fixture.h"
#include "tests/testmain.h"

#include <QTimer>
#include <sys/stat.h>

namespace {
// Small enough to list results by hand: two senders start with Mil, and the second has no amount,
// which shows how a null looks in the grid.
const QList<QVariantList> kLetters = {
    {"Miller", "1997-01-15", 150.0, 1, "/a/1.tif"},
    {"Mildred Bank", "1997-02-14", QVariant(), 2, "/a/2.tif"},
    {"First Bank", "1997-03-31", 100.0, 3, "/a/3.tif"},
};
} // namespace

// Drives the real window over a fresh archive for each test. RunQuery returns when the fill is
// over but handles events on the way, so tests that act during a fill start a timer first and let
// it fire inside that call.
class TestRunQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<LitesearchFixture> fx;
    // Not owned here. A test that unloads the window must take the new pointer from Show before it
    // uses this again.
    Litesearch* w = nullptr;

private slots:
    void init() {
        fx = std::make_unique<LitesearchFixture>();
        fx->Create();
        fx->AddLetters(kLetters);
        w = fx->Show();
    }
    void cleanup() {
        // The interval is static and outlives the window, so tests that set it to 0 would change
        // the ones after them. Qt Test runs cleanup even when a check failed midway, so the value
        // is put back here and not in the tests.
        Litesearch::FillEventsIntervalMs = 50;
        fx.reset();
    }

    void searchFillsTheGrid() {
        LitesearchFixture::SetRow(w, 0, 0, 1, "Mil");
        // A filter of nothing but blanks counts as an empty row: no question about spaces is asked
        // and its criterion stays empty.
        w->criteriabox(1)->setText(" ");
        w->findChild<QAction*>("mnuSearch")->trigger();
        QVERIFY(fx->dialogs.calls.isEmpty());
        Grid* g = w->Thegrid();
        QVERIFY(g->isVisible());
        QCOMPARE(App().QueryCriteria[0], QString("[Sender]  LIKE 'Mil*'"));
        QCOMPARE(App().QueryCriteria[1], QString());
        QCOMPARE(w->Selectbox()->selectedItems().size(), 4); // nothing chosen: all four
        QCOMPARE(LitesearchFixture::HeaderRow(g),
                 QStringList({"Sender", "Received", "Amount", "Pages", "Imagefile"}));
        // The last entry is the empty row that follows the results, so a column has one entry more
        // than there are records.
        QCOMPARE(LitesearchFixture::Column(g, 0), QStringList({"Miller", "Mildred Bank", ""}));
        // The amount stored as 150.0 is shown as 150; the null amount in the next row gives an
        // empty cell between two tabs.
        QCOMPARE(g->RowText(1), QString("Miller\t1997-01-15\t150\t1\t/a/1.tif"));
        QCOMPARE(g->RowText(2), QString("Mildred Bank\t1997-02-14\t\t2\t/a/2.tif"));
        QList<double> widths;
        QList<int> alignments, fixed;
        for (int c = 0; c < g->Cols(); ++c) {
            widths << g->ColWidth(c);
            alignments << g->ColAlignment(c);
            fixed << g->FixedAlignment(c);
        }
        QCOMPARE(widths, QList<double>({2400, 900, 900, 900, 4800}));
        // Pages, the integer column, is the one with alignment 1. Amount is a number too but keeps
        // 0, as text does.
        QCOMPARE(alignments, QList<int>({0, 0, 0, 1, 0}));
        QCOMPARE(fixed, QList<int>({0, 0, 0, 1, 0}));
        // Counted from 0, so with four fields shown the image file is column 4. It moves when
        // fewer fields are selected.
        QCOMPARE(App().ImagefileColumn, int16_t(4));
        QCOMPARE(g->Row(), 1);
        QCOMPARE(g->Col(), 4);
        QVERIFY(App().QueryRecordset);
        // A search that finds nothing: the header row and one empty row.
        w->Selectbox()->clearSelection();
        // Amount stays the one selected field for the rest of this test, so the later search also
        // has the image file in column 1.
        w->Selectbox()->item(2)->setSelected(true);
        LitesearchFixture::SetRow(w, 0, 2, 4, "1000");
        w->RunQuery();
        QCOMPARE(g->Rows(), 2);
        QCOMPARE(LitesearchFixture::HeaderRow(g), QStringList({"Amount", "Imagefile"}));
        QCOMPARE(g->RowText(1), QString("\t"));
        QCOMPARE(g->Row(), 1);
        // Both rows, joined by Or.
        w->Andor(1)->setChecked(true);
        LitesearchFixture::SetRow(w, 0, 2, 4, "150");
        // Amount of at least 150 finds the first letter and the page list finds the other two. The
        // blank is dropped from the list, but the values keep the order typed.
        LitesearchFixture::SetRow(w, 1, 3, 6, "3, 2");
        w->RunQuery();
        QCOMPARE(LitesearchFixture::Column(g, 1), QStringList({"/a/1.tif", "/a/2.tif", "/a/3.tif", ""}));
        QCOMPARE(App().QueryCriteria[1], QString("[Pages]  IN (3,2)"));
    }

    // A focus of -1 means the test doesn't look at the focus. A field or operator of -1 leaves
    // that box without a choice.
    void checksEndTheSearch_data() {
        QTest::addColumn<int>("field0");
        QTest::addColumn<int>("op0");
        QTest::addColumn<QString>("filter0");
        QTest::addColumn<int>("field1");
        QTest::addColumn<int>("op1");
        QTest::addColumn<QString>("filter1");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The rest of an empty row is ignored: field and operator are chosen in both rows here,
        // and it is the missing filter that is reported.
        QTest::newRow("both blank") << 0 << 1 << "   " << 1 << 1 << "" << "Please enter the filter." << -1;
        // The first row is complete, so the search gets past it and stops at the second, whose box
        // then has the focus.
        QTest::newRow("no field") << 0 << 1 << "Mil" << -1 << 1 << "x" << "Please specify the search field." << 1;
        QTest::newRow("no operator") << 0 << -1 << "Mil" << 1 << 1 << "" << "Please specify the operator." << 0;
        QTest::newRow("in without comma") << 3 << 6 << "1" << 1 << 1 << "" << "Values must be separated by a comma." << 0;
        QTest::newRow("not a date") << 0 << 1 << "M" << 1 << 0 << "13/45/97" << "Not a valid date." << 1;
        QTest::newRow("not a number") << 2 << 3 << "ten" << 1 << 1 << "" << "Not a valid number." << 0;
    }
    void checksEndTheSearch() {
        QFETCH(int, field0);
        QFETCH(int, op0);
        QFETCH(QString, filter0);
        QFETCH(int, field1);
        QFETCH(int, op1);
        QFETCH(QString, filter1);
        QFETCH(QString, message);
        QFETCH(int, focus);
        LitesearchFixture::SetRow(w, 0, field0, op0, filter0);
        LitesearchFixture::SetRow(w, 1, field1, op1, filter1);
        w->Selectbox()->item(0)->setSelected(true);
        // The focus starts in the other box, so finding it in the expected one proves that the
        // search moved it.
        w->criteriabox(focus == 0 ? 1 : 0)->setFocus();
        w->RunQuery();
        QCOMPARE(fx->Messages(), QStringList(message));
        QCOMPARE(fx->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        if (focus >= 0) QVERIFY(w->criteriabox(focus)->hasFocus());
        // A failed check ends the search before anything is opened or shown: the grid stays hidden
        // with its two starting rows.
        QVERIFY(!App().QueryRecordset);
        QVERIFY(!w->Thegrid()->isVisible());
        QCOMPARE(w->Thegrid()->Rows(), 2);
    }

    void statementTheEngineRejectsIsShown() {
        w->Selectbox()->item(3)->setSelected(true);
        // The filter has its comma and so passes the checks; the failure comes later, from the
        // statement. The message is the statement text itself, with the reason for it in the
        // title.
        LitesearchFixture::SetRow(w, 0, 3, 5, "5,10,15");
        w->RunQuery();
        QCOMPARE(fx->Messages(),
                 QStringList("SELECT [Pages],  [Imagefile] FROM [Letters] WHERE [Pages]  BETWEEN 5 AND 10,15"));
        QCOMPARE(fx->dialogs.messages()[0].title, QString("Error in SQL Statement"));
        QCOMPARE(fx->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        // The header is laid out and the grid shown although the statement failed, so the user
        // sees an empty result under the chosen fields.
        QCOMPARE(LitesearchFixture::HeaderRow(w->Thegrid()), QStringList({"Pages", "Imagefile"}));
        QCOMPARE(w->Thegrid()->Rows(), 2);
        QVERIFY(w->Thegrid()->isVisible());
        // A table that has gone: the same box.
        App().TableName = "Gone";
        // The table name is taken up at each search, not kept from when the window was shown, so
        // the same filter now fails on the missing table.
        w->RunQuery();
        QCOMPARE(fx->dialogs.messages().size(), 2);
        QCOMPARE(fx->dialogs.messages()[1].title, QString("Error in SQL Statement"));
    }

    void blankAroundTheFilter_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<int>("rows"); // -1: no search ran
        QTest::newRow("Yes removes them") << int(MsgResult::Yes) << "Mil" << 2;
        // The blanks become part of the pattern, and no sender starts with a blank, so the search
        // runs and finds nothing.
        QTest::newRow("No searches as typed") << int(MsgResult::No) << " Mil " << 0;
        QTest::newRow("Cancel ends the search") << int(MsgResult::Cancel) << " Mil " << -1;
    }
    void blankAroundTheFilter() {
        QFETCH(int, answer);
        QFETCH(QString, boxAfter);
        QFETCH(int, rows);
        LitesearchFixture::SetRow(w, 0, 0, 1, " Mil ");
        // The answer has to be queued before the search starts, because RunQuery asks the question
        // and waits for the reply before it returns.
        fx->dialogs.answer(MsgResult(answer));
        // Puts the focus elsewhere first, so that the Cancel case can show it coming back to the
        // box with the blanks.
        w->criteriabox(1)->setFocus();
        w->RunQuery();
        const auto m = fx->dialogs.messages();
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].text, QString("The filter has a leading or trailing space.  OK to remove the spaces?"));
        QCOMPARE(m[0].buttons, MsgButtons::YesNoCancel);
        QCOMPARE(w->criteriabox(0)->text(), boxAfter);
        if (rows < 0) {
            QVERIFY(w->criteriabox(0)->hasFocus());
            QVERIFY(!w->Thegrid()->isVisible());
        } else {
            QCOMPARE(w->Thegrid()->Rows(), rows + 2);
        }
    }

    void twelveFieldsNothingSelected() {
        App().Unload("Litesearch");
        FieldList fields;
        for (int i = 0; i < 12; ++i)
            fields.append({QStringLiteral("F%1").arg(i), "TEXT(12)"});
        // Placed in the middle, between F4 and F5, to show that the image file is left out of the
        // list of fields to select wherever it stands in the table.
        fields.insert(5, {"Imagefile", "TEXT(255)"});
        QFile::remove(fx->path);
        fx->Create("Wide", fields);
        w = fx->Show();
        LitesearchFixture::SetRow(w, 0, 0, 0, "x");
        w->RunQuery();
        // With nothing chosen, at most ten fields are selected, F0 to F9. The image file is added
        // to these, which makes 11 columns.
        QCOMPARE(w->Selectbox()->selectedItems().size(), 10);
        QVERIFY(!w->Selectbox()->item(10)->isSelected());
        QCOMPARE(w->Thegrid()->Cols(), 11);
        QCOMPARE(w->Thegrid()->TextAt(0, 9), QString("F9"));
        QCOMPARE(w->Thegrid()->ColWidth(3), 1200.0);
        QVERIFY(fx->dialogs.messages().isEmpty());
    }

    void fieldPastTheHundredthCannotBeSearched() {
        App().Unload("Litesearch");
        QFile::remove(fx->path);
        fx->Create("Huge", [] {
            FieldList f{{"Imagefile", "TEXT(255)"}};
            for (int i = 1; i <= 101; ++i)
                f.append({QStringLiteral("F%1").arg(i), "TEXT(10)"});
            return f;
        }());
        w = fx->Show();
        // The two lists count differently: the field box includes the image file at 0, so F101 is
        // 101 there, while the selection list leaves it out and has F101 at 100.
        w->Selectbox()->item(100)->setSelected(true); // shown, but not searched
        LitesearchFixture::SetRow(w, 0, 101, 0, "x");
        w->RunQuery();
        QCOMPARE(fx->Messages(), QStringList("The field F101 cannot be searched."));
        QVERIFY(w->criteriabox(0)->hasFocus());
        // The refusal comes before the query is opened but after the columns are laid out:
        // TEXT(10) has already given the column its width of 1000.
        QVERIFY(!App().QueryRecordset);
        QCOMPARE(w->Thegrid()->ColWidth(0), 1000.0); // its width from the table's definition
    }

    void escDuringTheFill_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stops");
        QTest::newRow("Yes stops") << int(MsgResult::Yes) << true;
        QTest::newRow("No goes on") << int(MsgResult::No) << false;
        QTest::newRow("Cancel goes on") << int(MsgResult::Cancel) << false;
    }
    void escDuringTheFill() {
        QFETCH(int, answer);
        QFETCH(bool, stops);
        QList<QVariantList> many;
        for (int i = 0; i < 500; ++i)
            many.append({QStringLiteral("Many %1").arg(i), QVariant(), 1.0, 1, QStringLiteral("/m/%1.tif").arg(i)});
        fx->AddLetters(many);
        // With no wait between rounds of event handling, the timer gets its turns while 500 rows
        // are being filled. At the usual interval the fill might end before the key is pressed.
        Litesearch::FillEventsIntervalMs = 0;
        int fires = 0;
        QTimer keys;
        connect(&keys, &QTimer::timeout, this, [&] {
            // Counts to the 20th turn so that some rows are in the grid by then, and presses the
            // key once, as a second press would ask again.
            if (++fires == 20) QTest::keyClick(w->Thegrid(), Qt::Key_Escape);
        });
        keys.start(0);
        fx->dialogs.answer(MsgResult(answer));
        LitesearchFixture::SetRow(w, 0, 0, 1, "Many");
        w->Selectbox()->item(0)->setSelected(true);
        w->RunQuery();
        keys.stop();
        QCOMPARE(fx->Messages(), QStringList("Are you sure you want to stop?"));
        QCOMPARE(fx->dialogs.messages()[0].buttons, MsgButtons::YesNoCancel);
        QCOMPARE(fx->dialogs.messages()[0].icon, MsgIcon::Question);
        // Takes off the header row and the empty row at the end. Record n is in row n + 1, so the
        // last filled row holds Many filled - 1.
        const int filled = w->Thegrid()->Rows() - 2;
        if (stops) {
            QVERIFY(filled > 0 && filled < 500);
        } else {
            QCOMPARE(filled, 500);
        }
        // The rows filled so far stay, in order, with the empty row after them.
        QCOMPARE(w->Thegrid()->TextAt(filled, 0), QStringLiteral("Many %1").arg(filled - 1));
        QCOMPARE(w->Thegrid()->RowText(filled + 1), QString("\t"));
        QCOMPARE(w->StopRequested, int16_t(stops ? 1 : 0)); // the next search clears it
        QVERIFY(w->Thegrid()->isVisible());
    }

    void escWhileIdleDoesNotStopTheNextSearch() {
        QList<QVariantList> many;
        for (int i = 0; i < 50; ++i)
            many.append({QStringLiteral("Many %1").arg(i), QVariant(), 1.0, 1, "/m.tif"});
        fx->AddLetters(many);
        Litesearch::FillEventsIntervalMs = 0;
        w->criteriabox(0)->setFocus();
        QTest::keyClick(w->criteriabox(0), Qt::Key_Escape);
        // Pressed outside a fill, Esc sets the flag without asking. The next search has to clear
        // it at its start, or the fill would take it for a request to stop.
        QCOMPARE(w->StopRequested, int16_t(1));
        LitesearchFixture::SetRow(w, 0, 0, 1, "Many");
        w->Selectbox()->item(0)->setSelected(true);
        w->RunQuery();
        QVERIFY(fx->dialogs.calls.isEmpty());
        QCOMPARE(w->Thegrid()->Rows(), 52);
    }

    void deleteDuringTheFillKeepsTheRestInOrder() {
        QList<QVariantList> many;
        for (int i = 0; i < 400; ++i)
            many.append({QStringLiteral("Many %1").arg(i, 3, 10, QChar('0')), QVariant(), 1.0, 1,
                         QStringLiteral("/m/%1.tif").arg(i)});
        fx->AddLetters(many);
        Litesearch::FillEventsIntervalMs = 0;
        int fires = 0;
        QTimer keys;
        Grid* g = w->Thegrid();
        // Twice during the fill: rows 3 to 5 selected, Delete.
        connect(&keys, &QTimer::timeout, this, [&] {
            ++fires;
            // Row 1 holds record 000, so rows 3 to 5 are records 002 to 004 the first time. The
            // rows below move up, and the second time the same rows hold 005 to 007.
            if (fires != 30 && fires != 60) return;
            g->SetRow(3);
            g->SetSelection(3, 0, 5, 0);
            g->setFocus();
            QTest::keyClick(g, Qt::Key_Delete);
        });
        keys.start(0);
        LitesearchFixture::SetRow(w, 0, 0, 1, "Many");
        w->Selectbox()->item(0)->setSelected(true);
        w->RunQuery();
        keys.stop();
        // Makes sure both deletions happened while the fill was running; with fewer turns of the
        // timer the counts below would mean nothing.
        QVERIFY(fires >= 60);
        QVERIFY(fx->dialogs.calls.isEmpty());
        // Every record but the six removed, in order, then the empty row.
        QCOMPARE(g->Rows(), 400 - 6 + 2);
        QStringList expected;
        for (int i = 0; i < 400; ++i)
            if (i < 2 || i > 7) expected << QStringLiteral("Many %1").arg(i, 3, 10, QChar('0'));
        expected << "";
        QCOMPARE(LitesearchFixture::Column(g, 0), expected);
        // The file path kept with a row must move along with it: after six deletions, row 3 holds
        // record 008 and its path. New rows must also go in at the end as it is now, not where it
        // was before the deletion.
        QCOMPARE(g->RowData(3), QString("/m/8.tif"));
        QCOMPARE(g->RowData(g->Rows() - 2), QString("/m/399.tif"));
    }

    // A damaged page part-way through the table: the rows read so far stay, and the
    // failure is said rather than passing as a shorter result.
    void aFillThatFailsPartWaySaysWhy() {
        QList<QVariantList> many;
        for (int i = 0; i < 3000; ++i)
            many.append({QStringLiteral("Many %1 ").arg(i) + QString(100, 'x'), QVariant(), 1.0, 1,
                         QStringLiteral("/m/%1.tif").arg(i)});
        fx->AddLetters(many);
        // The window, the recordset, the table definition and the database are let go before the
        // file is overwritten, so that the search reads the damaged page from disk over a new
        // connection.
        App().Unload("Litesearch");
        App().QueryRecordset.reset();
        App().QueryTableDef.reset();
        App().QueryDatabase.reset();
        {
            QFile f(fx->path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 pages = f.size() / 4096;
            QVERIFY(pages > 20);
            // Rounds to a page boundary, so that one whole page is spoilt and its neighbours stay
            // readable. With 101 pages, this is page 50 counted from 0, far from the start of the
            // file, which is needed to open it.
            QVERIFY(f.seek((pages / 2) * 4096));
            f.write(QByteArray(4096, char(0x55)));
        }
        w = fx->Show();
        LitesearchFixture::SetRow(w, 0, 0, 1, "Many");
        w->Selectbox()->item(0)->setSelected(true);
        w->RunQuery();
        const QStringList m = fx->Messages();
        QCOMPARE(m.size(), 1);
        QVERIFY2(m[0].contains("malformed") || m[0].contains("damaged") || m[0].contains("corrupt"),
                 qPrintable(m[0]));
        const int rows = w->Thegrid()->Rows() - 2;
        // Some rows must have come through and some must be missing. Otherwise the damage was met
        // too early or not at all, and the test would prove nothing.
        QVERIFY(rows > 0 && rows < 3000);
        QCOMPARE(w->Thegrid()->TextAt(rows, 0).left(9), QStringLiteral("Many %1 ").arg(rows - 1).left(9));
    }

    void numbersMatchAsShown_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("found");
        // The expected lists show Length, the selected field, even where Weight is searched. They
        // end with the grid's empty row, so a search without a match gives that one entry.
        QTest::newRow("double includes .0: none shows it") << 0 << 2 << ".0" << QStringList{""};
        QTest::newRow("double starts with 7") << 0 << 1 << "7" << QStringList{"7", "75.5", ""};
        QTest::newRow("double includes 5") << 0 << 2 << "5" << QStringList{"75.5", ""};
        // Widened to a double, the single 0.1 is 0.10000000149..., which contains 01. The match
        // has to go by the shown 0.1, which doesn't.
        QTest::newRow("single includes 01") << 1 << 2 << "01" << QStringList{""};
        QTest::newRow("single starts with 0.1") << 1 << 1 << "0.1" << QStringList{"7", ""};
    }
    void numbersMatchAsShown() {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, filter);
        QFETCH(QStringList, found);
        App().Unload("Litesearch");
        App().QueryRecordset.reset();
        App().QueryTableDef.reset();
        App().QueryDatabase.reset(); // the connection to the file about to go
        QFile::remove(fx->path);
        fx->Create("Measures", {{"Length", "DOUBLE"}, {"Weight", "SINGLE"}, {"Imagefile", "TEXT(255)"}});
        const Error e = CatchError([&] {
            auto db = DefaultWorkspace()->OpenDatabase(fx->path);
            // Goes through float on purpose, so that the column holds the widened single and not
            // the double 0.1.
            db->Execute("INSERT INTO Measures VALUES (?, ?, ?)", {7.0, double(float(0.1)), "/a.tif"});
            db->Execute("INSERT INTO Measures VALUES (?, ?, ?)", {75.5, double(float(2.5)), "/b.tif"});
        });
        QVERIFY2(e.number() == 0, qPrintable(e.text()));
        w = fx->Show();
        w->Selectbox()->item(0)->setSelected(true);
        LitesearchFixture::SetRow(w, 0, field, op, filter);
        w->RunQuery();
        QVERIFY(fx->dialogs.calls.isEmpty());
        QCOMPARE(LitesearchFixture::Column(w->Thegrid(), 0), found);
    }

    void aReadOnlyArchiveIsSearched() {
        App().Unload("Litesearch");
        QFile f(fx->path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Keeps the bytes as they were, for the comparison at the end that proves the search wrote
        // nothing to the archive.
        const QByteArray before = f.readAll();
        f.close();
        QVERIFY(::chmod(QFile::encodeName(fx->path).constData(), 0444) == 0);
        w = fx->Show();
        QVERIFY(fx->dialogs.calls.isEmpty());
        // The four letter fields and the image file, which can be searched although it isn't
        // offered for selection.
        QCOMPARE(w->Fieldbox(0)->count(), 5);
        LitesearchFixture::SetRow(w, 0, 0, 1, "Mil");
        w->Selectbox()->item(0)->setSelected(true);
        w->RunQuery();
        QVERIFY(fx->dialogs.calls.isEmpty());
        QCOMPARE(LitesearchFixture::Column(w->Thegrid(), 0), QStringList({"Miller", "Mildred Bank", ""}));
        QVERIFY(App().QueryDatabase->ReadOnly());
        // The connection is closed before the file is read again, so that anything written on
        // closing would be noticed as well.
        App().Unload("Litesearch");
        App().QueryRecordset.reset();
        App().QueryDatabase.reset();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        ::chmod(QFile::encodeName(fx->path).constData(), 0644);
    }

    void aNewSearchEndsTheFillUnderWay() {
        QList<QVariantList> many;
        for (int i = 0; i < 300; ++i)
            many.append({QStringLiteral("Many %1").arg(i), QVariant(), 1.0, 1, "/m.tif"});
        fx->AddLetters(many);
        Litesearch::FillEventsIntervalMs = 0;
        int fires = 0;
        QTimer again;
        connect(&again, &QTimer::timeout, this, [&] {
            // On the 10th turn a second search starts inside the first one's fill and runs to its
            // end before the first goes on. The count keeps later turns, including those during
            // the second fill, from starting more.
            if (++fires != 10) return;
            w->criteriabox(0)->setText("First");
            w->RunQuery();
        });
        again.start(0);
        LitesearchFixture::SetRow(w, 0, 0, 1, "Many");
        w->Selectbox()->item(0)->setSelected(true);
        w->RunQuery();
        again.stop();
        // The first fill must notice on its return that the grid now belongs to another search,
        // and stop without adding rows. If it went on, more Many rows would follow First Bank.
        QCOMPARE(LitesearchFixture::Column(w->Thegrid(), 0), QStringList({"First Bank", ""}));
        QVERIFY(!w->Filling());
    }
};

FILOMAT_TEST(TestRunQuery)
#include "tst_runquery.moc"
