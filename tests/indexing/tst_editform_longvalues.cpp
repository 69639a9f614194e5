// Values longer than their boxes would take typed (an old memo, a text beyond its field's
// size): looking at them through the entry window never changes them; an edit that keeps
// them too long is refused and told, with the typed text kept.
#include "editform_fixture.h"
#include "imaging/opening.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QLineEdit>

class TestEditformLongValues : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    QString imageA, imageB;
    const QString firm = QStringLiteral("Smith and Partners Ltd, London");
    QString memo;

    Editform* ShowWith(const QString& image) {
        ShowRecordImage(image);
        Indexing().ShowEditform();
        return Editform::Instance();
    }
    // The stored firm, sender and memo of the record of imageA.
    QStringList Stored() const {
        auto q = DefaultWorkspace()->OpenDatabase(fx->path)->OpenQuery(
            "SELECT Firm, Sender, Notes FROM Letters WHERE Imagefile = ? ORDER BY _rowid_ LIMIT 1",
            {imageA});
        return {q->Value(0).toString(), q->Value(1).toString(), q->Value(2).toString()};
    }
    QStringList Unchanged() const { return {firm, QStringLiteral("Clark"), memo}; }
    int RowCount() const { return fx->Count("Letters"); }

private slots:
    void init() {
        Start();
        imageA = fx->Scan(QStringLiteral("a.tif"), 6);
        imageB = fx->Scan(QStringLiteral("b.tif"), 8);
        memo.clear();
        for (int i = 0; memo.size() < 40000; ++i)
            memo += QStringLiteral("Line %1 of the old letter's notes.\r\n").arg(i);
        memo.truncate(40000);
        fx->Create("Letters", {{"Imagefile", "TEXT(255)"},
                               {"Firm", "TEXT(10)"},
                               {"Sender", "TEXT(40)"},
                               {"Notes", "MEMO"}});
        // Two records of the image, so that browsing moves over the long one.
        const QString insert =
            "INSERT INTO Letters (Imagefile, Firm, Sender, Notes) VALUES (?, ?, ?, ?)";
        fx->Exec(insert, {imageA, firm, "Clark", memo});
        fx->Exec(insert, {imageA, "Short", "Baker", "brief"});
        fx->Exec(insert, {imageB, "Other", "Fox", "other"});
    }
    void cleanup() { Stop(); }

    // Showing, browsing, clearing, and going on to another image leave the record as stored.
    void lookingChangesNothing() {
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        form->FirstRecord();
        QCOMPARE(form->Entry(1)->text(), firm);
        QCOMPARE(form->Entry(3)->text().size(), 40000);
        QCOMPARE(form->Entry(3)->text(), memo);
        form->NextRecord();
        form->PriorRecord();
        form->LastRecord();
        form->FirstRecord();
        form->Restore();
        form->NextRecord();
        form->Clear();
        QVERIFY(ShowWith(imageB));
        QVERIFY(ShowWith(imageA));
        form->FirstRecord();
        QVERIFY(ShowWith(imageB));
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.messages().value(0).text));
        QCOMPARE(Stored(), Unchanged());
        QCOMPARE(RowCount(), 3);
    }

    // Editing another box saves that box only; the long values stay whole.
    void editingAnotherBoxKeepsThem() {
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        form->FirstRecord();
        form->Entry(2)->setFocus();
        QTest::keyClicks(form->Entry(2), " Jr");
        form->Confirm();
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.messages().value(0).text));
        QCOMPARE(Stored(), QStringList({firm, "Clark Jr", memo}));
        // Saving through browsing too.
        form->FirstRecord();
        QTest::keyClicks(form->Entry(2), "!");
        form->NextRecord();
        QCOMPARE(Stored(), QStringList({firm, "Clark Jr!", memo}));
        // A memo is edited as a whole: typing at its end keeps all of it.
        form->FirstRecord();
        form->Entry(3)->setFocus();
        form->Entry(3)->end(false);
        QTest::keyClicks(form->Entry(3), "+");
        form->Confirm();
        QCOMPARE(Stored(), QStringList({firm, "Clark Jr!", memo + "+"}));
        QCOMPARE(RowCount(), 3);
    }

    // An edit that leaves the text longer than its field is refused with the field named;
    // the typed text stays in its box, and nothing is written until it fits.
    void editingTheLongBoxIsToldNotCut() {
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        form->FirstRecord();
        QLineEdit* box = form->Entry(1);
        box->setFocus();
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace); // "... Londo": still too long
        QCOMPARE(box->text(), firm.chopped(1));
        App().RecordCommandFailed = 0;
        form->Confirm();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages()[0].text.startsWith("Firm holds at most 10 characters, and "
                                                       "its box has 29."),
                 qPrintable(dialogs.messages()[0].text));
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(box->text(), firm.chopped(1));
        QCOMPARE(Stored(), Unchanged());
        // Browsing off it is refused and told the same way.
        form->NextRecord();
        QCOMPARE(dialogs.messages().size(), 2);
        QCOMPARE(box->text(), firm.chopped(1));
        QCOMPARE(Stored(), Unchanged());
        // Filing checks the record first: nothing is filed for a record that cannot be saved.
        QVERIFY(!form->RecordConverts(imageA));
        QCOMPARE(dialogs.messages().size(), 3);
        // Shortened to fit, it is saved; typing then stops at the field's size.
        box->selectAll();
        QTest::keyClicks(box, "Smith and Partners");
        QCOMPARE(box->text(), QString("Smith and "));
        form->Confirm();
        QCOMPARE(dialogs.messages().size(), 3);
        QCOMPARE(Stored(), QStringList({"Smith and ", "Clark", memo}));
        QCOMPARE(RowCount(), 3);
    }
};

FILOMAT_TEST(TestEditformLongValues)
#include "tst_editform_longvalues.moc"
