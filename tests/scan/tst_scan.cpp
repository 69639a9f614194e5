// Scanning with SANE's own test backend as the scanner (a private SANE_CONFIG_DIR whose
// dll.conf names only "test"): its feeder gives 10 sheets, and its read-return-value
// option makes it report a jam, an open cover or an I/O failure. What is checked is
// what the clerk keeps: the files in the folder, their pages, resolution, depth and
// pixels (against scanimage's own output of the same scan), and nothing half written.
#include "image/imagecodec.h"
#include "scan/scanbatch.h"
#include "scan/separatorsheet.h"
#include "system/error.h"
#include "tests/sanetestscanner.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <tiffio.h>

namespace {

struct Run {
    int status = -1;
    QString out, err;
};

// Runs the tool; interrupt, when given, is called with the running process as each
// line of its output arrives. The test backend cancels its reader thread
// asynchronously at the end of every pass, which now and then leaves a loader lock
// taken and the process stuck in the backend's next sane_start (scanimage hangs the
// same way): such a run is killed after 30 s and run again, at most three times.
Run Tool(const QStringList& args,
         const std::function<void(QProcess&, const QString&)>& interrupt = {}) {
    Run r;
    const QDir dir(args.value(1));
    const QStringList before = dir.entryList(QDir::Files | QDir::Hidden);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess p;
        QString out;
        if (interrupt)
            QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
                out += QString::fromLocal8Bit(p.readAllStandardOutput());
                interrupt(p, out);
            });
        p.start(QStringLiteral(FILOMAT_IMAGE_TOOL), args);
        if (!p.waitForFinished(30000)) {
            qWarning("the SANE test backend hung; the run is repeated");
            p.kill();
            p.waitForFinished();
            for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden))
                if (!before.contains(f)) QFile::remove(dir.filePath(f));
            continue;
        }
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = out + QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    return r;
}

QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

int Compression(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return -1;
    uint16_t c = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &c);
    TIFFClose(tif);
    return c;
}

// A one-page file standing for a scan made before.
void WriteEarlierScan(const QString& path) {
    ImagePage p;
    p.image = QImage(16, 16, QImage::Format_Mono);
    p.image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    p.image.fill(0);
    p.dpiX = p.dpiY = 200;
    Codecs::WritePage(path, p, false);
}

} // namespace

class TestScan : public QObject {
    Q_OBJECT
    QTemporaryDir config;
    bool haveTest = false;

private slots:
    void initTestCase() {
        QVERIFY(UseSaneTestScanner(config));
        for (const ScannerDevice& d : Scanner::Devices())
            haveTest = haveTest || d.name.startsWith(QLatin1String("test"));
        if (!haveTest && TestMain::FixturesRequired()) QFAIL("the SANE test backend is missing");
        if (!haveTest) QSKIP("SANE test backend not found: scanning tests skipped");
    }

