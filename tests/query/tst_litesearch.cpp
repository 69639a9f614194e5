// The Search Lite window: its load sequence, saved defaults, menus and keys.
#include "litesearch_fixture.h"
#include "system/profile.h"
#include "shell/picturebutton.h"
#include "shell/ports/queryport.h"
#include "tests/testmain.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>

// Each test builds its table with Create(), loads the window with Show() and reads the widgets
// back. Loading happens once: while the window is loaded, another Show() only brings it forward. A
// test that changes the table, the database or the settings file therefore has to unload the
// window before the change can be seen. Menu entries are found by object name and triggered
// directly, without opening the menu.
class TestLitesearch : public QObject {
    Q_OBJECT
    std::unique_ptr<LitesearchFixture> fx;

    static QStringList Items(const QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    // With selectedOnly the result is the selection in list order, whatever the order in which the
    // entries were selected.
    static QStringList Items(const QListWidget* list, bool selectedOnly = false) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            if (!selectedOnly || list->item(i)->isSelected()) items << list->item(i)->text();
        return items;
    }

private slots:
    void init() { fx = std::make_unique<LitesearchFixture>(); }
    void cleanup() { fx.reset(); }

    void loadFillsTheListsFromTheTable() {
        // "imagefile" stands third here, before "Pages", so its absence from the Selectbox shows
        // that it is left out by name, in any case, and not by position.
        fx->Create("Letters", {{"Sender", "TEXT(40)"}, {"Received", "DATETIME"},
                               {"imagefile", "TEXT(255)"}, {"Pages", "SHORT"}});
        Litesearch* w = fx->Show();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Search Lite"));
        QCOMPARE(w->property("Tag").toString(), QString("SQL2"));
        QCOMPARE(App().Form("Litesearch"), w);
        QCOMPARE(fx->main->MdiArea()->activeSubWindow(), w);
        const QStringList all = {"Sender", "Received", "imagefile", "Pages"};
        QCOMPARE(Items(w->Fieldbox(0)), all);
        QCOMPARE(Items(w->Fieldbox(1)), all);
        QCOMPARE(Items(w->Selectbox()), QStringList({"Sender", "Received", "Pages"}));
        QCOMPARE(Items(w->Operatorbox(1)),
                 QStringList({"IS EXACTLY", "STARTS WITH", "INCLUDES", "IS LESS/EQUALTHAN",
                              "IS MORE/EQUALTHAN", "IS BETWEEN", "IS IN"}));
        QVERIFY(fx->dialogs.messages().isEmpty()); // a lower-case imagefile counts
        // The first index chooses what is told about a field and the second is the field: [0][1]
        // is the type of Received, and [1][0] the size of Sender, the 40 of TEXT(40).
        QCOMPARE(App().QueryFieldInfo[0][1], int16_t(FieldType::DateTime));
        QCOMPARE(App().QueryFieldInfo[1][0], int16_t(40));
        QVERIFY(App().QueryDatabase);
        QCOMPARE(App().QueryTableDef->Name(), QString("Letters"));
        // No saved defaults: the first and second field, STARTS WITH, nothing listed.
        QCOMPARE(w->Fieldbox(0)->currentIndex(), 0);
        QCOMPARE(w->Fieldbox(1)->currentIndex(), 1);
        QCOMPARE(w->Operatorbox(0)->currentText(), QString("STARTS WITH"));
        QCOMPARE(w->Operatorbox(1)->currentText(), QString("STARTS WITH"));
        QVERIFY(w->Selectbox()->selectedItems().isEmpty());
        QVERIFY(w->Andor(0)->isChecked());
        QVERIFY(!w->Thegrid()->isVisible());
        QVERIFY(w->criteriabox(0)->hasFocus());
        // Places in twips, the window at the frame's top left and sized to the screen.
        QCOMPARE(w->Thebutton(1)->geometry(), Twips::Rect(420, 30, 360, 330));
        QCOMPARE(w->criteriabox(0)->geometry(), Twips::Rect(120, 1890, 2955, 315));
        QCOMPARE(w->Operatorbox(1)->geometry(), Twips::Rect(3420, 1320, 2895, 300));
        QCOMPARE(w->Selectbox()->geometry(), Twips::Rect(6540, 420, 1635, 1785));
        QCOMPARE(w->Thegrid()->pos(), Twips::Point(180, 2520));
        QCOMPARE(w->pos(), QPoint(0, 0));
        // The grid takes what the screen leaves after fixed margins, so the expected size is
        // worked out from the screen and not written as a number.
        QCOMPARE(w->Thegrid()->size(), Twips::Size(Twips::ScreenWidth() - 120 - 360,
                                                   Twips::ScreenHeight() - 1320 - 3300));
        QCOMPARE(w->Label(1)->font().pointSizeF(), 9.75);
        QVERIFY(w->Label(2)->font().bold());
        // Showing it again only brings it forward.
        w->criteriabox(1)->setText("kept");
        QCOMPARE(fx->Show(), w);
        QCOMPARE(w->criteriabox(1)->text(), QString("kept"));
        // Still 4 and not 8: the second Show() has not filled the lists again.
        QCOMPARE(w->Fieldbox(0)->count(), 4);
    }

