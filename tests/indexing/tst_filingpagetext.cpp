// Filing queues the filed pages for reading into the archive's full-text index and goes
// on at once; the main window's status line says what waits; the settings turn it off.
#include "archive/fulltext.h"
#include "filing_fixture.h"
#include "shell/pagetextqueue.h"
#include "system/profile.h"
#include "tests/archive/textpage.h"
#include "tests/testmain.h"

#include <QProcess>

class TestFilingPageText : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    QString scan;

    void FileTextPage() {
        Editform* form = fx->OpenEntry();
        QVERIFY(form);
        scan = QDir(fx->scans).filePath("LETTER.TIF");
        Codecs::WritePage(scan, TextPages::Make(5, 0, 0, 3).image, false, "tif");
        fx->Show(scan);
        fx->Choose(fx->docs + QLatin1Char('/'), 0);
        fx->Panel()->Filenamebox()->setText("ABC00001");
        fx->Panel()->Confirmbutton(0)->click();
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
    }
    QString Status() const {
        auto* label = fx->main->Picture1()->findChild<QLabel*>("PageTextStatus");
        return label ? label->text() : QString();
    }

private slots:
    void init() {
        BackgroundReading::StopAll(); // what the other tests' filings left waiting
        Start();
    }
    void cleanup() {
        BackgroundReading::StopAll();
        Stop();
    }

    void filedPagesAreReadInTheBackground() {
        QProcess check;
        check.start(QCoreApplication::applicationDirPath() + "/filomat-ocr-worker", {"--check"});
        if (!check.waitForFinished(60000) || check.exitCode() != 0) {
            if (TestMain::FixturesRequired()) QFAIL("Tesseract's eng data is missing");
            QSKIP("Tesseract's eng language data is not installed");
        }
        FileTextPage();
        const QString filed = QDir(fx->docs).filePath("ABC00001.tif");
        // Filing did not wait: the page waits, and the status line says so.
        QVERIFY(BackgroundReading::Waiting() > 0);
        QCOMPARE(Status(), "Page text: 1 waiting");
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundReading::Waiting(), 0, 60000);
        QCOMPARE(Status(), QString());
        auto index = OpenFullTextIndex(DefaultWorkspace()->OpenDatabase(App().DatabaseName));
        const QString word = TextPages::Make(5, 0, 0, 3).words[2].word;
        const QVector<TextHit> hits = index->Search(word); // the record is not saved yet
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits[0].image, filed);
    }

    void settingTurnsReadingOff() {
        QVERIFY(Profile::Write("FullText", "Enabled", "0", App().IniFile));
        FileTextPage();
        QCOMPARE(BackgroundReading::Waiting(), 0);
        QCOMPARE(Status(), QString());
        // The archive holds no index tables: nothing was made.
        auto db = DefaultWorkspace()->OpenDatabase(App().DatabaseName, false, true);
        auto c = db->OpenQuery("SELECT count(*) FROM sqlite_master WHERE name LIKE 'filomat*'");
        QCOMPARE(c->Value(0).toInt(), 0);
    }
};

FILOMAT_TEST(TestFilingPageText)
#include "tst_filingpagetext.moc"
