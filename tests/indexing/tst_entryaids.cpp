// The entry aids on the entry window over real temporary archives: AutoText from a real
// AUTOTEXT.MDB in the program folder, Repeat, templates, special characters, hard return,
// the Edit menu and the search by leading characters.
#include "editform_fixture.h"
#include "system/filelocations.h"
#include "indexing/entryaids.h"
#include "indexing/filingframe.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"
#include "tools/autotextarchive.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

// Drives the window as a clerk would, with keys, menu actions and answers queued in dialogs, which
// also logs messages, beeps and sent keys. A test that needs AUTOTEXT.MDB writes it with
// MakeAutoText, and OpenDocs must run before form is used.
class TestEntryAids : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    Editform* form = nullptr;

    // Docs(Imagefile, City, Title, Note memo) with the given rows of (City, Title).
    void OpenDocs(const QList<QStringList>& rows = {}) {
        // The order of the columns fixes the box numbers used in the tests: Entry(0) is Imagefile,
        // 1 City, 2 Title and 3 the memo Note.
        fx->Create("Docs", {{"Imagefile", "TEXT(255)"},
                            {"City", "TEXT(50)"},
                            {"Title", "TEXT(50)"},
                            {"Note", "MEMO"}});
        // Each row gets its own Imagefile, which BrowsedTitles needs to tell records apart. A null
        // title is stored as NULL and not as an empty text; the search tests depend on the
        // difference.
        for (int i = 0; i < rows.size(); ++i)
            fx->Exec("INSERT INTO Docs (Imagefile, City, Title) VALUES (?, ?, ?)",
                     {QString("/scan/%1.tif").arg(i), rows[i].value(0),
                      rows[i].value(1).isNull() ? QVariant() : QVariant(rows[i].value(1))});
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
    }
    QString autoTextFile() const { return fx->dir.filePath("AUTOTEXT.MDB"); }
    // May be called before or after the window opens, because the program looks for the file when
    // F2 is pressed.
    void MakeAutoText(const AutoTextArchive::Entries& entries) {
        AutoTextArchive::Create(autoTextFile(), entries);
    }
    QAction* action(const char* name) const { return form->findChild<QAction*>(name); }
    // Puts text into a box with the caret at caret (-1: at the end), the box focused.
    void TypeInto(int box, const QString& text, int caret = -1) {
        // The caret is set last because setText moves it to the end. setText also clears the box's
        // undo history, which editMenu counts on.
        QLineEdit* e = form->Entry(box);
        e->setFocus();
        QVERIFY(e->hasFocus());
        e->setText(text);
        e->setCursorPosition(caret < 0 ? int(text.size()) : caret);
    }
    // Counts over the whole log of the test, so a second key press adds to the earlier number.
    int tabsSent() const {
        int n = 0;
        for (const auto& c : dialogs.calls)
            n += c.kind == "SendKey" && c.key == Qt::Key_Tab;
        return n;
    }
    // The Title of every row the binder browses, first to last.
    QStringList BrowsedTitles() {
        // Takes the end as reached when NextRecord leaves the Imagefile text as it was; equal
        // titles in two rows therefore do not stop it early. The guard ends the loop after 20
        // records should that never happen, so a table browsed here must stay below that.
        QStringList titles;
        form->FirstRecord();
        for (int guard = 0; guard < 20; ++guard) {
            titles << form->Entry(2)->text();
            const QString before = form->Entry(0)->text();
            form->NextRecord();
            if (form->Entry(0)->text() == before) break;
        }
        return titles;
    }

