// The entry window on an archive file and on a server: two clerks on one record (the later
// save is told, keeps its typed text, and may take the stored record instead).
#include "editform_fixture.h"
#include "tests/archive/pgserver.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QLineEdit>

class TestEditformClerks : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    Editform* form = nullptr;

    void OpenDocs() {
        fx->Create(QStringLiteral("Docs"), {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}});
        fx->Exec(QStringLiteral("INSERT INTO Docs (Imagefile, Title) VALUES (?, ?)"),
                 {QStringLiteral("/scan/1.tif"), QStringLiteral("one")});
        Indexing().ShowEditform();
        form = Editform::Instance();
        QVERIFY(form);
        form->FirstRecord();
        QCOMPARE(form->Entry(1)->text(), QStringLiteral("one"));
    }

private slots:
    // On an archive file and on a private PostgreSQL server.
    void initTestCase_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }
    void init() {
        Start();
        form = nullptr;
        QFETCH_GLOBAL(bool, server);
        if (!server) return;
        FILOMAT_PGSERVER(pg);
        fx->path = pg->NewArchive();
    }
    void cleanup() { Stop(); }

    void secondSaveIsTold_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("keep the typed text") << int(MsgResult::No);
        QTest::newRow("show the stored record") << int(MsgResult::Yes);
    }
    void secondSaveIsTold() {
        QFETCH(int, answer);
        OpenDocs();
        form->Entry(1)->setText(QStringLiteral("one, by me"));
        // Another clerk's program saves the record first.
        fx->Exec(QStringLiteral("UPDATE Docs SET Title = ? WHERE Title = ?"),
                 {QStringLiteral("one, by the other"), QStringLiteral("one")});
        dialogs.answer(MsgResult(answer));
        form->Confirm();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages()[0].text.contains(QStringLiteral("changed by someone else")));
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(fx->Count("Docs"), 1);
        QCOMPARE(fx->Scalar("SELECT Title FROM Docs"), QStringLiteral("one, by the other"));
        QCOMPARE(form->Entry(1)->text(), answer == int(MsgResult::Yes)
                                             ? QStringLiteral("one, by the other")
                                             : QStringLiteral("one, by me"));
    }
};
FILOMAT_TEST(TestEditformClerks)
#include "tst_editform_clerks.moc"
