// Filing cut short by a real kill: a child process (this test program, running the
// function "child") files a scan and saves its record, and kills itself with SIGKILL at
// a named step of filing. The next start of the entry window, or the next filing into the
// same directory, finds the filing in the archive's journal, undoes or keeps what it
// left, tells the clerk, and removes the hidden copies the child left beside the target.
#include "archive/sqltext.h"
#include "filing_fixture.h"
#include "indexing/filingjournal.h"
#include "tests/testmain.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

namespace {
const char* const ChildDir = "FILOMAT_TEST_FILING_CHILD";
const char* const KillAt = "FILOMAT_TEST_FILING_KILL_AT";
const char* const Format = "FILOMAT_TEST_FILING_FORMAT";
const char* const AutoDel = "FILOMAT_TEST_FILING_AUTODEL";
} // namespace

class TestFilingKills : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    QString base; // the folder the parent and the child share: archive, scans, docs

    QString Archive() const { return QDir(base).filePath("archive.mdb"); }
    QString Scan() const { return QDir(base).filePath("scans/IMG1.TIF"); }
    QString Docs() const { return QDir(base).filePath("docs"); }
    QString Target(int format) const {
        return QDir(Docs()).filePath(format == 3    ? "DOC.dcx"
                                     : format == 13 ? "DOC.TIF"
                                                    : "DOC.tif");
    }
    QStringList Hidden() const {
        return QDir(Docs()).entryList({".*"}, QDir::Files | QDir::Hidden);
    }
    QStringList Records() const {
        auto q = DefaultWorkspace()->OpenDatabase(Archive())->OpenQuery(
            "SELECT Title, Imagefile FROM Docs ORDER BY _rowid_");
        QStringList out;
        for (; !q->Eof(); q->MoveNext())
            out << q->Value(0).toString() + " " + QFileInfo(q->Value(1).toString()).fileName();
        return out;
    }
    int Journal() const {
        auto db = DefaultWorkspace()->OpenDatabase(Archive());
        if (!db->TableNames().contains(FilingJournal::TableName())) return 0;
        return db->OpenQuery("SELECT count(*) FROM " + FilingJournal::TableName())
            ->Value(0)
            .toInt();
    }
    // Runs the child; true when it was killed (not when it ended by itself).
    bool RunChild(const QString& step, int format, bool autoDel) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(ChildDir, base);
        env.insert(KillAt, step);
        env.insert(Format, QString::number(format));
        env.insert(AutoDel, autoDel ? "1" : "0");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {"-class", "TestFilingKills", "child"});
        if (!p.waitForFinished(60000)) p.kill();
        const QByteArray out = p.readAllStandardOutput();
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() != 0) qWarning("%s", out.data());
        return p.exitStatus() == QProcess::CrashExit;
    }