    void anotherTableClosesTheWindowAndTheNextShowRebuildsIt() {
        fx->Create();
        auto db = DefaultWorkspace()->OpenDatabase(fx->path);
        CreateTable(*db, "Invoices", {{"Number", "LONG"}, {"Imagefile", "TEXT(255)"}});
        Litesearch* w = fx->Show();
        QCOMPARE(w->Fieldbox(0)->count(), 5);
        // What the database selection does when a new table is confirmed.
        App().TableName = "Invoices";
        Query().CloseLitesearch();
        // Closing only schedules the window's deletion. Until the deferred delete is delivered,
        // Instance() would still find the old window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Litesearch::Instance());
        QVERIFY(!fx->main->Thebutton(8)->isVisibleTo(fx->main.get()));
        w = fx->Show();
        // The rebuilt window holds the new table's fields only, with nothing left over from the
        // five of Letters.
        QCOMPARE(Items(w->Fieldbox(0)), QStringList({"Number", "Imagefile"}));
        QCOMPARE(Items(w->Selectbox()), QStringList({"Number"}));
        QVERIFY(fx->main->Thebutton(8)->isVisibleTo(fx->main.get()));
    }

    void tableWithoutImagefileWarnsAndStaysOpen() {
        fx->Create("Notes", {{"Title", "TEXT(20)"}, {"Pages", "SHORT"}});
        Litesearch* w = fx->Show();
        // The message gives the table name in capitals, though the table was created as "Notes".
        QCOMPARE(fx->Messages(),
                 QStringList("The NOTES database table does not have a field called "
                             "'Imagefile'.  You will not be able to do a search."));
        QCOMPARE(fx->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QCOMPARE(Items(w->Selectbox()), QStringList({"Title", "Pages"}));
        QVERIFY(Litesearch::Instance());
        // A table that is not there: the same message.
        App().Unload("Litesearch");
        // The window was unloaded first, since Show() would otherwise return the loaded one with
        // the lists of Notes.
        App().TableName = "Gone";
        w = fx->Show();
        QCOMPARE(w->Fieldbox(0)->count(), 0);
        // The first 32 characters reach exactly to "does not", enough to show the message and the
        // table it names.
        QCOMPARE(fx->Messages().last().left(32), QString("The GONE database table does not"));
        // A missing database: empty lists and what keeps it from opening, said once.
        App().Unload("Litesearch");
        const QString gone = fx->dir.filePath("gone.mdb");
        App().DatabaseName = gone;
        w = fx->Show();
        QCOMPARE(w->Fieldbox(0)->count(), 0);
        // Messages 0 and 1 belong to the two tables above. Comparing the whole rest with a single
        // entry proves that the failure is reported once, without the missing-field message after
        // it.
        QCOMPARE(fx->Messages().mid(2), QStringList("Could not find file '" + gone + "'."));
        // Trying to open a missing database must not create an empty one.
        QVERIFY(!QFile::exists(gone));
    }

    // Field and operator values count from 0, and -1 as a result means no selection. List counts
    // from 1 and runs over the Selectbox, which lacks Imagefile: "1,3" selects Sender and Amount.
    // A value missing from the file falls back to fields 0 and 1 and to operator 1, STARTS WITH.
    void savedDefaults_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("field1");
        QTest::addColumn<int>("field2");
        QTest::addColumn<int>("operator1");
        QTest::addColumn<int>("operator2");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("positions and a list")
            << QByteArray("[QueryDefault]\nField1=2\nField2=0\nOperator1=6\nOperator2=0\nList=1,3\n")
            << 2 << 0 << 6 << 0 << QStringList{"Sender", "Amount"};
        // The 0 in the list names no entry and is passed over, while 2 selects Received.
        QTest::newRow("section in another case, list 0,2")
            << QByteArray("[querydefault]\nList=0,2\n") << 0 << 1 << 1 << 1 << QStringList{"Received"};
        // There are five fields and seven operators, so 9, -1 and 7 lie outside and leave the
        // boxes empty. The "x" is no number and counts as 0, which selects the first operator.
        QTest::newRow("outside the lists: no selection")
            << QByteArray("[QueryDefault]\nField1=9\nField2=-1\nOperator1=7\nOperator2=x\nList=9,,a\n")
            << -1 << -1 << -1 << 0 << QStringList{};
        // The 3 at the end is cut off and the zeros before it give field 0; read in full, the
        // value would select field 3.
        QTest::newRow("read with room for 4 characters") << QByteArray("[QueryDefault]\nField1=00003\n")
            << 0 << 1 << 1 << 1 << QStringList{};
        // 29 characters are read: "1,1,1,1,1,1,1,1,1,1,1,1,1,1,3" and the 4 after it is cut.
        QTest::newRow("list cut at 29 characters")
            << QByteArray("[QueryDefault]\nList=1,1,1,1,1,1,1,1,1,1,1,1,1,1,34\n") << 0 << 1 << 1 << 1
            << QStringList{"Sender", "Amount"};
    }
    void savedDefaults() {
        QFETCH(QByteArray, ini);
        QFETCH(int, field1);
        QFETCH(int, field2);
        QFETCH(int, operator1);
        QFETCH(int, operator2);
        QFETCH(QStringList, listed);
        fx->Create();
        // Written before Show(), because the defaults are read while the window loads.
        fx->WriteIni(ini);
        Litesearch* w = fx->Show();
        QCOMPARE(w->Fieldbox(0)->currentIndex(), field1);
        QCOMPARE(w->Fieldbox(1)->currentIndex(), field2);
        QCOMPARE(w->Operatorbox(0)->currentIndex(), operator1);
        QCOMPARE(w->Operatorbox(1)->currentIndex(), operator2);
        QCOMPARE(Items(w->Selectbox(), true), listed);
    }