private slots:
    void init() {
        Start();
        dialogs.deliverKeys = true;
        // Makes the fixture's temporary folder the program folder, where MakeAutoText puts its
        // archive. AppPath must be set before the locations are worked out from it, and it ends in
        // a slash.
        App().AppPath = fx->dir.path() + "/";
        App().Locations = ResolveFileLocations(App().AppPath, "filomat");
        form = nullptr;
    }
    void cleanup() { Stop(); }

    // The word is what follows the last blank, tab or line feed within the last 12 characters
    // before the caret. "a long wordhere" is first cut to "ong wordhere" and then to "wordhere".
    void autoTextWord_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("word");
        QTest::newRow("after a blank") << "to ny"
                                       << "ny";
        QTest::newRow("whole text") << "ny"
                                    << "ny";
        QTest::newRow("after a tab") << "x\tasap"
                                     << "asap";
        QTest::newRow("after a line feed") << "one\r\nre"
                                           << "re";
        QTest::newRow("last 12 of a long word") << "xxabcdefghijkl"
                                                << "abcdefghijkl";
        QTest::newRow("blank within the 12") << "a long wordhere"
                                             << "wordhere";
        QTest::newRow("blank before the 12") << "a verylongwordhere"
                                             << "ylongwordhere";
        QTest::newRow("ends in a blank") << "to "
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void autoTextWord() {
        QFETCH(QString, before);
        QFETCH(QString, word);
        // The expected word is cut to 12 characters as well, so the row with "ylongwordhere"
        // compares with "longwordhere".
        QCOMPARE(AutoTextWord(before), word.right(12));
    }

    // Only the first letter of the expansion can change, and only towards a capital: "NY" gives
    // "New york". A word that begins with a digit counts as a capital one, and an expansion that
    // begins with a sign stays as it is.
    void matchCapital_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("small word") << "ny"
                                    << "new york"
                                    << "new york";
        QTest::newRow("capital word") << "NY"
                                      << "new york"
                                      << "New york";
        QTest::newRow("capital expansion kept") << "ny"
                                                << "New York"
                                                << "New York";
        QTest::newRow("digit word") << "4u"
                                    << "for you"
                                    << "For you";
        QTest::newRow("code 91 not turned") << "X"
                                            << "[note]"
                                            << "[note]";
        QTest::newRow("accented expansion") << "E"
                                            << "élan"
                                            << "Élan";
    }
    void matchCapital() {
        QFETCH(QString, word);
        QFETCH(QString, expansion);
        QFETCH(QString, inserted);
        QCOMPARE(MatchCapital(word, expansion), inserted);
    }

    // F2 expands the word before the caret and moves on to the next box.
    void autoText_data() {
        QTest::addColumn<QString>("abbreviation");
        QTest::addColumn<QString>("expansion");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("result");
        QTest::newRow("ny") << "ny"
                            << "New York"
                            << "to ny" << -1 << "to New York";
        QTest::newRow("NY") << "NY"
                            << "new york"
                            << "NY" << -1 << "New york";
        // Two rules meet here: the lookup finds "ny" for the typed "Ny", and the capital N then
        // turns "new york" into "New york".
        QTest::newRow("case does not matter") << "ny"
                                              << "new york"
                                              << "to Ny" << -1 << "to New york";
        // The typed text has 14 characters and the abbreviation 12, so the leading "xx" is no part
        // of the word and stays in the box.
        QTest::newRow("last 12 characters") << "abcdefghijkl"
                                            << "alphabet"
                                            << "xxabcdefghijkl" << -1 << "xxalphabet";
        // With the caret at 2 the word is "ny"; the text behind the caret is kept.
        QTest::newRow("caret inside") << "ny"
                                      << "New York"
                                      << "ny office" << 2 << "New York office";
    }
    void autoText() {
        QFETCH(QString, abbreviation);
        QFETCH(QString, expansion);
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(QString, result);
        // The second entry makes sure that the lookup picks by abbreviation and does not just take
        // what the archive holds.
        MakeAutoText({{abbreviation, expansion}, {"re", "regarding"}});
        OpenDocs();
        TypeInto(1, typed, caret);
        QTest::keyClick(form->Entry(1), Qt::Key_F2);
        QCOMPARE(form->Entry(1)->text(), result);
        QCOMPARE(tabsSent(), 1);
        QVERIFY(form->Entry(2)->hasFocus());
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(dialogs.beeps(), 0);
        // The expansion is saved with the record.
        form->Confirm();
        // Docs was opened without rows, so the one City found here is that of the record Confirm
        // has just added.
        QCOMPARE(fx->Scalar("SELECT City FROM Docs"), result);
    }

    // No lookup for a blank word, no expansion for an unknown one: a beep, nothing else.
    void autoTextBeeps_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("unknown") << "to zz";
        QTest::newRow("blank word") << "to ";
        QTest::newRow("empty box") << "";
    }
    void autoTextBeeps() {
        QFETCH(QString, typed);
        MakeAutoText({{"ny", "New York"}});
        OpenDocs();
        TypeInto(1, typed);
        QTest::keyClick(form->Entry(1), Qt::Key_F2);
        QCOMPARE(form->Entry(1)->text(), typed);
        QCOMPARE(dialogs.beeps(), 1);
        QCOMPARE(tabsSent(), 0);
        QVERIFY(form->Entry(1)->hasFocus());
    }

    // A missing database is reported and tried again the next time; once open it stays.
    void autoTextDatabaseMissingThenPresent() {
        // No archive has been made yet, so the first F2 must fail. The window itself opens without
        // it.
        OpenDocs();
        TypeInto(1, "to ny");
        QTest::keyClick(form->Entry(1), Qt::Key_F2);
        QCOMPARE(dialogs.messages().size(), 1);
        // Only the path is put in capitals; the rest of the message keeps its small letters.
        QCOMPARE(dialogs.messages().first().text,
                 (fx->dir.path() + "/AUTOTEXT.MDB").toUpper() + " database does not exist.");
        QCOMPARE(dialogs.messages().first().icon, MsgIcon::Exclamation);
        QCOMPARE(form->Entry(1)->text(), QString("to ny"));
        // The flag stays 0 after a failure, which lets the next F2 try again.
        QCOMPARE(App().AutoTextOpen, int16_t(0));
        QCOMPARE(tabsSent(), 0);

        MakeAutoText({{"ny", "New York"}});
        TypeInto(1, "to ny");
        QTest::keyClick(form->Entry(1), Qt::Key_F2);
        QCOMPARE(form->Entry(1)->text(), QString("to New York"));
        // Still the one message from the first try: the second F2 found the file without the
        // window being opened anew.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(App().AutoTextOpen, int16_t(1));
        // Kept to compare with the database after the next expansion: the same object must serve
        // again, not a second opening of the file.
        const auto opened = App().AutoTextDatabase;
        QVERIFY(opened && opened->ReadOnly());

        TypeInto(2, "re ny");
        QTest::keyClick(form->Entry(2), Qt::Key_F2);
        QCOMPARE(form->Entry(2)->text(), QString("re New York"));
        QCOMPARE(App().AutoTextDatabase, opened);
    }

    // Repeat puts back what the last confirmed records held, box by box.
    void repeat() {
        // Confirm remembers the text of each filled box. The first one stores Boston and Invoice;
        // the second replaces Invoice with Reminder and passes over the empty City box.
        OpenDocs();
        form->Entry(1)->setText("Boston");
        form->Entry(2)->setText("Invoice");
        form->Confirm();
        form->Entry(2)->setText("Reminder"); // box 1 left empty: Boston stays remembered
        form->Confirm();
        TypeInto(1, "");
        QTest::keyClick(form->Entry(1), Qt::Key_F3);
        QCOMPARE(form->Entry(1)->text(), QString("Boston"));
        QVERIFY(form->Entry(2)->hasFocus());
        // No focus is set here: the first F3 has already moved on to box 2, and this one must act
        // there.
        QTest::keyClick(form->Entry(2), Qt::Key_F3);
        QCOMPARE(form->Entry(2)->text(), QString("Reminder"));
        // A box never remembered gets an empty text.
        TypeInto(3, "typed");
        QTest::keyClick(form->Entry(3), Qt::Key_F3);
        // Box 3 was empty at both confirms. Repeat still counts as done: the typed text goes, a
        // third Tab is sent and there is no beep.
        QCOMPARE(form->Entry(3)->text(), QString());
        QCOMPARE(tabsSent(), 3);
        QCOMPARE(dialogs.beeps(), 0);
    }

    // Boxes past 15 are never remembered: Repeat there puts nothing and beeps.
    void repeatPastBox15() {
        FieldList fields = TextFields(18, 0);
        fx->Create("Wide", fields);
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
        // Boxes count from 0, so this is the 17th. Confirm gets a filled text here to show that it
        // is passed over even then.
        form->Entry(16)->setText("x");
        form->Confirm();
        TypeInto(16, "kept");
        action("mnuRepeat")->trigger();
        QCOMPARE(form->Entry(16)->text(), QString("kept"));
        QCOMPARE(dialogs.beeps(), 1);
        QCOMPARE(tabsSent(), 0);
    }

    void templates() {
        OpenDocs();
        form->Entry(0)->setText("/scan/template.tif");
        form->Entry(1)->setText("Leeds");
        form->Entry(2)->setText("");
        form->Entry(3)->setText("note");
        action("mnuCreateTemplate")->trigger();
        // Every box is overwritten after the template was taken, so that a text found later can
        // only have come from the template.
        for (int i = 0; i < 4; ++i)
            form->Entry(i)->setText(QString("other %1").arg(i));
        form->Entry(1)->setFocus();
        // Ctrl+F3 posts the template, while F3 alone is Repeat.
        QTest::keyClick(form->Entry(1), Qt::Key_F3, Qt::ControlModifier);
        // The filled Imagefile box is left alone; the empty template text is put back too.
        QCOMPARE(form->Entry(0)->text(), QString("other 0"));
        QCOMPARE(form->Entry(1)->text(), QString("Leeds"));
        QCOMPARE(form->Entry(2)->text(), QString());
        QCOMPARE(form->Entry(3)->text(), QString("note"));
        // An empty Imagefile box takes the template's.
        form->Entry(0)->clear();
        action("mnuPostTemplate")->trigger();
        QCOMPARE(form->Entry(0)->text(), QString("/scan/template.tif"));
    }

    // Row i stands for code 160 + i: row 1 is 161, row 9 is 169 and row 95 is 255. With "(none)"
    // at row 0 that makes 96 rows. Each character has a blank before it in the list, so the
    // character to insert comes from SpecialCharacter and not from the row's text.
    void specialCharacterRows() {
        const QStringList rows = SpecialCharacterRows();
        QCOMPARE(rows.size(), 96);
        QCOMPARE(rows.first(), QString("(none)"));
        QCOMPARE(rows[1], QString(" \u00A1"));
        QCOMPARE(rows[9], QString(" \u00A9"));
        QCOMPARE(rows.last(), QString(" \u00FF"));
        QCOMPARE(SpecialCharacter(95), QChar(0xFF));
        QVERIFY(SpecialCharacter(0).isNull());
    }

    // The list inserts at the caret of the box that had the focus, and then goes away.
    void specialCharacterList() {
        OpenDocs();
        // The caret stands between M and n, where the missing letter belongs.
        TypeInto(1, "Mnchen", 1);
        action("mnuAscii")->trigger();
        QListWidget* list = form->Asciilist();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->geometry(), Twips::Rect(0, 480, 915, 2430));
        QCOMPARE(list->count(), 96);
        // The target box is noted as the list opens, so the character goes there whatever the
        // mouse does to the list.
        QCOMPARE(form->AsciiTargetIndex(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(92)).center()); // code 252
        QCOMPARE(form->Entry(1)->text(), QString("M\u00FCnchen"));
        // The caret moves from 1 to 2, behind the new character, so that typing can go on.
        QCOMPARE(form->Entry(1)->cursorPosition(), 2);
        QVERIFY(!list->isVisible());
        QVERIFY(form->Entry(1)->hasFocus());

        // "(none)" inserts nothing.
        action("mnuAscii")->trigger();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(form->Entry(1)->text(), QString("M\u00FCnchen"));
        QVERIFY(!list->isVisible());

        // With the keyboard: arrows choose, Enter takes.
        TypeInto(2, "");
        action("mnuAscii")->trigger();
        QCOMPARE(form->AsciiTargetIndex(), 2);
        // The keys go to the box, which keeps the focus while the list is open. Three steps down
        // from "(none)" reach row 3, code 163, the pound sign.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(form->Entry(2), Qt::Key_Down);
        QTest::keyClick(form->Entry(2), Qt::Key_Return);
        QCOMPARE(form->Entry(2)->text(), QString("\u00A3"));
        QVERIFY(!list->isVisible());
        QVERIFY(form->Entry(2)->hasFocus());

        // A box that loses the focus hides the list.
        action("mnuAscii")->trigger();
        QVERIFY(list->isVisible());
        // Leaving the box closes the list without taking the chosen row; the text of box 2 must
        // stay the same.
        form->Entry(3)->setFocus();
        QVERIFY(!list->isVisible());
        QCOMPARE(form->Entry(2)->text(), QString("\u00A3"));
    }

    // A memo box keeps the line break and saves it; a one-line box only beeps.
    void hardReturn() {
        OpenDocs();
        form->Entry(1)->setText("Leeds");
        TypeInto(3, "first line", 5);
        action("mnuHardReturn")->trigger();
        QCOMPARE(form->Entry(3)->text(), QString("first\r\n line"));
        // The break is two characters, carriage return and line feed, so the caret goes from 5 to
        // 7.
        QCOMPARE(form->Entry(3)->cursorPosition(), 7);
        TypeInto(2, "one line", 3);
        action("mnuHardReturn")->trigger();
        QCOMPARE(form->Entry(2)->text(), QString("one line"));
        // The count covers both boxes: the memo took its break silently, and the one beep belongs
        // to the one-line box.
        QCOMPARE(dialogs.beeps(), 1);
        form->Confirm();
        QCOMPARE(fx->Scalar("SELECT Note FROM Docs"), QString("first\r\n line"));
        QCOMPARE(fx->Scalar("SELECT Title FROM Docs"), QString("one line"));
    }

    // The Edit menu follows the focused box as it opens; its entries act on that box.
    void editMenu() {
        OpenDocs();
        QMenu* edit = form->findChild<QMenu*>("mnuEdit");
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The clipboard belongs to the whole desktop and may hold text from elsewhere; Paste is
        // off below only if it is empty.
        clipboard->clear();
        TypeInto(1, "Hello World");
        // The signals are sent by hand in place of opening the menu. The entries are switched on
        // or off at aboutToShow and all allowed again at aboutToHide, because a disabled action
        // would also ignore its shortcut key.
        emit edit->aboutToShow();
        QVERIFY(!action("mnuPaste")->isEnabled());
        QVERIFY(!action("mnuCut")->isEnabled());
        QVERIFY(!action("mnuCopy")->isEnabled());
        QVERIFY(!action("mnuUndo")->isEnabled()); // set by the program, not typed
        emit edit->aboutToHide();
        QVERIFY(action("mnuPaste")->isEnabled()); // the keys work again once it is closed

        form->Entry(1)->setSelection(6, 5);
        action("mnuCopy")->trigger();
        QCOMPARE(clipboard->text(), QString("World"));
        emit edit->aboutToShow();
        QVERIFY(action("mnuPaste")->isEnabled());
        QVERIFY(action("mnuCut")->isEnabled());
        QVERIFY(action("mnuCopy")->isEnabled());
        emit edit->aboutToHide();

        // Another text replaces the copied one, so that "World" on the clipboard afterwards proves
        // that Cut put it there. The selection from before the copy still stands.
        clipboard->setText("Earth");
        action("mnuCut")->trigger();
        QCOMPARE(form->Entry(1)->text(), QString("Hello "));
        QCOMPARE(clipboard->text(), QString("World"));
        emit edit->aboutToShow();
        QVERIFY(action("mnuUndo")->isEnabled());
        emit edit->aboutToHide();
        action("mnuUndo")->trigger();
        QCOMPARE(form->Entry(1)->text(), QString("Hello World"));

        TypeInto(2, "to ");
        action("mnuPaste")->trigger();
        QCOMPARE(form->Entry(2)->text(), QString("to World"));
        form->Entry(2)->selectAll();
        // Copies by key this time, to show that Ctrl+C reaches the focused box without the menu
        // having been opened.
        QTest::keyClick(form->Entry(2), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QString("to World"));
    }

    // The result is a LIKE pattern with the backslash as escape sign. A typed percent, underscore
    // or backslash gets one before it, and a last percent stands for the rest of the value: 50%
    // becomes 50\%%. The star has no meaning in LIKE and stays bare.
    void searchPattern_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "Sm"
                               << "Sm%";
        QTest::newRow("percent") << "50%"
                                 << "50\\%%";
        QTest::newRow("underscore") << "a_b"
                                    << "a\\_b%";
        QTest::newRow("star") << "*"
                              << "*%";
        QTest::newRow("backslash") << "c:\\"
                                   << "c:\\\\%";
        QTest::newRow("nothing") << ""
                                 << "%";
    }
    void searchPattern() {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QCOMPARE(LeadingCharactersPattern(typed), pattern);
    }

    // Search narrows the binder to the rows whose value begins with the typed characters.
    void search_data() {
        QTest::addColumn<QVariant>("answer"); // a null QVariant cancels
        QTest::addColumn<QStringList>("titles");
        // Capitals do not matter, so "st" finds Star and Stock, but "*star" is left out because
        // the match must begin at the first character.
        QTest::newRow("leading characters") << QVariant("st") << QStringList{"Star", "Stock"};
        QTest::newRow("percent matches itself") << QVariant("50%") << QStringList{"50% off"};
        QTest::newRow("underscore matches itself") << QVariant("a_") << QStringList{"a_b"};
        QTest::newRow("star matches itself") << QVariant("*") << QStringList{"*star"};
        QTest::newRow("blank answer")
            << QVariant("  ")
            << QStringList{"50% off", "500 units", "a_b", "axb", "*star", "Star", "Stock"};
        // Cancelling gives the same rows as a blank answer: those with a title. Row G, whose Title
        // is NULL, matches no pattern, not even a lone percent, and so is missing from both lists.
        QTest::newRow("cancel") << QVariant() << QStringList{"50% off", "500 units", "a_b",  "axb",
                                                             "*star",   "Star",      "Stock"};
    }
    void search() {
        QFETCH(QVariant, answer);
        QFETCH(QStringList, titles);
        OpenDocs({{"A", "50% off"},
                  {"B", "500 units"},
                  {"C", "a_b"},
                  {"D", "axb"},
                  {"E", "*star"},
                  {"F", "Star"},
                  {"G", QString()},
                  {"H", "Stock"}});
        // The answer must be waiting before the action runs, because the question is asked and
        // answered within trigger().
        dialogs.answers.enqueue(answer);
        // The focused box decides which field is searched; the prompt shows its name in capitals.
        form->Entry(2)->setFocus();
        action("mnuSearch")->trigger();
        const auto asked = dialogs.calls.first();
        QCOMPARE(asked.kind, QString("InputBox"));
        QCOMPARE(asked.title, QString("Search"));
        QCOMPARE(asked.text, QString("Enter one or several leading character(s).\r\n\r\n"
                                     "Search field: TITLE"));
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(BrowsedTitles(), titles);
        // Searching and browsing through the found rows must neither add nor remove a record.
        QCOMPARE(fx->Count("Docs"), 8);
    }

    // Nothing found: said so, and a new empty record stands ready.
    void searchFindsNothing() {
        OpenDocs({{"A", "Star"}});
        dialogs.answerText("zz");
        TypeInto(2, "");
        action("mnuSearch")->trigger();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().first().text, QString("No records found."));
        QCOMPARE(dialogs.messages().first().icon, MsgIcon::Exclamation);
        QCOMPARE(form->Binder().Recordset().EditMode(), 2);
        QCOMPARE(form->Entry(1)->text(), QString());
        form->Entry(1)->setText("Dover");
        form->Entry(2)->setText("new");
        form->Confirm();
        // Two records show that Confirm added the new one and did not write over Star.
        QCOMPARE(fx->Count("Docs"), 2);
    }

    // Away from the entry boxes the question comes with no prompt and changes nothing.
    void searchOutsideTheBoxes() {
        OpenDocs({{"A", "Star"}, {"B", "Stock"}});
        const QString source = form->Binder().RecordSource();
        dialogs.answerText("St");
        form->Filing()->Filenamebox()->setFocus();
        action("mnuSearch")->trigger();
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().kind, QString("InputBox"));
        QCOMPARE(dialogs.calls.first().text, QString());
        // The source is compared rather than the rows, since "St" fits both titles and a search
        // that did run would show the same records.
        QCOMPARE(form->Binder().RecordSource(), source);
    }
};
FILOMAT_TEST(TestEntryAids)
#include "tst_entryaids.moc"
