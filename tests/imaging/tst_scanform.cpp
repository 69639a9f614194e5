// The Scan dialog with SANE's own test backend as the scanner (a private
// SANE_CONFIG_DIR whose dll.conf names only "test"), reached through the scanning tool
// as a child process, as in the program. What is checked is what the clerk keeps: the
// files in the Open dialog's folder, the scan the image window shows, the settings file.
#include "imaging/browsing.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "imaging/scanform.h"
#include "imaging/scanjob.h"
#include "imagingfixture.h"
#include "system/profile.h"
#include "tests/sanetestscanner.h"
#include "tests/testmain.h"
#include "widgets/dialogs.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList ScanNames(int first, int last) {
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << QStringLiteral("SCAN%1.TIF").arg(n, 4, 10, QLatin1Char('0'));
    return names;
}

QStringList Messages(const ScriptedDialogs& d) {
    QStringList texts;
    for (const auto& c : d.messages())
        texts << c.text;
    return texts;
}
} // namespace

class TestScanform : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    std::unique_ptr<ImagingFixture> f;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<ScriptedDialogs::Scope> scope;
    QString folder; // the Open dialog's folder: where the scans go

    // The dialog over the fixture's folder, filled in.
    Scanform* Form(const QString& source, const QString& mode, int dpi,
                   const QString& options = QString()) {
        Scanform* d = ShowScanform();
        d->DeviceBox()->setCurrentText(QStringLiteral("test:0"));
        d->SourceBox()->setCurrentIndex(d->SourceBox()->findData(source));
        d->ModeBox()->setCurrentIndex(d->ModeBox()->findData(mode));
        d->ResolutionBox()->setCurrentText(QString::number(dpi));
        d->OptionsBox()->setText(options);
        return d;
    }
    // Clicks Scan and waits for the tool to end. The test backend now and then hangs in
    // its next sane_start (scanimage does the same); the dialog then ends the tool at its
    // time limit, and the scan is run again from a clean folder, at most three times.
    bool RunScan(Scanform* d) {
        const QStringList before = Entries(folder);
        d->Job()->SetTimeLimit(15000);
        for (int attempt = 0; attempt < 3; ++attempt) {
            scope.reset();
            dialogs = std::make_unique<ScriptedDialogs>();
            scope = std::make_unique<ScriptedDialogs::Scope>(*dialogs);
            d->ScanButton()->click();
            if (!QTest::qWaitFor([&] { return !d->Scanning(); }, 120000)) return false;
            // The test backend hangs now and then, also while it stops after a cancel.
            const QString failure = d->Job()->Failure();
            if (!failure.contains(QLatin1String("gave no sheet")) &&
                !failure.contains(QLatin1String("did not stop")))
                return true;
            qWarning("the SANE test backend hung; the scan is repeated");
            for (const QString& name : Entries(folder))
                if (!before.contains(name)) QFile::remove(QDir(folder).filePath(name));
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(UseSaneTestScanner(config));
        // One small flatbed sheet tells whether the test backend is there (a hung run is
        // ended and tried again, as below).
        bool scanned = false;
        for (int attempt = 0; attempt < 3 && !scanned; ++attempt) {
            QTemporaryDir probe;
            QProcess p;
            p.start(QCoreApplication::applicationDirPath() + "/filomat-image",
                    {"scan", probe.path(), "--device", "test:0", "--source", "Flatbed",
                     "--resolution", "25"});
            if (!p.waitForFinished(15000)) {
                p.kill();
                p.waitForFinished();
                continue;
            }
            scanned = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            if (!scanned) break;
        }
        if (!scanned && TestMain::FixturesRequired()) QFAIL("the SANE test backend is missing");
        if (!scanned) QSKIP("SANE test backend not found: Scan dialog tests skipped");
    }
    void init() {
        f = std::make_unique<ImagingFixture>();
        dialogs = std::make_unique<ScriptedDialogs>();
        scope = std::make_unique<ScriptedDialogs::Scope>(*dialogs);
        App().IniFile = f->Path("filomat.ini");
        folder = f->Path("INBOX");
        QVERIFY(QDir().mkpath(folder));
        f->WriteTiff("INBOX/SCAN0007.TIF");
        OpenDialog()->SetFolder(folder);
    }
    void cleanup() {
        scope.reset();
        dialogs.reset();
        f.reset();
    }

    // The dialog's choices are the scanner's own (the test backend has no duplex).
    // A 10-sheet feeder batch into the browsing folder holding SCAN0007.TIF: SCAN0008 to
    // SCAN0017 at the resolution asked, each sheet shown as it comes; the image window
    // then shows SCAN0008, and the next file browsed to is SCAN0009. The settings are in
    // the file, and the dialog opens with them again.
    void feederBatchShowsTheFirstNewScan() {
        Scanform* d = Form("ADF", "Lineart", 50);
        // Meanwhile the scanner was asked what it offers (asked again if it hung).
        for (int attempt = 0; attempt < 3 && d->DeviceBox()->count() == 0; ++attempt) {
            if (attempt > 0) emit d->DeviceBox()->activated(0);
            QVERIFY(QTest::qWaitFor([&] { return !d->Offering(); }, 60000));
        }
        QCOMPARE(d->DeviceBox()->itemText(0), QString("test:0"));
        QCOMPARE(d->DeviceBox()->currentText(), QString("test:0"));
        QStringList sources, resolutions;
        for (int i = 0; i < d->SourceBox()->count(); ++i)
            sources << d->SourceBox()->itemData(i).toString();
        for (int i = 0; i < d->ResolutionBox()->count(); ++i)
            resolutions << d->ResolutionBox()->itemText(i);
        QCOMPARE(sources, (QStringList{"Flatbed", "ADF"}));
        QCOMPARE(resolutions, QString("75 100 150 200 240 300 400 600 1200").split(' '));
        QCOMPARE(d->SourceBox()->currentData().toString(), QString("ADF"));
        QCOMPARE(d->ResolutionBox()->currentText(), QString("50"));
        QSignalSpy sheets(d->Job(), &ScanJob::SheetWritten);
        QVERIFY(RunScan(d));
        QCOMPARE(d->Job()->Failure(), QString());
        QCOMPARE(Messages(*dialogs), QStringList());
        QCOMPARE(Entries(folder), ScanNames(7, 17));
        QCOMPARE(sheets.size(), 10);
        QCOMPARE(sheets.last().at(0).toInt(), 10);
        QCOMPARE(d->ProgressLabel()->text(), QString("10 sheets scanned."));
        for (const QString& name : ScanNames(8, 17)) {
            auto src = Codecs::Open(QDir(folder).filePath(name));
            QCOMPARE(src->PageCount(), 1);
            QCOMPARE(src->Facts(0).dpiX, 50.0);
        }
        QVERIFY(!d->isVisible());
        frmImage* w = App().CurrentImage;
        QVERIFY(w);
        const QString first = QDir(folder).filePath("SCAN0008.TIF");
        QCOMPARE(w->ImageMan1()->FileName(), first);
        QCOMPARE(App().LastImagePath, first);
        QCOMPARE(OpenDialog()->File1()->FileName(), QString("SCAN0008.TIF"));
        OpenNextFile();
        QCOMPARE(w->ImageMan1()->FileName(), QDir(folder).filePath("SCAN0009.TIF"));

        const QString ini = App().IniFile;
        QCOMPARE(Profile::ReadText("Scanner", "Device", "", 100, ini), QString("test:0"));
        QCOMPARE(Profile::ReadText("Scanner", "Source", "", 100, ini), QString("ADF"));
        QCOMPARE(Profile::ReadText("Scanner", "Mode", "", 100, ini), QString("Lineart"));
        QCOMPARE(Profile::ReadText("Scanner", "Resolution", "", 100, ini), QString("50"));
        QCOMPARE(App().ScannerDevice, QString("test:0"));
        App().Unload("Scanform");
        Scanform* again = ShowScanform();
        QVERIFY(again != d);
        QCOMPARE(again->DeviceBox()->currentText(), QString("test:0"));
        QCOMPARE(again->SourceBox()->currentData().toString(), QString("ADF"));
        QCOMPARE(again->ModeBox()->currentData().toString(), QString("Lineart"));
        QCOMPARE(again->ResolutionBox()->currentText(), QString("50"));
        QCOMPARE(again->FolderLabel()->text(), folder);
    }

    // Separating documents: the feeder's 10 sheets (no separator among them) are one
    // file of 10 pages, the progress counting sheets as they are read; the choice is
    // remembered and the document shown.
    void separatedBatchIsOneFileADocument() {
        Scanform* d = Form("ADF", "Lineart", 50);
        d->SeparateBox()->setChecked(true);
        QSignalSpy read(d->Job(), &ScanJob::SheetScanned);
        QStringList progress;
        connect(d->Job(), &ScanJob::SheetScanned, d,
                [&] { progress << d->ProgressLabel()->text(); });
        QVERIFY(RunScan(d));
        QCOMPARE(d->Job()->Failure(), QString());
        QCOMPARE(Entries(folder), ScanNames(7, 8));
        const QString file = QDir(folder).filePath("SCAN0008.TIF");
        QCOMPARE(Codecs::Open(file)->PageCount(), 10);
        QCOMPARE(read.size(), 10);
        QCOMPARE(progress.first(),
                 QString("Sheet 1 scanned, 0 documents complete; scanning on..."));
        QCOMPARE(progress.last(),
                 QString("Sheet 10 scanned, 0 documents complete; scanning on..."));
        QCOMPARE(d->ProgressLabel()->text(), QString("10 sheets scanned: 1 document."));
        QCOMPARE(Profile::ReadText("Scanner", "Separate", "", 100, App().IniFile), QString("1"));
        QVERIFY(App().CurrentImage);
        QCOMPARE(App().CurrentImage->ImageMan1()->FileName(), file);
        App().Unload("Scanform");
        QVERIFY(ShowScanform()->SeparateBox()->isChecked());
    }

    // A blank sheet is kept and the clerk is told which it is once the scan is done.
    void blankSheetIsNamed() {
        Scanform* d = Form("Flatbed", "Lineart", 50, "\"test-picture=Solid white\"");
        QVERIFY(RunScan(d));
        QCOMPARE(Entries(folder), ScanNames(7, 8));
        QCOMPARE(Messages(*dialogs),
                 QStringList{"1 blank page was scanned and kept: SCAN0008.TIF."});
        QCOMPARE(dialogs->messages()[0].icon, MsgIcon::Information);
    }

    // A jam: the tool's message naming it, nothing in the folder beside the earlier scan
    // (no hidden half-written file either), no image shown, the dialog open for another try.
    void jamKeepsNothingPartial() {
        Scanform* d = Form("ADF", "Gray", 50, "read-return-value=SANE_STATUS_JAMMED");
        QVERIFY(RunScan(d));
        QCOMPARE(Entries(folder), QStringList{"SCAN0007.TIF"});
        const QStringList said = Messages(*dialogs);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains("the paper jammed") && said[0].contains("no sheet was kept"),
                 qPrintable(said[0]));
        QCOMPARE(dialogs->messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(d->isVisible());
        QVERIFY(d->ScanButton()->isEnabled());
        QVERIFY(!App().CurrentImage);
    }

    // Cancel during a batch: the sheets completed are kept and the first is shown; the
    // sheet under way is finished or left out whole, never half written.
    void cancelKeepsTheSheetsCompleted() {
        // 600 dpi grey: several megabytes a sheet, long enough to cancel in the middle.
        Scanform* d = Form("ADF", "Gray", 600);
        connect(d->Job(), &ScanJob::SheetWritten, d, [d] { d->CancelButton()->click(); });
        QVERIFY(RunScan(d));
        QVERIFY2(d->Job()->Failure().contains("Scanning was cancelled"),
                 qPrintable(d->Job()->Failure()));
        const QStringList files = Entries(folder);
        QVERIFY2(files.size() >= 2 && files.size() < 11, qPrintable(files.join(' ')));
        QCOMPARE(files, ScanNames(7, 6 + int(files.size())));
        for (const QString& name : files.mid(1))
            QCOMPARE(Codecs::Open(QDir(folder).filePath(name))->Facts(0).height, 2362);
        QVERIFY(App().CurrentImage);
        QCOMPARE(App().CurrentImage->ImageMan1()->FileName(),
                 QDir(folder).filePath("SCAN0008.TIF"));
    }

    // A tool that gives no sheet within the time limit is ended with a message that says
    // so; nothing of it stays in the folder.
    void hungToolIsEnded() {
        Scanform* d = Form("Flatbed", "Gray", 300);
        d->Job()->SetTimeLimit(1);
        QTest::mouseClick(d->ScanButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !d->Scanning(); }, 60000));
        QCOMPARE(Messages(*dialogs),
                 QStringList{"The scanner gave no sheet for 1 second; scanning was stopped."});
        QCOMPARE(Entries(folder), QStringList{"SCAN0007.TIF"});
        QVERIFY(d->isVisible());
    }

    // A settings file that cannot be written: said, nothing scanned, the dialog open.
    void unwritableSettingsScanNothing() {
        App().IniFile = f->Path("no-such-folder/filomat.ini");
        Scanform* d = Form("Flatbed", "Gray", 50);
        QTest::mouseClick(d->ScanButton(), Qt::LeftButton);
        QVERIFY(!d->Scanning());
        const QStringList said = Messages(*dialogs);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith("Cannot save the settings to"), qPrintable(said[0]));
        QCOMPARE(Entries(folder), QStringList{"SCAN0007.TIF"});
        QVERIFY(d->isVisible());
    }
};

FILOMAT_TEST(TestScanform)
#include "tst_scanform.moc"
