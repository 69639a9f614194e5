// The entry window on real temporary archives: the generated column, the load refusals,
// the entry boxes, the picture buttons and the menus.
#include "editform_fixture.h"
#include "indexing/filingframe.h"
#include "shell/picturebutton.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>

namespace {
// Base is the palette role for the background of a text box, which the window changes with the
// focus.
QColor BoxColor(QLineEdit* box) {
    return box->palette().color(QPalette::Base);
}

// The offscreen platform moves no real pointer, so the move is delivered directly.
void Hover(QWidget* w) {
    // The same point is given in the widget's own coordinates and in those of the screen, as a
    // mouse event carries both.
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
} // namespace

// QObject has to stay the first base, as moc requires. The other base supplies the archive fixture
// fx and the scripted dialogs, and Start and Stop set them up and take them down around each test.
class TestEditform : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    // 1 when the database selection window has been brought up, else 0.
    static int DatabaseformShown() {
        // The form may be missing altogether or exist hidden; both give 0. The number is compared
        // directly with a column of the refusal table.
        QWidget* w = App().Form(QStringLiteral("Databaseform"));
        return w && w->isVisible() ? 1 : 0;
    }

    // Creates the table and opens the window through its port, as the program does. The result is
    // null if the window refused to load, so callers check it before use.
    Editform* Open(const QString& table, const FieldList& fields) {
        fx->Create(table, fields);
        Indexing().ShowEditform();
        return Editform::Instance();
    }

private slots:
    void init() { Start(); }
    void cleanup() {
        // A refused load or F9 may have brought up the selection window. It is unloaded before the
        // fixture with its archive is taken down.
        App().Unload(QStringLiteral("Databaseform"));
        Stop();
    }

    // The limit lies between these two rows: the sixteenth field brings the scroll bar, and the
    // window is then 6975 twips high, less than the 7050 it has with 15 fields.
    void windowHeightAndScrollBar_data() {
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<int>("height");
        QTest::newRow("15 fields") << 15 << false << 7050;
        QTest::newRow("16 fields") << 16 << true << 6975;
    }
    void windowHeightAndScrollBar() {
        QFETCH(int, fields);
        QFETCH(bool, scrollBar);
        QFETCH(int, height);
        Editform* form = Open(QStringLiteral("Docs"), TextFields(fields, 2));
        QVERIFY(form);
        QCOMPARE(form->Layout().windowHeight, height);
        // Lets pending layout and show events run, so that the sizes read below are the final
        // ones.
        QCoreApplication::processEvents();
        // The window height includes 450 twips outside the client area: 7050 leaves 6600. Of that
        // the field panel gets 7050 - 2100 = 4950 without a scroll bar and a fixed 4935 with one.
        QCOMPARE(form->ClientArea()->height(), Twips::ToPixels(height - 450));
        QCOMPARE(form->VScroll1()->isVisible(), scrollBar);
        QCOMPARE(form->Picture2()->height(), Twips::ToPixels(scrollBar ? 4935 : height - 2100));
        // The casts give both sides the same type, which QCOMPARE needs.
        QCOMPARE(App().EditFieldCount, int16_t(fields));
        QCOMPARE(App().ImagefileEntryIndex, int16_t(2));
        QCOMPARE(form->Entry(fields - 1)->isVisible(), true);
        // The box after the last field exists but is hidden, so an index one past the end is still
        // a valid box here.
        QCOMPARE(form->Entry(fields)->isVisible(), false);
        const double width = form->Layout().windowWidth();
        QCOMPARE(form->ClientArea()->width(), Twips::ToPixels(width - 120));
        // QRect::right() is one pixel short of the true edge, hence the + 1. The window ends 60
        // twips before the right edge of the screen.
        QCOMPARE(form->geometry().right() + 1, Twips::ToPixels(Twips::ScreenWidth() - 60));
        QCOMPARE(form->y(), 1);
        if (!scrollBar)
            QCOMPARE(form->Picture2()->geometry().bottom() + 1, form->ClientArea()->height());
        if (scrollBar)
            QCOMPARE(form->VScroll1()->x(), Twips::ToPixels(form->Layout().columnWidth + 30));
    }