    // The goal: a 10-sheet feeder batch into a folder that holds SCAN0007.TIF gives
    // SCAN0008 to SCAN0017, bilevel in G4 at the resolution asked, listed as written.
    void feederBatchNumbersOnAfterTheHighestScan() {
        QTemporaryDir dir;
        WriteEarlierScan(dir.filePath("SCAN0007.TIF"));
        const QByteArray before = [&] {
            QFile f(dir.filePath("SCAN0007.TIF"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const Run r = Tool({"scan", dir.path(), "--device", "test:0", "--source", "ADF",
                            "--resolution", "150", "--mode", "Lineart"});
        QCOMPARE(r.status, 0);
        QStringList expected{"SCAN0007.TIF"};
        for (int n = 8; n <= 17; ++n)
            expected << QStringLiteral("SCAN%1.TIF").arg(n, 4, 10, QLatin1Char('0'));
        QCOMPARE(Entries(dir.path()), expected);
        for (int n = 8; n <= 17; ++n) {
            const QString file = dir.filePath(expected[n - 7]);
            QVERIFY2(r.out.contains(file + QLatin1Char('\n')), qPrintable(r.out));
            auto src = Codecs::Open(file);
            QCOMPARE(src->PageCount(), 1);
            const ImagePage page = src->ReadPage(0);
            QCOMPARE(page.dpiX, 150.0);
            QCOMPARE(page.dpiY, 150.0);
            QCOMPARE(page.image.depth(), 1);
            // The test picture is solid black; 80 x 100 mm at 150 dpi.
            QCOMPARE(page.image.width(), 472);
            QCOMPARE(page.image.pixelColor(100, 100), QColor(Qt::black));
            QCOMPARE(Compression(file), int(COMPRESSION_CCITTFAX4));
        }
        QVERIFY2(r.out.endsWith("10 sheets scanned into " + dir.path() +
                                " (SCAN0008.TIF to SCAN0017.TIF)\n"),
                 qPrintable(r.out));
        QFile earlier(dir.filePath("SCAN0007.TIF"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), before);
    }

    // With separator sheets the feeder's 10 sheets, none of them a separator, are one
    // document of 10 pages; --progress says each sheet as it is read.
    void separatedBatchIsOneFileADocument() {
        QTemporaryDir dir;
        WriteEarlierScan(dir.filePath("SCAN0007.TIF"));
        const Run r = Tool({"scan", dir.path(), "--device", "test:0", "--source", "ADF",
                            "--resolution", "75", "--mode", "Lineart", "--separate", "--progress"});
        QCOMPARE(r.status, 0);
        QCOMPARE(Entries(dir.path()), (QStringList{"SCAN0007.TIF", "SCAN0008.TIF"}));
        const QString file = dir.filePath("SCAN0008.TIF");
        QString expected;
        for (int sheet = 1; sheet <= 10; ++sheet)
            expected += QStringLiteral("sheet %1 scanned\n").arg(sheet);
        expected += file + "\t10 pages\n10 sheets scanned into " + dir.path() +
                    ": 1 document (SCAN0008.TIF), 0 separator sheets\n";
        QCOMPARE(r.out, expected);
        auto src = Codecs::Open(file);
        QCOMPARE(src->PageCount(), 10);
        for (int p = 0; p < 10; ++p) {
            const ImagePage page = src->ReadPage(p);
            QCOMPARE(page.dpiX, 75.0);
            QCOMPARE(page.image.depth(), 1);
            QCOMPARE(page.image.pixelColor(100, 100), QColor(Qt::black));
        }
        QCOMPARE(Compression(file), int(COMPRESSION_CCITTFAX4));
    }

    // The separator sheet to print: a PDF that poppler draws into a page on which the
    // code reads, at a low resolution too; a text no QR code can hold is refused.
    void separatorSheetPrintsAndReads() {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty() && !TestMain::FixturesRequired())
            QSKIP("pdftoppm not found (poppler-utils): the printed sheet is not checked");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("separator.pdf");
        const Run r = Tool({"scan", "--separator-sheet", pdf, "--separator-text", "ACME BATCH"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, pdf + "\n");
        QProcess p;
        p.start(pdftoppm, {"-r", "75", "-gray", pdf});
        QVERIFY(p.waitForFinished(60000));
        QImage drawn;
        QVERIFY(drawn.loadFromData(p.readAllStandardOutput()));
        QCOMPARE(drawn.size(), QSize(620, 877)); // A4 at 75 dpi
        QVERIFY(IsSeparatorPage(drawn, "ACME BATCH"));
        QVERIFY(!IsSeparatorPage(drawn, SeparatorSheet::DefaultText));
        const Run refused = Tool({"scan", "--separator-sheet", dir.filePath("no.pdf"),
                                  "--separator-text", QString(8000, QLatin1Char('x'))});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("No separator sheet can carry"), qPrintable(refused.err));
        QCOMPARE(Entries(dir.path()), QStringList{"separator.pdf"});
    }

    // A device that stops mid-sheet: failure status, a message that says which stop,
    // and no file, hidden or not, beside the earlier scan.
    void deviceStopsLeaveNothingPartial_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("kept");
        const QString sheet = QStringLiteral("no sheet was kept");
        QTest::newRow("jam") << "SANE_STATUS_JAMMED"
                             << "the paper jammed" << QStringList{} << sheet;
        QTest::newRow("cover open") << "SANE_STATUS_COVER_OPEN"
                                    << "cover is open" << QStringList{} << sheet;
        QTest::newRow("device lost") << "SANE_STATUS_IO_ERROR"
                                     << "scanner was lost" << QStringList{} << sheet;
        QTest::newRow("jam, separating documents")
            << "SANE_STATUS_JAMMED"
            << "the paper jammed" << QStringList{"--separate"} << "no document was kept";
    }
    void deviceStopsLeaveNothingPartial() {
        QFETCH(QString, status);
        QFETCH(QString, said);
        QFETCH(QStringList, extra);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        WriteEarlierScan(dir.filePath("SCAN0007.TIF"));
        const Run r =
            Tool(QStringList{"scan", dir.path(), "--device", "test:0", "--source", "ADF",
                             "--resolution", "100", "--option", "read-return-value=" + status} +
                 extra);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(said) && r.err.contains(kept), qPrintable(r.err));
        QCOMPARE(Entries(dir.path()), QStringList{"SCAN0007.TIF"});
    }

