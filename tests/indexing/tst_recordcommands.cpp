// The record commands of the entry window on real temporary archives.
#include "editform_fixture.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QLineEdit>

// Each test builds its own archive and then opens the window on it. The entry boxes follow the
// columns from zero, so in Docs box 1 is Title and box 2 is Pages, while the image path is also
// reached through ImagefileBox.
class TestRecordCommands : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    Editform* form = nullptr;

    // Docs(Imagefile, Title, Pages) with the given titles, one row each.
    void OpenDocs(const QStringList& titles) {
        fx->Create(QStringLiteral("Docs"),
                   {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}, {"Pages", "LONG"}});
        // The rows go in before the window opens, so it finds them on loading. The first title
        // gets "/scan/0.tif" and Pages 1, the second "/scan/1.tif" and Pages 2.
        for (int i = 0; i < titles.size(); ++i)
            fx->Exec(QStringLiteral("INSERT INTO Docs (Imagefile, Title, Pages) VALUES (?, ?, ?)"),
                     {QStringLiteral("/scan/%1.tif").arg(i), titles[i], i + 1});
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
    }
    QString Title() const { return form->Entry(1)->text(); }

private slots:
    void init() {
        Start();
        // One test object serves all the tests, so the pointer from the test before must not carry
        // over.
        form = nullptr;
    }
    void cleanup() { Stop(); }

    void browsingStopsAtBothEnds() {
        OpenDocs({"one", "two", "three"});
        form->FirstRecord();
        QCOMPARE(Title(), QStringLiteral("one"));
        // Already on the first row: the command stays there and neither wraps to "three" nor
        // clears the boxes.
        form->PriorRecord();
        QCOMPARE(Title(), QStringLiteral("one"));
        form->NextRecord();
        QCOMPARE(Title(), QStringLiteral("two"));
        // From "two" the first step reaches "three" and the second has nowhere to go, so the same
        // row stays shown.
        form->NextRecord();
        form->NextRecord();
        QCOMPARE(Title(), QStringLiteral("three"));
        form->LastRecord();
        QCOMPARE(Title(), QStringLiteral("three"));
        // Landing on "two" shows that the position was held on the last row itself, not one past
        // it.
        form->PriorRecord();
        QCOMPARE(Title(), QStringLiteral("two"));
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(fx->Count("Docs"), 3);
    }

    void browsingAnEmptyResultOnlyMovesTheFocus() {
        OpenDocs({});
        for (auto command : {&Editform::NextRecord, &Editform::PriorRecord, &Editform::FirstRecord,
                             &Editform::LastRecord}) {
            // The focus is put elsewhere on each pass, so finding it in box 0 afterwards is the
            // work of that command and not left from the one before.
            form->Entry(2)->setFocus();
            (form->*command)();
            QVERIFY(form->Entry(0)->hasFocus());
            QCOMPARE(Title(), QString());
        }
        // Browsing must not save the blank record on show as a new row.
        QCOMPARE(fx->Count("Docs"), 0);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void confirmSavesAndStartsANewRecord() {
        OpenDocs({});
        form->ImagefileBox()->setText(QStringLiteral("/docs/A1.tif"));
        form->Entry(1)->setText(QStringLiteral("Invoice"));
        form->Entry(2)->setText(QStringLiteral("3"));
        form->Entry(2)->setFocus();
        form->Confirm();
        QCOMPARE(fx->Count("Docs"), 1);
        // Joining the columns into one string checks all three with one query: title, pages and
        // image path give "Invoice|3|/docs/A1.tif".
        QCOMPARE(fx->Scalar("SELECT Title || '|' || Pages || '|' || Imagefile FROM Docs"),
                 QStringLiteral("Invoice|3|/docs/A1.tif"));
        QCOMPARE(Title(), QString());
        QVERIFY(form->Entry(0)->hasFocus());
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        // The saved row can be browsed to at once, without opening the window again.
        form->FirstRecord();
        QCOMPARE(Title(), QStringLiteral("Invoice"));
    }

    void confirmRemembersBoxesZeroToFifteen() {
        // Twenty fields put four boxes, 16 to 19, past the range that is remembered.
        FieldList fields = TextFields(20, 0);
        fx->Create(QStringLiteral("Wide"), fields);
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
        for (int i = 0; i < 20; ++i)
            form->Entry(i)->setText(QStringLiteral("a%1").arg(i));
        form->Confirm();
        QCOMPARE(App().RepeatValues.size(), 16);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(App().RepeatValues[i], QStringLiteral("a%1").arg(i));
        // Box 3 is left empty this time. An empty box does not overwrite what was remembered, so
        // place 3 keeps "a3" while its neighbours move on to "b4" and the rest.
        for (int i = 0; i < 20; ++i)
            form->Entry(i)->setText(i == 3 ? QString() : QStringLiteral("b%1").arg(i));
        form->Confirm();
        QCOMPARE(App().RepeatValues.size(), 16);
        QCOMPARE(App().RepeatValues[3], QStringLiteral("a3"));
        QCOMPARE(App().RepeatValues[4], QStringLiteral("b4"));
        QCOMPARE(App().RepeatValues[15], QStringLiteral("b15"));
        QCOMPARE(fx->Count("Wide"), 2);
    }

    void confirmThatCannotSave_data() {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusToUtility");
        // Text that is no number at all is a type mismatch, and the focus goes to the Utility
        // control.
        QTest::newRow("type mismatch") << "many"
                                       << "Incorrect format." << true;
        // This is a valid number but too large for the LONG column. It has a message of its own
        // and does not send the focus to Utility.
        QTest::newRow("overflow") << "1e20"
                                  << "Overflow" << false;
    }
    void confirmThatCannotSave() {
        QFETCH(QString, pages);
        QFETCH(QString, message);
        QFETCH(bool, focusToUtility);
        OpenDocs({"one"});
        form->ImagefileBox()->setText(QStringLiteral("/docs/A2.tif"));
        form->Entry(1)->setText(QStringLiteral("Letter"));
        form->Entry(2)->setText(pages);
        // Starting from box 0 gives the focus check below a known state to compare with.
        form->Entry(0)->setFocus();
        form->Confirm();
        const auto shown = dialogs.messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(shown[0].buttons, MsgButtons::OK);
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(form->Utility()->hasFocus(), focusToUtility);
        // Still the one row from OpenDocs: the failed save leaves no partial record behind.
        QCOMPARE(fx->Count("Docs"), 1);
        QCOMPARE(Title(), QStringLiteral("Letter")); // the typed text stays
        QCOMPARE(form->Entry(2)->text(), pages);
        form->Entry(2)->setText(QStringLiteral("2"));
        // Cleared by hand, so the zero checked afterwards shows that the second Confirm raised no
        // new failure, not that it resets the flag.
        App().RecordCommandFailed = 0;
        form->Confirm();
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        QCOMPARE(fx->Count("Docs"), 2);
        QCOMPARE(fx->Scalar("SELECT Title || Pages FROM Docs WHERE Imagefile = '/docs/A2.tif'"),
                 QStringLiteral("Letter2"));
    }

    void confirmOnABrowsedRowWritesIt() {
        OpenDocs({"one", "two"});
        form->FirstRecord();
        form->Entry(1)->setText(QStringLiteral("one, corrected"));
        form->Confirm();
        QVERIFY(dialogs.messages().isEmpty());
        // The count stays at two because Confirm updates the row being browsed; it inserts only
        // when a new record is on show.
        QCOMPARE(fx->Count("Docs"), 2);
        // The lowest rowid is the row inserted first, which is the one edited here.
        QCOMPARE(fx->Scalar("SELECT Title FROM Docs ORDER BY rowid"),
                 QStringLiteral("one, corrected"));
        QCOMPARE(Title(), QString());
    }

    void cloneCopiesEveryBoxAndTheImagefile() {
        OpenDocs({});
        form->ImagefileBox()->setText(QStringLiteral("/docs/A3.tif"));
        form->Entry(1)->setText(QStringLiteral("Contract"));
        // Clone first saves the record as Confirm does, then fills a new one with the same values.
        form->Clone();
        QCOMPARE(fx->Count("Docs"), 1);
        // The list has sixteen places however few fields the table has. Docs uses three, so place
        // 5 is empty.
        QCOMPARE(App().CloneValues.size(), 16);
        QCOMPARE(App().CloneValues[1], QStringLiteral("Contract"));
        QCOMPARE(App().CloneValues[5], QString());
        QCOMPARE(form->ImagefileBox()->text(), QStringLiteral("/docs/A3.tif"));
        QCOMPARE(Title(), QStringLiteral("Contract"));
        QVERIFY(form->Entry(0)->hasFocus());
        // The clone is a record of its own: changing its title and confirming adds a second row
        // with the same image path instead of rewriting the first.
        form->Entry(1)->setText(QStringLiteral("Contract, page 2"));
        form->Confirm();
        QCOMPARE(fx->Scalar("SELECT COUNT(*) FROM Docs WHERE Imagefile = '/docs/A3.tif'"),
                 QStringLiteral("2"));
    }

    // A record that cannot be saved is reported as Confirm reports it and not cloned:
    // no row, the typed text kept; once mended, Clone saves and clones it.
    void cloneThatCannotSave() {
        OpenDocs({});
        form->ImagefileBox()->setText(QStringLiteral("/docs/A3.tif"));
        form->Entry(1)->setText(QStringLiteral("Contract"));
        form->Entry(2)->setText(QStringLiteral("many"));
        form->Clone();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].text, QStringLiteral("Incorrect format."));
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(form->Utility()->hasFocus());
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(fx->Count("Docs"), 0);
        QCOMPARE(Title(), QStringLiteral("Contract"));
        QCOMPARE(form->Entry(2)->text(), QStringLiteral("many"));
        form->Entry(2)->setText(QStringLiteral("3"));
        // The failure flag is not cleared here first, so a flag left from the failed attempt must
        // not hold up the next one.
        form->Clone();
        // Still the one message from the first attempt, so the second ran without any.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(fx->Scalar("SELECT Imagefile || Title || Pages FROM Docs"),
                 QStringLiteral("/docs/A3.tifContract3"));
        QCOMPARE(Title(), QStringLiteral("Contract"));
        QCOMPARE(form->Entry(2)->text(), QStringLiteral("3"));
    }

    void deleteAsksFirst_data() {
        // The answer travels as an int and is cast back in the test, so the table needs no
        // metatype for MsgResult.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("cancel") << int(MsgResult::Cancel) << 2;
        QTest::newRow("ok") << int(MsgResult::OK) << 1;
    }
    void deleteAsksFirst() {
        QFETCH(int, answer);
        QFETCH(int, left);
        OpenDocs({"one", "two"});
        form->FirstRecord();
        // Set beforehand, because Delete asks its question before it returns.
        dialogs.answer(MsgResult(answer));
        form->Delete();
        const auto shown = dialogs.messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("Are you sure you want to delete this record?"));
        QCOMPARE(shown[0].buttons, MsgButtons::OKCancel);
        QCOMPARE(shown[0].icon, MsgIcon::Question);
        QCOMPARE(fx->Count("Docs"), left);
        // After Cancel the record stays on show as it was. After OK the boxes are blank and the
        // row left is "two", which proves that the browsed row went and not just any.
        if (left == 2) {
            QCOMPARE(Title(), QStringLiteral("one"));
        } else {
            QCOMPARE(Title(), QString());
            QCOMPARE(fx->Scalar("SELECT Title FROM Docs"), QStringLiteral("two"));
        }
    }

    void restoreAndClearDropTypedChanges() {
        OpenDocs({"one", "two"});
        // Clear puts this path into the image box of the blank record, so it is given a value that
        // no row holds.
        App().CurrentImageFile = QStringLiteral("/scan/current.tif");
        form->FirstRecord();
        form->Entry(1)->setText(QStringLiteral("changed"));
        // Restore reads the browsed row back into the boxes; the typed text is lost and the record
        // stays on show.
        form->Restore();
        QCOMPARE(Title(), QStringLiteral("one"));
        form->Entry(1)->setText(QStringLiteral("changed again"));
        // Clear drops the change too but moves to a blank record. The queries below show that
        // neither command wrote to the table.
        form->Clear();
        QCOMPARE(Title(), QString());
        QCOMPARE(form->ImagefileBox()->text(), QStringLiteral("/scan/current.tif"));
        QVERIFY(form->Entry(0)->hasFocus());
        QCOMPARE(fx->Count("Docs"), 2);
        QCOMPARE(fx->Scalar("SELECT Title FROM Docs ORDER BY rowid"), QStringLiteral("one"));
    }

    void updateShortcutConfirms() {
        OpenDocs({});
        form->Entry(1)->setFocus();
        QTest::keyClicks(form->Entry(1), QStringLiteral("Typed"));
        // The focus is still in the box when Ctrl+U arrives, so the typed text must be saved
        // without the box being left first.
        QTest::keyClick(form->Entry(1), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(fx->Count("Docs"), 1);
        QCOMPARE(fx->Scalar("SELECT Title FROM Docs"), QStringLiteral("Typed"));
    }
};
FILOMAT_TEST(TestRecordCommands)
#include "tst_recordcommands.moc"
