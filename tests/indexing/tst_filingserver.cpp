// Filing from the entry window into an archive on a private PostgreSQL server, as into a
// file: the file written, the record naming it, the journal row gone with the save.
#include "filing_fixture.h"
#include "indexing/filingjournal.h"
#include "tests/archive/pgserver.h"
#include "tests/testmain.h"

class TestFilingServer : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
private slots:
    void init() { Start(); }
    void cleanup() { Stop(); }

    void commitNewAndConfirm() {
        FILOMAT_PGSERVER(pg);
        fx->path = pg->NewArchive();
        Editform* form = fx->OpenEntry();
        QVERIFY(form);
        fx->Show(fx->Scan("IMG1.TIF", QSize(40, 30)));
        fx->Choose(fx->docs + QLatin1Char('/'), 0);
        fx->Panel()->Filenamebox()->setText("ABC00001");
        form->Entry(1)->setText("Letter to the bank");
        fx->Panel()->Confirmbutton(0)->click();
        QVERIFY(dialogs.messages().isEmpty());
        const QString filed = QDir(fx->docs).filePath("ABC00001.tif");
        QCOMPARE(form->ImagefileBox()->text(), filed);
        // Noted on the server before the file was touched; gone once the record is saved.
        QCOMPARE(fx->Count(FilingJournal::TableName()), 1);
        form->Confirm();
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        QCOMPARE(FilingFixture::Pages(filed), QList<QSize>{QSize(40, 30)});
        QCOMPARE(fx->Count("Docs"), 1);
        QCOMPARE(fx->Scalar("SELECT Title FROM Docs WHERE Imagefile = '" + filed.toUpper() + "'"),
                 QStringLiteral("Letter to the bank"));
        QCOMPARE(fx->Count(FilingJournal::TableName()), 0);
    }
};
FILOMAT_TEST(TestFilingServer)
#include "tst_filingserver.moc"