private slots:
    void init() { Start(); }
    void cleanup() {
        SetFilingStepHook(nullptr);
        Stop();
    }

    // The child: files the scan (appending when the target is there) and saves its record,
    // and kills itself at the named step.
    void child() {
        if (qEnvironmentVariableIsEmpty(ChildDir)) QSKIP("runs only as the kill tests' child");
        base = qEnvironmentVariable(ChildDir);
        const int format = qEnvironmentVariableIntValue(Format);
        App().DatabaseName = Archive();
        App().TableName = "Docs";
        fx->Show(Scan());
        Editform* form = Editform::ShowForm();
        QVERIFY(form);
        fx->Choose(Docs() + "/", format);
        if (qEnvironmentVariableIntValue(AutoDel)) fx->Panel()->Autodelete()->click();
        form->Entry(1)->setText("Killed filing");
        fx->Panel()->Filenamebox()->setText("DOC");
        const QByteArray step = qgetenv(KillAt);
        SetFilingStepHook([step](const char* at) {
            if (step == at) ::raise(SIGKILL);
        });
        fx->Panel()->CommitNew();
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        form->Confirm();
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
    }

    void killedFilingIsRepaired_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("append"); // the target holds two pages before
        QTest::addColumn<bool>("autoDel");
        QTest::addColumn<bool>("byFiling");  // repaired by the next filing, else by the next start
        QTest::addColumn<int>("pagesAfter"); // the target's pages once repaired (0: no file)
        QTest::addColumn<bool>("scanKept");
        QTest::addColumn<QString>("told"); // what the clerk is told ("" nothing)

        const QString nothing = "nothing had been written";
        QTest::newRow("journaled, new file")
            << "journaled" << 0 << false << false << false << 0 << true << nothing;
        QTest::newRow("written, append: the hidden copy")
            << "written" << 0 << true << false << false << 2 << true << nothing;
        QTest::newRow("written, append, next filing")
            << "written" << 0 << true << false << true << 2 << true << nothing;
        QTest::newRow("replaced, new file") << "replaced" << 0 << false << false << false << 0
                                            << true << "the new file was removed";
        QTest::newRow("replaced, new file, next filing")
            << "replaced" << 0 << false << false << true << 0 << true << "the new file was removed";
        QTest::newRow("replaced, append tif") << "replaced" << 0 << true << false << false << 2
                                              << true << "(page 3) was taken out again";
        QTest::newRow("replaced, append dcx") << "replaced" << 3 << true << false << false << 2
                                              << true << "(page 3) was taken out again";
        QTest::newRow("replaced, copy") << "replaced" << 13 << false << false << false << 0 << true
                                        << "the new file was removed";
        QTest::newRow("auto-del started, append")
            << "source" << 0 << true << true << false << 3 << true << "the filed page was kept";
        QTest::newRow("auto-del done, new file") << "source changed" << 0 << false << true << false
                                                 << 1 << false << "the filed page was kept";
        QTest::newRow("move done, copy") << "replaced" << 13 << false << true << false << 1 << false
                                         << "the filed page was kept";
        QTest::newRow("not killed") << "" << 0 << true << false << false << 3 << true << "";
    }
    void killedFilingIsRepaired() {
        QFETCH(QString, step);
        QFETCH(int, format);
        QFETCH(bool, append);
        QFETCH(bool, autoDel);
        QFETCH(bool, byFiling);
        QFETCH(int, pagesAfter);
        QFETCH(bool, scanKept);
        QFETCH(QString, told);
        base = fx->dir.filePath("shared");
        QVERIFY(QDir().mkpath(QDir(base).filePath("scans")));
        QVERIFY(QDir().mkpath(Docs()));
        CreateArchive(Archive(), "Docs", {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}});
        FilingFixture::WriteScan(Scan(), QSize(48, 30));
        const QByteArray scan = FilingFixture::Bytes(Scan());
        const QString target = Target(format);
        QList<QImage> before;
        if (append) {
            const QString old = QDir(base).filePath("old.tif");
            FilingFixture::WriteScan(old, {QSize(40, 30), QSize(44, 30)});
            if (format == 3) {
                auto pages = Codecs::Open(old);
                for (int i = 0; i < 2; ++i)
                    Codecs::WritePage(target, pages->ReadPage(i), i > 0);
            } else {
                QVERIFY(QFile::copy(old, target));
            }
            DefaultWorkspace()->OpenDatabase(Archive())->Execute(
                "INSERT INTO Docs (Title, Imagefile) VALUES ('Earlier', ?)", {target});
            before = FilingFixture::Pixels(target);
        }
        const QStringList recordsBefore = Records();
        App().DatabaseName = Archive();
        App().TableName = "Docs";
        const QString second = QDir(base).filePath("scans/IMG2.TIF");
        if (byFiling) { // the entry window is open before the kill: the next filing repairs
            FilingFixture::WriteScan(second, QSize(52, 30));
            fx->Show(second);
            QVERIFY(Editform::ShowForm());
            fx->Choose(Docs() + "/", format);
        }

        QCOMPARE(RunChild(step, format, autoDel), !step.isEmpty());
        if (step == "written") QVERIFY2(!Hidden().isEmpty(), "the child left no hidden copy");
        if (!step.isEmpty()) {
            QCOMPARE(Records(), recordsBefore);
            QCOMPARE(Journal(), 1);
        }

        QStringList recordsAfter = recordsBefore;
        if (byFiling) {
            Editform::Instance()->Entry(1)->setText("Next");
            fx->Panel()->Filenamebox()->setText("OTHER");
            fx->Panel()->CommitNew();
            Editform::Instance()->Confirm(); // its own journal row goes with its record
            recordsAfter << "Next OTHER.tif";
        } else {
            fx->Show(Scan().replace("IMG1", "NONE"));
            QVERIFY(Editform::ShowForm());
        }
        const QStringList texts = [&] {
            QStringList t;
            for (const auto& c : dialogs.messages())
                if (c.text.contains("cut short")) t << c.text;
            return t;
        }();
        if (told.isEmpty()) {
            QCOMPARE(texts, QStringList());
        } else {
            QCOMPARE(texts.size(), 1);
            QVERIFY2(texts[0].contains(told), qPrintable(texts[0]));
            QVERIFY2(texts[0].contains(target), qPrintable(texts[0]));
        }
        QCOMPARE(Journal(), 0);
        QCOMPARE(Hidden(), QStringList());
        QCOMPARE(QFileInfo::exists(Scan()), scanKept);
        if (scanKept && step != "source") QCOMPARE(FilingFixture::Bytes(Scan()), scan);
        QCOMPARE(QFileInfo::exists(target), pagesAfter > 0);
        if (pagesAfter > 0) {
            const QList<QImage> pages = FilingFixture::Pixels(target);
            QCOMPARE(pages.size(), pagesAfter);
            if (append) QCOMPARE(pages.mid(0, 2), before); // the named pages, untouched
            if (pagesAfter > before.size()) QCOMPARE(pages.last().width(), 48);
        }
        if (step.isEmpty()) recordsAfter << "Killed filing DOC.tif";
        QCOMPARE(Records(), recordsAfter);
    }

    // The record's save ends the filing's note only when a record names the filed file: a
    // record saved with another Imagefile leaves the page named by nothing, and the note
    // stays for the repair, which takes the page out while the scan holds it.
    void aSaveThatNamesAnotherFileKeepsTheNote() {
        base = fx->dir.filePath("shared");
        QVERIFY(QDir().mkpath(QDir(base).filePath("scans")));
        QVERIFY(QDir().mkpath(Docs()));
        CreateArchive(Archive(), "Docs", {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}});
        FilingFixture::WriteScan(Scan(), QSize(48, 30));
        App().DatabaseName = Archive();
        App().TableName = "Docs";
        fx->Show(Scan());
        Editform* form = Editform::ShowForm();
        QVERIFY(form);
        fx->Choose(Docs() + "/", 0);
        form->Entry(1)->setText("Renamed");
        fx->Panel()->Filenamebox()->setText("DOC");
        fx->Panel()->CommitNew();
        QCOMPARE(form->ImagefileBox()->text(), Target(0));
        QCOMPARE(Journal(), 1);
        form->ImagefileBox()->setText(Scan());
        form->Confirm();
        QCOMPARE(Records(), QStringList{"Renamed IMG1.TIF"});
        QCOMPARE(Journal(), 1);
        QVERIFY(QFileInfo::exists(Target(0)));

        // As if this process had ended: the next start repairs it.
        App().Unload("Editform");
        DefaultWorkspace()->OpenDatabase(Archive())->Execute(
            "UPDATE " + FilingJournal::TableName() + " SET Owner = ?", {999999999});
        QVERIFY(Editform::ShowForm());
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages()[0].text.contains("the new file was removed"),
                 qPrintable(dialogs.messages()[0].text));
        QVERIFY(!QFileInfo::exists(Target(0)));
        QVERIFY(QFileInfo::exists(Scan()));
        QCOMPARE(Journal(), 0);
        QCOMPARE(Records(), QStringList{"Renamed IMG1.TIF"});
    }
};

FILOMAT_TEST(TestFilingKills)
#include "tst_filingkills.moc"
