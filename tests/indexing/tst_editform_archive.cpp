// The entry window on tables whose names hold any characters, and on tables it must not
// edit: the record of the image on screen is the one saved, or nothing is.
#include "editform_fixture.h"
#include "imaging/opening.h"
#include "archive/sqltext.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QLineEdit>

class TestEditformArchive : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    QString imageA, imageB;

    Editform* ShowWith(const QString& image) {
        ShowRecordImage(image);
        Indexing().ShowEditform();
        return Editform::Instance();
    }
    QStringList Rows(const QString& table, const QString& field,
                     const QString& order = "_rowid_") const {
        auto q = DefaultWorkspace()->OpenDatabase(fx->path)->OpenQuery(
            QString("SELECT %1 FROM %2 ORDER BY %3")
                .arg(SqlText::QuoteName(field), SqlText::QuoteName(table), order));
        QStringList out;
        for (; !q->Eof(); q->MoveNext())
            out << q->Value(0).toString();
        return out;
    }


private slots:
    void init() {
        Start();
        imageA = fx->Scan(QStringLiteral("a.tif"), 6);
        imageB = fx->Scan(QStringLiteral("b.tif"), 8);
    }
    void cleanup() { Stop(); }

    void confirmSavesTheShownImagesRecord_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Letters" << "Sender";
        QTest::newRow("brackets") << "Letters [2024]" << "Sender [firm]";
        QTest::newRow("quotes and apostrophes") << "The \"Miller's\" files" << "Firm's \"name\"";
        QTest::newRow("blanks and other scripts") << " Briefe Ärger " << "Absender Øster";
        QTest::newRow("field named rowid") << "Letters" << "RowID";
    }
    // Activation looks up the record of the shown image; Confirm writes that record only,
    // and the record of another image keeps its values.
    void confirmSavesTheShownImagesRecord() {
        QFETCH(QString, table);
        QFETCH(QString, field);
        fx->Create(table, {{field, "TEXT(40)"}, {"Imagefile", "TEXT(255)"}});
        const QString insert = QString("INSERT INTO %1 (%2, Imagefile) VALUES (?, ?)")
                                   .arg(SqlText::QuoteName(table), SqlText::QuoteName(field));
        fx->Exec(insert, {"Miller & Sons", imageB});
        fx->Exec(insert, {"Clark", imageA});
        fx->Exec(insert, {"Miller & Sons", imageB + "x"});
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        QCOMPARE(form->Entry(0)->text(), QString("Clark"));
        form->Entry(0)->setText("Smith Insurance");
        form->Confirm();
        QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.messages().value(0).text));
        QCOMPARE(Rows(table, field),
                 QStringList({"Miller & Sons", "Smith Insurance", "Miller & Sons"}));
        QCOMPARE(Rows(table, "Imagefile"), QStringList({imageB, imageA, imageB + "x"}));
    }

    // A table without record numbers is refused for editing with a clear message when the
    // window loads and at Confirm; nothing is written.
    void tableWithoutRecordNumbersIsRefused() {
        fx->Create("Letters", {{"Imagefile", "TEXT(255)"}});
        fx->Exec("CREATE TABLE Keyed (Imagefile TEXT PRIMARY KEY, Sender TEXT) WITHOUT ROWID");
        fx->Exec("INSERT INTO Keyed VALUES (?, 'Clark')", {imageA});
        App().TableName = "Keyed";
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        QCOMPARE(dialogs.messages().size(), 1);
        const QString refusal = dialogs.messages().first().text;
        QVERIFY2(refusal.contains("'Keyed' cannot be edited") && refusal.contains("WITHOUT ROWID"),
                 qPrintable(refusal));
        QCOMPARE(dialogs.messages().first().icon, MsgIcon::Exclamation);
        form->Entry(1)->setText("Smith");
        form->Confirm();
        QCOMPARE(dialogs.messages().size(), 2);
        QCOMPARE(dialogs.messages().last().text, refusal);
        QCOMPARE(Rows("Keyed", "Sender", "Imagefile"), QStringList({"Clark"}));
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
    }
};
FILOMAT_TEST(TestEditformArchive)
#include "tst_editform_archive.moc"