    // Each mode keeps the scanner's pixels as they came: the same scan through
    // scanimage (SANE's own front end) is the reference; grey and colour are written
    // losslessly (LZW), line art in G4; a flatbed gives one sheet.
    void modesKeepTheScannersPixels_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("compression");
        QTest::addColumn<QString>("picture");
        QTest::newRow("line art, grid")
            << "Lineart" << 100 << 1 << int(COMPRESSION_CCITTFAX4) << "Grid";
        QTest::newRow("grey, grid") << "Gray" << 75 << 8 << int(COMPRESSION_LZW) << "Grid";
        QTest::newRow("colour pattern")
            << "Color" << 60 << 24 << int(COMPRESSION_LZW) << "Color pattern";
    }
    void modesKeepTheScannersPixels() {
        QFETCH(QString, mode);
        QFETCH(int, dpi);
        QFETCH(int, depth);
        QFETCH(int, compression);
        QFETCH(QString, picture);
        QTemporaryDir dir;
        const Run r =
            Tool({"scan", dir.path(), "--device", "test:0", "--source", "Flatbed", "--mode", mode,
                  "--resolution", QString::number(dpi), "--option", "test-picture=" + picture});
        QCOMPARE(r.status, 0);
        const QString file = dir.filePath("SCAN0001.TIF");
        QCOMPARE(r.out, file + "\n1 sheet scanned into " + dir.path() + " (SCAN0001.TIF)\n");
        QCOMPARE(Entries(dir.path()), QStringList{"SCAN0001.TIF"});
        const ImagePage page = Codecs::Open(file)->ReadPage(0);
        QCOMPARE(page.dpiX, double(dpi));
        QCOMPARE(page.bitsPerPixel, depth);
        QCOMPARE(Compression(file), compression);

        const QString scanimage = QStandardPaths::findExecutable(QStringLiteral("scanimage"));
        if (scanimage.isEmpty()) QSKIP("scanimage not found (sane-utils): pixels not compared");
        QProcess p;
        QStringList args{"-d",
                         "test:0",
                         "--source",
                         "Flatbed",
                         "--resolution",
                         QString::number(dpi),
                         "--test-picture",
                         picture,
                         "--format=pnm"};
        args << (mode == QLatin1String("Lineart") ? QStringList{"--mode", "Gray", "--depth", "1"}
                                                  : QStringList{"--mode", mode, "--depth", "8"});
        p.start(scanimage, args);
        QVERIFY(p.waitForFinished(60000));
        QImage reference;
        QVERIFY(reference.loadFromData(p.readAllStandardOutput()));
        QCOMPARE(page.image.size(), reference.size());
        QCOMPARE(page.image.convertToFormat(QImage::Format_RGB32),
                 reference.convertToFormat(QImage::Format_RGB32));
    }

    // A blank sheet (the test picture "Solid white") is written like any other, its
    // line says it is blank, and the summary names it; a black sheet is not blank.
    void blankSheetsAreKeptAndNamed_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("blank");
        QTest::newRow("white sheet") << "Solid white" << true;
        QTest::newRow("black sheet") << "Solid black" << false;
    }
    void blankSheetsAreKeptAndNamed() {
        QFETCH(QString, picture);
        QFETCH(bool, blank);
        QTemporaryDir dir;
        WriteEarlierScan(dir.filePath("SCAN0011.TIF"));
        const Run r =
            Tool({"scan", dir.path(), "--device", "test:0", "--source", "Flatbed", "--mode",
                  "Lineart", "--resolution", "75", "--option", "test-picture=" + picture});
        QCOMPARE(r.status, 0);
        const QString file = dir.filePath("SCAN0012.TIF");
        QCOMPARE(r.out, file + (blank ? "\tblank page\n" : "\n") + "1 sheet scanned into " +
                            dir.path() + " (SCAN0012.TIF)\n" +
                            (blank ? "1 blank page: SCAN0012.TIF\n" : ""));
        QCOMPARE(Entries(dir.path()), (QStringList{"SCAN0011.TIF", "SCAN0012.TIF"}));
        const ImagePage page = Codecs::Open(file)->ReadPage(0);
        QCOMPARE(page.image.pixelColor(page.image.width() / 2, page.image.height() / 2),
                 blank ? QColor(Qt::white) : QColor(Qt::black));
    }

    // Settings the backend does not offer are refused before anything is scanned, with
    // a message that says what it offers; the folder stays as it was.
    void refusedSettingsSayWhatIsOffered_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("said");
        QTest::newRow("resolution out of range")
            << QStringList{"--resolution", "1300"} << "1 to 1200";
        QTest::newRow("no duplex")
            << QStringList{"--source", "Duplex"} << "Automatic Document Feeder";
        QTest::newRow("unknown option")
            << QStringList{"--option", "no-such=1"} << "no option \"no-such\"";
        QTest::newRow("text not in the list")
            << QStringList{"--option", "test-picture=Stripes"} << "Solid black, Solid white";
        QTest::newRow("number for a number") << QStringList{"--option", "depth=x"} << "1, 8, 16";
        QTest::newRow("no such device")
            << QStringList{"--device", "test:9"} << "Cannot open the scanner";
    }
    void refusedSettingsSayWhatIsOffered() {
        QFETCH(QStringList, args);
        QFETCH(QString, said);
        QTemporaryDir dir;
        WriteEarlierScan(dir.filePath("SCAN0003.TIF"));
        const Run r = Tool(QStringList{"scan", dir.path(), "--resolution", "50"} + args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QCOMPARE(Entries(dir.path()), QStringList{"SCAN0003.TIF"});
    }

    // Ctrl-C (here SIGINT) during a batch cancels it: the sheets completed are kept
    // and listed, nothing of the sheet cut off, and the status is a failure.
    void interruptKeepsTheSheetsCompleted() {
        QTemporaryDir dir;
        // 1200 dpi grey: about 18 MB a sheet, long enough to be cut off in the middle.
        const Run r = Tool({"scan", dir.path(), "--device", "test:0", "--source", "ADF",
                            "--resolution", "1200", "--mode", "Gray"},
                           [](QProcess& p, const QString& out) {
                               if (out.contains(".TIF\n")) ::kill(pid_t(p.processId()), SIGINT);
                           });
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("Scanning was cancelled"), qPrintable(r.err));
        const QStringList files = Entries(dir.path());
        QVERIFY2(!files.isEmpty() && files.size() < 10, qPrintable(files.join(' ')));
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(files[i], QStringLiteral("SCAN%1.TIF").arg(i + 1, 4, 10, QLatin1Char('0')));
            QVERIFY(r.out.contains(dir.filePath(files[i]) + "\n"));
            QCOMPARE(Codecs::Open(dir.filePath(files[i]))->Facts(0).height, 4724);
        }
        QVERIFY2(r.err.contains(QStringLiteral("%1 sheet").arg(files.size())), qPrintable(r.err));
    }

    // --list: the devices, then what the chosen one offers (the program's Scan dialog
    // fills its choices from it); a device that cannot be opened is a failure.
    void listSaysWhatTheScannerOffers() {
        const Run r = Tool({"scan", "--list", "--device", "test:0"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QString("device test:0\tNoname frontend-tester\n"
                                "sources Flatbed ADF\n"
                                "modes Lineart Gray Color\n"
                                "resolutions 75 100 150 200 240 300 400 600 1200\n"));
        const Run missing = Tool({"scan", "--list", "--device", "test:9"});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains("Cannot open the scanner"), qPrintable(missing.err));
    }

    void nextSerialFollowsTheHighest_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << QStringList{} << 1;
        QTest::newRow("any case, gaps") << QStringList{"scan0009.tif", "SCAN0002.TIF"} << 10;
        QTest::newRow("others ignored")
            << QStringList{"SCANX.TIF", "SCAN0004.PCX", "XSCAN0100.TIF", "SCAN12.TIF"} << 13;
        QTest::newRow("past four digits") << QStringList{"SCAN9999.TIF"} << 10000;
    }
    void nextSerialFollowsTheHighest() {
        QFETCH(QStringList, names);
        QFETCH(int, next);
        QTemporaryDir dir;
        for (const QString& n : names) {
            QFile f(dir.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(NextScanSerial(dir.path()), next);
        QCOMPARE(ScanFileName(dir.path(), 10000), dir.filePath("SCAN10000.TIF"));
    }
};

FILOMAT_TEST(TestScan)
#include "tst_scan.moc"