    void saveSettingWritesTheSectionAndTheNextLoadReadsIt() {
        fx->Create();
        fx->WriteIni("; kept\n[Windows]\nWidth=75\n");
        Litesearch* w = fx->Show();
        w->Fieldbox(0)->setCurrentIndex(3);
        // An empty choice is a setting too: it is saved as -1 and must come back as no selection,
        // not as the default field.
        w->Fieldbox(1)->setCurrentIndex(-1);
        w->Operatorbox(0)->setCurrentIndex(5);
        w->Selectbox()->item(0)->setSelected(true);
        w->Selectbox()->item(2)->setSelected(true);
        w->Selectbox()->item(3)->setSelected(true);
        QAction* save = w->findChild<QAction*>("mnuSaveSetting");
        save->trigger();
        QFile f(App().IniFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Line ends are made equal before comparing. The comment and the other section must
        // survive, with the new section after a blank line. The selected entries 0, 2 and 3 are
        // written as 1,3,4, and Operator2=1 is the default that was never touched.
        QCOMPARE(QString::fromUtf8(f.readAll()).replace("\r\n", "\n"),
                 QString("; kept\n[Windows]\nWidth=75\n\n[Querydefault]\nField1=3\nField2=-1\n"
                         "Operator1=5\nOperator2=1\nList=1,3,4\n"));
        // A successful save says nothing.
        QVERIFY(fx->dialogs.calls.isEmpty());
        App().Unload("Litesearch");
        w = fx->Show();
        QCOMPARE(w->Fieldbox(0)->currentIndex(), 3);
        QCOMPARE(w->Fieldbox(1)->currentIndex(), -1);
        QCOMPARE(Items(w->Selectbox(), true), QStringList({"Sender", "Amount", "Pages"}));
        // Nothing selected writes an empty List.
        w->Selectbox()->clearSelection();
        w->findChild<QAction*>("mnuSaveSetting")->trigger();
        // The fallback "none" tells an entry that is missing from one that is there but empty;
        // only the latter gives an empty string.
        QCOMPARE(Profile::ReadText("QueryDefault", "List", "none", 30, App().IniFile), QString());
        // A settings file that cannot be written: said, and left as it was.
        const QString ini = App().IniFile;
        QVERIFY(QFile::remove(ini));
        // A folder in the file's place makes the write fail whatever rights the user running the
        // test has.
        QVERIFY(QDir().mkdir(ini));
        w->findChild<QAction*>("mnuSaveSetting")->trigger();
        QCOMPARE(fx->Messages(), QStringList("Cannot save the settings to " + ini + ": it is a folder"));
        QCOMPARE(fx->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(QFileInfo(ini).isDir());
        QVERIFY(QDir(ini).removeRecursively());
    }

    void menusButtonsAndKeys() {
        fx->Create();
        Litesearch* w = fx->Show();
        // Each menu is flattened to one line, with "-" for a separator and the shortcut after its
        // entry, so that texts, order and keys are checked together.
        QStringList bar;
        for (QAction* m : w->MenuBar()->actions()) {
            QStringList entries;
            for (QAction* a : m->menu()->actions())
                entries << (a->isSeparator() ? "-" : a->text() + (a->shortcut().isEmpty() ? "" : " " + a->shortcut().toString()));
            bar << m->text() + ": " + entries.join(", ");
        }
        QCOMPARE(bar, QStringList({"&File: &Search F8, Show &Image F12, &Clear, -, E&xit",
                                   "&Setup: Save &Setting, -, System Setup, &Preferences",
                                   "&Help: Online &Help, &TechInfo, Technical &Support"}));
        // The toolbar's query buttons show while the window is loaded.
        QVERIFY(fx->main->Thebutton(7)->isVisibleTo(fx->main.get()));
        QVERIFY(fx->main->Thebutton(8)->isVisibleTo(fx->main.get()));
        // Hover texts, pressed and released pictures.
        const QStringList hovers = {"Search (F8)", "Display image (F12)", "Clear all"};
        for (int i = 0; i < 3; ++i) {
            QTest::mouseMove(w->Thebutton(i), QPoint(5, 5));
            QCOMPARE(w->yellowbox()->text(), hovers[i]);
            QTest::mousePress(w->Thebutton(i), Qt::LeftButton);
            // Three pictures belong to each button: the one in use at i, the released one at i +
            // 20 and the pressed one at i + 40. The press must copy the last of these to the
            // button.
            QCOMPARE(w->Thebutton(i)->pixmap().toImage(), w->Thebutton(i + 40)->pixmap().toImage());
            // Released outside: no click (the search and the Open dialog are tested elsewhere).
            QTest::mouseRelease(w->Thebutton(i), Qt::LeftButton, {}, QPoint(-40, -40));
            QCOMPARE(w->Thebutton(i)->pixmap().toImage(), w->Thebutton(i + 20)->pixmap().toImage());
        }
        // Moving over an empty part of the window must clear the hover text of the last button.
        QTest::mouseMove(w->ClientArea(), QPoint(600, 5));
        QCOMPARE(w->yellowbox()->text(), QString());
        // The clear button empties both filters; a chosen field moves the focus to its filter.
        w->criteriabox(0)->setText("a");
        w->criteriabox(1)->setText("b");
        QTest::mouseClick(w->Thebutton(2), Qt::LeftButton);
        QCOMPARE(w->criteriabox(0)->text() + w->criteriabox(1)->text(), QString());
        // The signal is emitted by hand because setting the index from code does not send
        // activated().
        emit w->Fieldbox(1)->activated(2);
        QVERIFY(w->criteriabox(1)->hasFocus());
        // Esc anywhere in the window asks the fill to stop, even while idle.
        QTest::keyClick(w->Selectbox(), Qt::Key_Escape);
        // The key is sent to the Selectbox, so the window has to catch Esc wherever the focus is.
        QCOMPARE(w->StopRequested, int16_t(1));
        // Help sends F1; Exit closes and the query buttons go.
        w->findChild<QAction*>("mnuOnlineHelp")->trigger();
        // The scripted dialogs record the key that Help sends, so no help viewer has to open.
        QCOMPARE(fx->dialogs.calls.last().kind, QString("SendKey"));
        QCOMPARE(fx->dialogs.calls.last().key, int(Qt::Key_F1));
        w->findChild<QAction*>("mnuExit")->trigger();
        // As after CloseLitesearch(), the window is gone only once its deferred deletion has been
        // delivered.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Litesearch::Instance());
        QVERIFY(!fx->main->Thebutton(7)->isVisibleTo(fx->main.get()));
        QVERIFY(!fx->main->Thebutton(8)->isVisibleTo(fx->main.get()));
    }
};

FILOMAT_TEST(TestLitesearch)
#include "tst_litesearch.moc"