    void columnByFieldTypes() {
        Editform* form = Open(QStringLiteral("Docs"), {{"Imagefile", "TEXT(255)"},
                                                       {"Short", "TEXT(36)"},
                                                       {"Longer", "TEXT(37)"},
                                                       {"Pages", "LONG"},
                                                       {"Notes", "MEMO"},
                                                       {"Filed", "DATETIME"}});
        QVERIFY(form);
        QCOMPARE(form->Tag(), QStringLiteral("Edit"));
        QCOMPARE(form->property("Tag").toString(), QStringLiteral("Edit"));
        QCOMPARE(App().Form(QStringLiteral("Editform")), form);
        QCOMPARE(form->mdiArea(), fx->area);
        const QStringList names = {"Imagefile", "Short", "Longer", "Pages", "Notes", "Filed"};
        // Width follows type and length: numbers and dates take 900 twips and a memo 4000. Text of
        // 36 characters takes 3900, and one character more already gives the full 4000.
        const QList<int> widths = {4000, 3900, 4000, 900, 4000, 900};
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(form->Thelabel(i)->text(), names[i]);
            QCOMPARE(form->Entry(i)->width(), Twips::ToPixels(widths[i]));
            // The boxes stand in one column, 300 twips apart from 90 on, so the third, with i = 2,
            // is at 690.
            QCOMPARE(form->Entry(i)->geometry().topLeft(), Twips::Point(1440, 90 + 300 * i));
        }
        // Typing 40 characters into the TEXT(36) field shows that the box takes its limit from the
        // table.
        QTest::keyClicks(form->Entry(1), QString(40, QLatin1Char('x'))); // typing stops at 36
        QCOMPARE(form->Entry(1)->text().size(), 36);
        QCOMPARE(form->Thelabel(6)->text(), QString());
        // The inner panel is as wide as the labels, the widest box and a margin together: 1440 +
        // 4000 + 120 = 5560 twips.
        QCOMPARE(form->Picture1()->width(), Twips::ToPixels(1440 + 4000 + 120));
        QCOMPARE(form->ImagefileBox(), form->Entry(0));
    }

    // A label too narrow for its name is aligned left, so that the beginning stays readable, and
    // carries the whole name as a tool tip. A name that fits stays aligned right and gets no tip.
    void longFieldNameShowsItsBeginning() {
        const QString name = QStringLiteral("CorrespondentReferenceNumberOfTheLetter");
        Editform* form =
            Open(QStringLiteral("Docs"), {{"Imagefile", "TEXT(255)"}, {name, "TEXT(10)"}});
        QVERIFY(form);
        QCOMPARE(form->Thelabel(1)->text(), name);
        QCOMPARE(form->Thelabel(1)->toolTip(), name);
        QVERIFY(form->Thelabel(1)->alignment() & Qt::AlignLeft);
        QCOMPARE(form->Thelabel(0)->toolTip(), QString());
        QVERIFY(form->Thelabel(0)->alignment() & Qt::AlignRight);
    }

    void lowerCaseImagefileAccepted() {
        Editform* form =
            Open(QStringLiteral("Docs"), TextFields(3, 1, QStringLiteral("imagefile")));
        QVERIFY(form);
        // The field is found whatever its case, and its index, not its spelling, is what the
        // window keeps.
        QCOMPARE(App().ImagefileEntryIndex, int16_t(1));
        QVERIFY(dialogs.messages().isEmpty());
    }

    void fortyFieldsShowThirty() {
        // The window shows the first 30 fields. Imagefile is put at index 29, the last place where
        // it is still found; the refusal test puts it one place further.
        Editform* form = Open(QStringLiteral("Docs"), TextFields(40, 29));
        QVERIFY(form);
        QCOMPARE(App().EditFieldCount, int16_t(30));
        QVERIFY(form->Entry(29)->isVisible());
        QCOMPARE(form->Thelabel(29)->text(), QStringLiteral("Imagefile"));
    }

    void loadRefusals_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("selectionShown");
        // Five of the six cases share one message and bring up the selection window. A table
        // without a usable Imagefile field has its own message, with no icon, and leaves that
        // window closed.
        const QString select = QStringLiteral("Please select the database.");
        QTest::newRow("no database chosen")
            << "nodatabase" << select << int(MsgIcon::Exclamation) << 1;
        QTest::newRow("no table chosen") << "notable" << select << int(MsgIcon::Exclamation) << 1;
        QTest::newRow("missing file") << "missingfile" << select << int(MsgIcon::Exclamation) << 1;
        QTest::newRow("not a database")
            << "notadatabase" << select << int(MsgIcon::Exclamation) << 1;
        QTest::newRow("missing table")
            << "missingtable" << select << int(MsgIcon::Exclamation) << 1;
        QTest::newRow("Imagefile in position 31")
            << "imagefile31"
            << "There is no 'Imagefile' field in the DOCS database.  The database table MUST "
               "include a field "
               "called 'Imagefile'.  That field will contain the image file path name."
            << int(MsgIcon::None) << 0;
    }
    void loadRefusals() {
        QFETCH(QString, how);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(int, selectionShown);
        // Starts from a good archive with its table chosen, and the lines below then spoil one
        // thing. For imagefile31 the table has 40 fields with Imagefile at index 30, just beyond
        // the 30 that are loaded.
        fx->Create(QStringLiteral("Docs"),
                   TextFields(how == "imagefile31" ? 40 : 3, how == "imagefile31" ? 30 : 0));
        if (how == "nodatabase") App().DatabaseName.clear();
        if (how == "notable") App().TableName.clear();
        if (how == "missingfile") App().DatabaseName = fx->dir.filePath(QStringLiteral("none.mdb"));
        if (how == "missingtable") App().TableName = QStringLiteral("Other");
        if (how == "notadatabase") {
            QFile f(fx->dir.filePath(QStringLiteral("text.mdb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file exists and has some size, so it is its content that has to be refused, not
            // its absence.
            f.write(QByteArray(4096, 'x'));
            f.close();
            App().DatabaseName = f.fileName();
        }
        Indexing().ShowEditform();
        // The refused window is deleted later, not at once. The event is handled here so that
        // neither the instance nor its frame in the MDI area should remain.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Editform::Instance(), nullptr);
        QVERIFY(fx->area->subWindowList().isEmpty());
        const auto shown = dialogs.messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(int(shown[0].icon), icon);
        QCOMPARE(shown[0].buttons, MsgButtons::OK);
        QCOMPARE(DatabaseformShown(), selectionShown);
    }

    void fileNameBoxRemembersItsText() {
        // Set before the window is opened, since the box takes its text from App() while loading.
        // In the other direction a change in the box goes to App() at once, which is how the text
        // outlives the window.
        App().FileNameBoxText = QStringLiteral("ABC00001");
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        QCOMPARE(form->Filing()->Filenamebox()->text(), QStringLiteral("ABC00001"));
        QCOMPARE(form->Filing()->geometry(), Twips::Rect(60, 360, 4515, 1245));
        form->Filing()->Filenamebox()->setText(QStringLiteral("XYZ"));
        QCOMPARE(App().FileNameBoxText, QStringLiteral("XYZ"));
        App().Unload(QStringLiteral("Editform"));
        // The instance is gone once its deferred delete has run. Without this the next
        // ShowEditform could meet the old window instead of building a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(Editform::Instance(), nullptr);
        QCOMPARE(Editform::LastActivatedImage(), QStringLiteral("xxxyyyzzz"));
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
        QCOMPARE(form->Filing()->Filenamebox()->text(), QStringLiteral("XYZ"));
    }

    void anotherTableRebuildsTheColumn() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        // The second table goes into the same archive, so the database name stays and the table
        // name alone changes.
        auto db = DefaultWorkspace()->OpenDatabase(fx->path);
        CreateTable(*db, QStringLiteral("Letters"),
                    {{"Sender", "TEXT(40)"}, {"IMAGEFILE", "TEXT(255)"}});
        App().TableName =
            QStringLiteral("Letters"); // as confirming the selection does, which unloads the window
        App().Unload(QStringLiteral("Editform"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
        QCOMPARE(App().EditFieldCount, int16_t(2));
        QCOMPARE(form->Thelabel(0)->text(), QStringLiteral("Sender"));
        QCOMPARE(form->ImagefileBox(), form->Entry(1));
        // Docs had three fields and Letters has two, so a visible third box would be left over
        // from the former table.
        QVERIFY(!form->Entry(2)->isVisible());
        // Opening again must replace the window in the MDI area, not add another.
        QCOMPARE(fx->area->subWindowList().size(), 1);
    }

    void entryBoxChecks() {
        Editform* form = Open(QStringLiteral("Docs"), {{"Imagefile", "TEXT(255)"},
                                                       {"Pages", "LONG"},
                                                       {"Filed", "DATETIME"},
                                                       {"Title", "TEXT(50)"}});
        QVERIFY(form);
        QLineEdit* pages = form->Entry(1);
        pages->setFocus();
        QVERIFY(pages->hasFocus());
        QCOMPARE(BoxColor(pages), QColor(0xFF, 0xFF, 0x80));
        QCOMPARE(form->FocusedEntryIndex(), 1);
        // A number field does not let go of text that is no number: there is one beep, the focus
        // comes back and the text stays for correction.
        QTest::keyClicks(pages, QStringLiteral("abc"));
        form->Entry(3)->setFocus();
        QCOMPARE(dialogs.beeps(), 1);
        QVERIFY(pages->hasFocus());
        QCOMPARE(pages->text(), QStringLiteral("abc"));

        // Blanks alone count as no entry. The box is left without a beep and emptied, and its
        // colour returns to white.
        pages->setText(QStringLiteral("   "));
        form->Entry(3)->setFocus();
        QVERIFY(form->Entry(3)->hasFocus());
        QCOMPARE(pages->text(), QString());
        QCOMPARE(BoxColor(pages), QColor(Qt::white));
        QCOMPARE(dialogs.beeps(), 1);

        QLineEdit* filed = form->Entry(2);
        filed->setFocus();
        // A date in this form passes, whereas the word below is held back with the second beep.
        filed->setText(QStringLiteral("1997-02-15"));
        form->Entry(3)->setFocus();
        QVERIFY(form->Entry(3)->hasFocus());
        filed->setFocus();
        filed->setText(QStringLiteral("soon"));
        form->Entry(3)->setFocus();
        QVERIFY(filed->hasFocus());
        QCOMPARE(dialogs.beeps(), 2);
    }

    // The text the window shows for a stored value of any field type leaves its box
    // without a beep, and saving it again keeps the stored value.
    void shownTextOfEveryTypeLeavesItsBox_data() {
        // The Imagefile field has no value here, so values[0] belongs to field 1 of the table and
        // values[9] to field 10.
        QTest::addColumn<QVariantList>("values"); // one per field of the table below
        QTest::newRow("true, positive, date")
            << QVariantList{-1, 200, 12, 123456, 12.5, 1.25, 2.5e10, "1997-02-15", "text", "memo"};
        QTest::newRow("false, negative, date and time")
            << QVariantList{0, 0, -32768, -7, -0.0001, -3.5, -1e-5, "2026-12-20 13:05:00",
                            "12abc", "many words"};
    }
    void shownTextOfEveryTypeLeavesItsBox() {
        QFETCH(QVariantList, values);
        const FieldList fields{{"Imagefile", "TEXT(255)"}, {"Done", "YESNO"},
                               {"Copies", "BYTE"},         {"Shelf", "SHORT"},
                               {"Folio", "LONG"},          {"Fee", "CURRENCY"},
                               {"Ratio", "SINGLE"},        {"Weight", "DOUBLE"},
                               {"Filed", "DATETIME"},      {"Title", "TEXT(50)"},
                               {"Notes", "MEMO"}};
        fx->Create(QStringLiteral("Docs"), fields);
        fx->Exec(QStringLiteral("INSERT INTO Docs VALUES ('/a.tif', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 values);
        const QString all = QStringLiteral("SELECT * FROM Docs");
        // Opens the archive anew at each call, so the row comes from the database and not from
        // what the window holds.
        auto Row = [&] {
            QStringList row;
            auto c = DefaultWorkspace()->OpenDatabase(fx->path)->OpenQuery(all);
            for (int i = 0; i < int(fields.size()); ++i)
                row << c->Value(i).toString();
            return row;
        };
        // The row is read back rather than built from the values, because the archive may return a
        // value in another form than it was given.
        const QStringList stored = Row();
        Indexing().ShowEditform();
        Editform* form = Editform::Instance();
        QVERIFY(form);
        form->FirstRecord();
        QCOMPARE(form->Entry(1)->text(), values[0].toInt() ? "True" : "False");
        // Starts at 1, as field 0 is the image path. Each box is left for the next one, and the
        // last, index 10, for box 0. A box that rejects its own text would take the focus back and
        // fail the check.
        for (int i = 1; i < int(fields.size()); ++i) {
            QLineEdit* box = form->Entry(i);
            QVERIFY2(!box->text().isEmpty(), qPrintable(fields[i].first));
            box->setFocus();
            form->Entry(i == int(fields.size()) - 1 ? 0 : i + 1)->setFocus();
            QVERIFY2(!box->hasFocus(), qPrintable(fields[i].first + " " + box->text()));
        }
        QCOMPARE(dialogs.beeps(), 0);
        form->Entry(9)->setText(QStringLiteral("changed")); // so that Update writes the row
        form->Confirm();
        QVERIFY(dialogs.messages().isEmpty());
        QStringList expected = stored;
        // Index 9 is Title in the row as well as among the boxes. The other columns went through
        // the boxes as text and must come back unchanged.
        expected[9] = QStringLiteral("changed");
        QCOMPARE(Row(), expected);
    }

    void keysAndLabelsMoveTheFocus() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(4, 0));
        QVERIFY(form);
        // With this set, a sent key is not just recorded but also reaches the window. Return is
        // turned into a Tab, and without the delivery the focus would stay where it is.
        dialogs.deliverKeys = true;
        form->Entry(0)->setFocus();
        QTest::keyClick(form->Entry(0), Qt::Key_Return);
        QVERIFY(form->Entry(1)->hasFocus());
        QCOMPARE(dialogs.calls.last().kind, QStringLiteral("SendKey"));
        QCOMPARE(dialogs.calls.last().key, int(Qt::Key_Tab));
        QTest::keyClick(form->Entry(1), Qt::Key_Down);
        QVERIFY(form->Entry(2)->hasFocus());
        QTest::keyClick(form->Entry(2), Qt::Key_Up);
        QVERIFY(form->Entry(1)->hasFocus());
        form->Entry(0)->setFocus();
        // In the first box there is nothing above to go to, so the focus stays.
        QTest::keyClick(form->Entry(0), Qt::Key_Up);
        QVERIFY(form->Entry(0)->hasFocus());
        form->Entry(3)->setFocus();
        QTest::keyClick(form->Entry(3), Qt::Key_Down); // box 4 is hidden
        QVERIFY(form->Entry(3)->hasFocus());
        // A label acts for its box: clicking label 2 puts the focus into entry 2.
        QTest::mouseClick(form->Thelabel(2), Qt::LeftButton);
        QVERIFY(form->Entry(2)->hasFocus());
    }

    void scrollBarMovesTheInnerPanel() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(20, 0));
        QVERIFY(form);
        QScrollBar* bar = form->VScroll1();
        QCOMPARE(bar->maximum(), 12);
        QCOMPARE(bar->pageStep(), 11);
        // The focus goes to an entry box and then away from the column. Scrolling has to bring it
        // back to the box used last, which is box 5.
        form->Entry(5)->setFocus();
        form->Utility()->setFocus();
        bar->setValue(3);
        // One step of the bar moves the panel by 375 twips: 3 steps give 1125 and the full 12 give
        // 4500. The values are negative because the panel moves up.
        QCOMPARE(form->Picture1()->y(), Twips::ToPixels(-1125));
        QVERIFY(form->Entry(5)->hasFocus());
        bar->setValue(12);
        QCOMPARE(form->Picture1()->y(), Twips::ToPixels(-4500));
    }

    void pictureButtons() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        // Listed by button index, not by place. From left to right the buttons are prior at 60,
        // next at 420, clear at 780 and confirm at 1140, each 360 twips wide.
        const QStringList hover = {"Clear screen", "Confirm transaction", "Next record",
                                   "Prior record"};
        const QList<int> lefts = {780, 1140, 420, 60};
        for (int i = 0; i < 4; ++i) {
            PictureButton* b = form->Thebutton(i);
            QCOMPARE(b->objectName(), QStringLiteral("Thebutton_%1").arg(i));
            QCOMPARE(b->geometry(), Twips::Rect(lefts[i], 15, 360, 330));
            Hover(b);
            QCOMPARE(form->Actionbox()->text(), hover[i]);
            // Moving on to the text box itself takes the hint away, so the next button starts from
            // an empty text.
            Hover(form->Actionbox());
            QCOMPARE(form->Actionbox()->text(), QString());
            QVERIFY(!b->pixmap().isNull());
            // The picture fills the button: 360 by 330 twips at 15 twips to the pixel are 24 by 22
            // pixels.
            QCOMPARE(b->pixmap().size(), QSize(24, 22));
            // The buttons come in three groups of four. Those at i + 4 hold the released pictures
            // and those at i + 8 the pressed ones; both groups stay hidden and serve as stores.
            QCOMPARE(b->pixmap().toImage(), form->Thebutton(i + 4)->pixmap().toImage());
            QVERIFY(!form->Thebutton(i + 4)->isVisible());
            QVERIFY(!form->Thebutton(i + 8)->isVisible());
        }
        PictureButton* clear = form->Thebutton(0);
        const QImage released = clear->pixmap().toImage();
        QTest::mousePress(clear, Qt::LeftButton);
        QCOMPARE(clear->pixmap().toImage(), form->Thebutton(8)->pixmap().toImage());
        QVERIFY(clear->pixmap().toImage() != released);
        // The text is entered while the button is held down. Finding it gone after the release
        // shows that the command runs on release, not on press.
        form->Entry(1)->setText(QStringLiteral("typed"));
        QTest::mouseRelease(clear, Qt::LeftButton);
        QCOMPARE(clear->pixmap().toImage(), released);
        QCOMPARE(form->Entry(1)->text(), QString()); // the click cleared the screen
    }

    // Captions are compared exactly, with their mnemonic signs and the blank after Repeat. An
    // empty shortcut means that the entry must have none.
    void menus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("update") << "mnuUpdate"
                                << "&Update Record"
                                << "Ctrl+U";
        QTest::newRow("update next") << "mnuUpdateNext"
                                     << "&Update + Next"
                                     << "Ctrl+N";
        QTest::newRow("update commit") << "mnuUpdateCommit"
                                       << "Update &AND Commit"
                                       << "Ctrl+F12";
        QTest::newRow("update commit next") << "mnuUpdateCommitNext"
                                            << "Update&+Commit+Next"
                                            << "Ctrl+Shift+F12";
        QTest::newRow("restore") << "mnuRestore"
                                 << "&Restore Record"
                                 << "";
        QTest::newRow("first") << "mnuFirst"
                               << "&First Record"
                               << "";
        QTest::newRow("next") << "mnuNext"
                              << "&Next Record"
                              << "";
        QTest::newRow("prior") << "mnuPrior"
                               << "&Prior Record"
                               << "";
        QTest::newRow("last") << "mnuLast"
                              << "&Last Record"
                              << "";
        QTest::newRow("delete") << "mnuDelete"
                                << "&Delete Record"
                                << "";
        QTest::newRow("database selection") << "mnuDatabaseSelection"
                                            << "Database &Selection"
                                            << "F9";
        QTest::newRow("query default") << "mnuQueryDefault"
                                       << "&Query (Default)"
                                       << "F8";
        QTest::newRow("query lite") << "mnuQueryLite"
                                    << "Query (&Lite)"
                                    << "";
        QTest::newRow("query advanced") << "mnuQueryAdvanced"
                                        << "Query (&Advanced)"
                                        << "";
        QTest::newRow("imaging") << "mnuImaging"
                                 << "&Imaging"
                                 << "F12";
        QTest::newRow("exit") << "mnuExit"
                              << "E&xit"
                              << "";
        QTest::newRow("undo") << "mnuUndo"
                              << "&Undo"
                              << "Ctrl+Z";
        QTest::newRow("cut") << "mnuCut"
                             << "Cu&t"
                             << "Ctrl+X";
        QTest::newRow("copy") << "mnuCopy"
                              << "&Copy"
                              << "Ctrl+C";
        QTest::newRow("paste") << "mnuPaste"
                               << "&Paste"
                               << "Ctrl+V";
        QTest::newRow("clear screen") << "mnuClearScreen"
                                      << "Clear &Screen"
                                      << "";
        QTest::newRow("clone") << "mnuClone"
                               << "C&lone Record"
                               << "";
        QTest::newRow("hard return") << "mnuHardReturn"
                                     << "&Hard Return"
                                     << "";
        QTest::newRow("ascii") << "mnuAscii"
                               << "&ASCII Characters"
                               << "";
        QTest::newRow("autotext") << "mnuAutoText"
                                  << "AutoTe&xt"
                                  << "F2";
        QTest::newRow("repeat") << "mnuRepeat"
                                << "&Repeat "
                                << "F3";
        QTest::newRow("create template") << "mnuCreateTemplate"
                                         << "Create Template"
                                         << "";
        QTest::newRow("post template") << "mnuPostTemplate"
                                       << "Post Template"
                                       << "Ctrl+F3";
        QTest::newRow("increment") << "mnuIncrement"
                                   << "&Increment ImageFile"
                                   << "Ctrl+I";
        QTest::newRow("online help") << "mnuOnlineHelp"
                                     << "Online &Help"
                                     << "";
        QTest::newRow("techinfo") << "mnuTechInfo"
                                  << "&TechInfo"
                                  << "";
        QTest::newRow("support") << "mnuSupport"
                                 << "Technical &Support"
                                 << "";
    }
    void menus() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        // The search covers all levels of children, so entries in submenus are found by name too.
        auto* action = form->findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut().toString(), shortcut);
        QVERIFY(action->isVisible());
        // The advanced query is shown but disabled; the other entries in the table must be
        // enabled.
        QCOMPARE(action->isEnabled(), name != "mnuQueryAdvanced");
    }

    void menuBarOrderAndSeparators() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        QStringList bar;
        for (QAction* a : form->MenuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, (QStringList{"&File", "&Edit", "&Search", "&Windows", "&Help"}));
        QMenu* file = form->findChild<QMenu*>(QStringLiteral("mnuFile"));
        QStringList entries;
        // A separator is written as a dash, so that one comparison checks the order of the entries
        // and the places of the lines together. The query commands do not appear here by
        // themselves: the one entry &Query stands in their place.
        for (QAction* a : file->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, (QStringList{"&Update Record",
                                       "-",
                                       "&Update + Next",
                                       "Update &AND Commit",
                                       "Update&+Commit+Next",
                                       "-",
                                       "&Restore Record",
                                       "-",
                                       "&First Record",
                                       "&Next Record",
                                       "&Prior Record",
                                       "&Last Record",
                                       "-",
                                       "&Delete Record",
                                       "-",
                                       "Database &Selection",
                                       "&Query",
                                       "-",
                                       "&Imaging",
                                       "-",
                                       "E&xit"}));
    }

    void menuCommandsReachOtherWindows() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        // The chained commands: with no file name to file under, both commit chains stop
        // at their first step.
        form->Entry(1)->setFocus();
        // Drops what was recorded so far, so that the two messages counted below come from the two
        // key presses. A chain that went on after its first step could add more.
        dialogs.calls.clear();
        QTest::keyClick(form->Entry(1), Qt::Key_F12, Qt::ControlModifier);
        QTest::keyClick(form->Entry(1), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(dialogs.messages().size(), 2);
        QCOMPARE(dialogs.messages().last().text, QString("Filename is missing"));
        form->Entry(0)->setText(QStringLiteral("ABC00017.TIF"));
        form->Entry(1)->setFocus();
        // The number in the name goes up by one, while its leading zeros and the ending are kept:
        // 00017 becomes 00018.
        QTest::keyClick(form->Entry(1), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(form->Entry(0)->text(), QStringLiteral("ABC00018.TIF"));
        // The entry aids are the window's own: F2 reaches no port.
        ClearPortDefaultsReached();
        // A box with the focus gets the key, as it would while someone is typing.
        QTest::keyClick(form->Entry(1), Qt::Key_F2);
        QCOMPARE(PortDefaultsReached(), QStringList());
        QTest::keyClick(form->Entry(1), Qt::Key_F9);
        QCOMPARE(DatabaseformShown(), 1);
    }

    // Ctrl+U typed in a box is Update Record, not the text box's own "delete the line":
    // the record is saved with what was typed.
    void updateKeyInABoxSavesTheRecord() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        form->Entry(1)->setFocus();
        QTest::keyClicks(form->Entry(1), QStringLiteral("Miller"));
        QTest::keyClick(form->Entry(1), Qt::Key_U, Qt::ControlModifier);
        // The table starts empty, so the saved record is its one row.
        QCOMPARE(fx->Count(QStringLiteral("Docs")), 1);
        QCOMPARE(fx->Scalar(QStringLiteral("SELECT F1 FROM Docs")), QStringLiteral("Miller"));
        // The keys the box owns stay the box's: Ctrl+Z undoes the typing.
        QTest::keyClicks(form->Entry(2), QStringLiteral("x"));
        QTest::keyClick(form->Entry(2), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->Entry(2)->text(), QString());
    }

    void windowsMenuListsChildWindows() {
        Editform* form = Open(QStringLiteral("Docs"), TextFields(3, 0));
        QVERIFY(form);
        auto* other = fx->area->addSubWindow(new QWidget);
        other->setWindowTitle(QStringLiteral("Image 1"));
        other->show();
        QMenu* windows = form->findChild<QMenu*>(QStringLiteral("mnuWindows"));
        // The list of windows is filled when the menu is about to open. Emitting the signal does
        // that without showing the menu, which would wait for input.
        emit windows->aboutToShow();
        QStringList titles;
        for (QAction* a : windows->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"Data Edit and Indexing", "Image 1"}));
        // The image window was shown last, so choosing the first entry has to bring the entry
        // window back to the front.
        windows->actions().at(0)->trigger();
        QCOMPARE(fx->area->activeSubWindow(), form);
    }
};
FILOMAT_TEST(TestEditform)
#include "tst_editform.moc"
