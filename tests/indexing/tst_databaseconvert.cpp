// Database selection on a Jet (Access) file: the offer to convert it, the name of the new
// archive, the report, and the new archive selected with its table.
#include "indexing/databaseform.h"
#include "archive/dao.h"
#include "widgets/dialogs.h"
#include "widgets/filelists.h"
#include "shell/appstate.h"
#include "tests/testmain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray Sha256(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

class TestDatabaseConvert : public QObject {
    Q_OBJECT
    ScriptedDialogs dialogs;
    std::unique_ptr<ScriptedDialogs::Scope> scope;
    QPointer<Databaseform> form;
    QString jet;

    // Clicks the Jet fixture in the file list.
    void ClickJet() {
        form->Dirlist()->SetPath(QFileInfo(jet).absolutePath());
        const int i = form->Filelist()->IndexOf(QFileInfo(jet).fileName());
        QVERIFY(i >= 0);
        form->Filelist()->SetListIndex(i);
    }

private slots:
    void init() {
        FILOMAT_REQUIRE_FIXTURES();
        jet = QFileInfo(TestMain::TestData("mdb/delTestV1997.mdb")).canonicalFilePath();
        ResetAppState();
        dialogs = ScriptedDialogs();
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
        form = Databaseform::ShowForm();
    }
    void cleanup() {
        delete form.data();
        ResetAppState();
        scope.reset();
    }

    // Yes, a name: the archive is written, the report shown, the archive and its only
    // table selected; the Jet file is left as it was.
    void convertsAndSelects() {
        QTemporaryDir dir;
        const QString target = FileLists::CleanPath(dir.path()) + "/OLD-archive.MDB";
        const QString typed = FileLists::CleanPath(dir.path()) + "/OLD-archive"; // ending added
        QTemporaryDir ini;
        App().IniFile = ini.filePath("filomat.ini");
        const QByteArray before = Sha256(jet);
        dialogs.answer(MsgResult::Yes);
        dialogs.answerText(typed);
        ClickJet();
        const auto calls = dialogs.calls;
        QVERIFY(calls.size() >= 3);
        QCOMPARE(calls[0].text,
                 QString("delTestV1997.mdb is an Access database. Convert it to a Filomat archive?"));
        QCOMPARE(calls[0].buttons, MsgButtons::YesNo);
        QCOMPARE(calls[1].kind, QString("InputBox"));
        QCOMPARE(calls[1].defaultText,
                 QFileInfo(jet).absolutePath() + "/delTestV1997-archive.MDB");
        QVERIFY2(calls[2].text.contains("Table: 2 rows in the source, 2 read, 2 written"),
                 qPrintable(calls[2].text));
        QVERIFY(calls[2].text.endsWith("Nothing was lost."));
        QCOMPARE(App().DatabaseName, target);
        QCOMPARE(App().TableName, QString("Table"));
        QCOMPARE(form->Tablelist()->count(), 1);
        auto q = DefaultWorkspace()->OpenDatabase(target)->OpenQuery("SELECT a FROM [Table]");
        QCOMPARE(q->Text(0), QString("z"));
        QCOMPARE(Sha256(jet), before);
    }

    // A damaged Jet file: the error's text with the exclamation icon, nothing written.
    void damagedShowsError() {
        QTemporaryDir dir;
        QFile in(TestMain::TestData("mdb/testV1997.mdb"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        jet = FileLists::CleanPath(dir.path()) + "/CUT.MDB";
        QFile cut(jet);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(in.read(100000));
        cut.close();
        dialogs.answer(MsgResult::Yes);
        dialogs.answerText(dir.path() + "/NEW.MDB");
        ClickJet();
        const auto boxes = dialogs.messages();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[1].text.contains("truncated or damaged"), qPrintable(boxes[1].text));
        QCOMPARE(boxes[1].icon, MsgIcon::Exclamation);
        QCOMPARE(form->Tablelist()->count(), 0);
        QVERIFY(!QFileInfo::exists(dir.path() + "/NEW.MDB"));
    }

    // No, or a cancelled name: nothing is written and no table is offered.
    void declined_data() {
        QTest::addColumn<bool>("atName");
        QTest::newRow("no") << false;
        QTest::newRow("name cancelled") << true;
    }
    void declined() {
        QFETCH(bool, atName);
        dialogs.answer(atName ? MsgResult::Yes : MsgResult::No);
        if (atName) dialogs.answerCancel();
        ClickJet();
        QCOMPARE(dialogs.calls.size(), atName ? 2 : 1);
        QCOMPARE(form->Tablelist()->count(), 0);
        QCOMPARE(App().DatabaseName, jet);
    }
};

FILOMAT_TEST(TestDatabaseConvert)
#include "tst_databaseconvert.moc"
