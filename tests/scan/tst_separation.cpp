// Separator sheets: finding their QR code on scanned pages, and a feeder batch split at
// them into one multi-page file per document. The pages come from a source of our own
// (the test scanner cannot feed chosen pictures); what is checked is what the clerk
// keeps: the files in the folder, their pages in feed order, and nothing half written.
#include "image/imagecodec.h"
#include "scan/scanbatch.h"
#include "scan/separatorsheet.h"
#include "system/error.h"
#include "tests/testmain.h"

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

namespace {

constexpr int Dpi = 100;
constexpr int Width = 827, Height = 1169; // A4 at 100 dpi

QImage Bilevel(const QImage& img) {
    return img.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)},
                               Qt::ThresholdDither);
}

// Page k of the fed documents: a black band at a height that tells k apart.
QImage NumberedPage(int k) {
    QImage img(Width, Height, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter(&img).fillRect(100, 100 + 25 * k, Width - 200, 12, Qt::black);
    return Bilevel(img);
}

// Which NumberedPage a page read back is: -1 when it holds no band.
int PageNumber(const QImage& page) {
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 100; y < grey.height(); ++y)
        if (grey.constScanLine(y)[Width / 2] < 128) return (y - 100) / 25;
    return -1;
}

QImage BlankPage() {
    QImage img(Width, Height, QImage::Format_Grayscale8);
    img.fill(255);
    return Bilevel(img);
}

// An invoice's own QR code (other text), with a line of print beside it.
QImage PageWithOtherCode(const QString& text) {
    const ZXing::BitMatrix code = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setMargin(0)
                                      .encode(text.toStdString(), 0, 0);
    QImage img(Width, Height, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    for (int y = 0; y < code.height(); ++y)
        for (int x = 0; x < code.width(); ++x)
            if (code.get(x, y)) p.fillRect(500 + x * 8, 150 + y * 8, 8, 8, Qt::black);
    p.fillRect(100, 600, 600, 14, Qt::black);
    p.end();
    return Bilevel(img);
}

// The same sheet as a scanner at another resolution would give it, in grey.
QImage Rescanned(const QImage& sheet, int dpi) {
    return sheet.convertToFormat(QImage::Format_Grayscale8)
        .scaled(sheet.width() * dpi / 300, sheet.height() * dpi / 300, Qt::IgnoreAspectRatio,
                Qt::SmoothTransformation);
}

// A feed written as words: "p3" the numbered page 3, "b" a blank page, "S" a separator
// sheet, "jam" the feeder jamming at that sheet.
struct Feed {
    QStringList sides;
    int next = 0;
    std::function<void(int sheet)> beforeSheet;
    bool operator()(ImagePage& page, const std::function<bool()>& keepGoing) {
        if (keepGoing && !keepGoing())
            throw Error(ScanErrors::Cancelled, QStringLiteral("Scanning was cancelled."));
        if (next >= sides.size()) return false;
        if (beforeSheet) beforeSheet(next + 1);
        const QString side = sides[next++];
        if (side == QLatin1String("jam"))
            throw Error(ScanErrors::Stopped,
                        QStringLiteral("The scanner stopped: the paper jammed."));
        page = ImagePage();
        page.image = side == QLatin1String("S")
                         ? MakeSeparatorSheet(QString::fromLatin1(SeparatorSheet::DefaultText), Dpi)
                     : side == QLatin1String("b") ? BlankPage()
                                                  : NumberedPage(side.mid(1).toInt());
        page.dpiX = page.dpiY = Dpi;
        page.bitsPerPixel = 1;
        return true;
    }
};

// Each file's pages as words again ("p1 p2 b"), in the folder's order.
QStringList Documents(const QString& dir) {
    QStringList docs;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        std::unique_ptr<ImageSource> src = Codecs::Open(QDir(dir).filePath(name));
        QStringList pages;
        for (int p = 0; p < src->PageCount(); ++p) {
            const ImagePage page = src->ReadPage(p);
            const int k = PageNumber(page.image);
            pages << (IsSeparatorPage(page.image, QString::fromLatin1(SeparatorSheet::DefaultText))
                          ? QStringLiteral("S")
                      : k < 0 ? QStringLiteral("b")
                              : QStringLiteral("p%1").arg(k));
        }
        docs << name + QStringLiteral(": ") + pages.join(QLatin1Char(' '));
    }
    return docs;
}

} // namespace

class TestSeparation : public QObject {
    Q_OBJECT
    const QString marker = QString::fromLatin1(SeparatorSheet::DefaultText);

private slots:
    // The sheet as printed and as scanned again: any usual resolution, grey or bilevel,
    // upside down or turned; a page with a QR code of another text is no separator.
    void separatorIsFoundOnlyByItsText_data() {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("separator");
        const QImage sheet = MakeSeparatorSheet(marker, 300);
        QTest::newRow("printed at 300 dpi") << sheet << marker << true;
        QTest::newRow("scanned at 75 dpi, grey") << Rescanned(sheet, 75) << marker << true;
        QTest::newRow("scanned at 150 dpi, bilevel")
            << Bilevel(Rescanned(sheet, 150)) << marker << true;
        QTest::newRow("upside down")
            << sheet.transformed(QTransform().rotate(180)) << marker << true;
        QTest::newRow("turned") << Rescanned(sheet, 100).transformed(QTransform().rotate(90))
                                << marker << true;
        const QString acme = QStringLiteral("ACME BATCH");
        QTest::newRow("another text asked") << sheet << acme << false;
        QTest::newRow("a sheet of its own text") << MakeSeparatorSheet(acme, 200) << acme << true;
        QTest::newRow("an invoice's own code")
            << PageWithOtherCode("INV-2026-0042") << marker << false;
        QTest::newRow("a code holding the text and more")
            << PageWithOtherCode(marker + " 2") << marker << false;
        QTest::newRow("blank") << BlankPage() << marker << false;
        QTest::newRow("print") << NumberedPage(3) << marker << false;
    }
    void separatorIsFoundOnlyByItsText() {
        QFETCH(QImage, page);
        QFETCH(QString, text);
        QFETCH(bool, separator);
        QCOMPARE(IsSeparatorPage(page, text), separator);
    }

    // A batch fed into a folder that holds SCAN0007.TIF: the files, each with its pages
    // in feed order, and the separators and blank pages counted.
    void batchSplitsAtSeparators_data() {
        QTest::addColumn<QString>("fed");
        QTest::addColumn<bool>("separate");
        QTest::addColumn<bool>("duplex");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("separators");
        QTest::addColumn<QStringList>("blank");
        QTest::newRow("three documents")
            << "p1 p2 p3 S p4 p5 S p6" << true << false
            << QStringList{"SCAN0008.TIF: p1 p2 p3", "SCAN0009.TIF: p4 p5", "SCAN0010.TIF: p6"} << 2
            << QStringList{};
        QTest::newRow("separators first, last and twice")
            << "S p1 S S p2 b p3 S" << true << false
            << QStringList{"SCAN0008.TIF: p1", "SCAN0009.TIF: p2 b p3"} << 4
            << QStringList{"SCAN0009.TIF"};
        QTest::newRow("only separators")
            << "S S" << true << false << QStringList{} << 2 << QStringList{};
        QTest::newRow("without separation every sheet is a file")
            << "p1 S b" << false << false
            << QStringList{"SCAN0008.TIF: p1", "SCAN0009.TIF: S", "SCAN0010.TIF: b"} << 0
            << QStringList{"SCAN0010.TIF"};
        // Through the duplexer a separator's blank other side goes with it; one with
        // anything on it stays, before or after the separator as it was fed.
        QTest::newRow("duplex") << "p1 p2 S b p3 p4 b S p5 b S p6 p7 S" << true << true
                                << QStringList{"SCAN0008.TIF: p1 p2", "SCAN0009.TIF: p3 p4",
                                               "SCAN0010.TIF: p5 b", "SCAN0011.TIF: p6 p7"}
                                << 4 << QStringList{"SCAN0010.TIF"};
    }
    void batchSplitsAtSeparators() {
        QFETCH(QString, fed);
        QFETCH(bool, separate);
        QFETCH(bool, duplex);
        QFETCH(QStringList, files);
        QFETCH(int, separators);
        QFETCH(QStringList, blank);
        QTemporaryDir dir;
        ImagePage earlier;
        earlier.image = NumberedPage(9);
        Codecs::WritePage(dir.filePath("SCAN0007.TIF"), earlier, false);
        Feed feed{fed.split(QLatin1Char(' '))};
        QStringList written;
        const ScanBatchResult r = ScanPagesIntoFolder(
            dir.path(), {std::ref(feed), true, duplex},
            {{}, {}, {}, [&](const ScannedFile& f) { written << f.file; }}, {separate});
        QVERIFY2(r.complete, qPrintable(r.errorText));
        QCOMPARE(Documents(dir.path()), QStringList{"SCAN0007.TIF: p9"} + files);
        QCOMPARE(written, r.files);
        QCOMPARE(r.files.size(), files.size());
        QCOMPARE(r.separators, separators);
        QCOMPARE(r.sheets, feed.sides.size());
        QStringList blankNames;
        for (const QString& f : r.blank)
            blankNames << QFileInfo(f).fileName();
        QCOMPARE(blankNames, blank);
    }

    // A stop in the middle of a document (the feeder jams, the clerk cancels): the
    // documents completed are kept, the one under way leaves nothing, not even a hidden
    // file, and the message says from which sheet to feed it again.
    void stopMidDocumentKeepsTheCompletedOnes_data() {
        QTest::addColumn<QString>("fed");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("jam")
            << "p1 p2 S p3 p4 jam p5" << 0 << QStringList{"SCAN0001.TIF: p1 p2"}
            << QStringList{
                   "the paper jammed", "At sheet 6, 1 document was kept (SCAN0001.TIF).",
                   "The document begun at sheet 4 was not kept: feed it again from that sheet."};
        QTest::newRow("cancel") << "p1 S p2 S p3 p4 p5" << 7
                                << QStringList{"SCAN0001.TIF: p1", "SCAN0002.TIF: p2"}
                                << QStringList{"cancelled", "2 documents were kept",
                                               "begun at sheet 5 was not kept"};
        QTest::newRow("jam in the first document")
            << "p1 p2 jam" << 0 << QStringList{}
            << QStringList{"no document was kept", "begun at sheet 1 was not kept"};
        QTest::newRow("jam after a separator") << "p1 S jam" << 0 << QStringList{"SCAN0001.TIF: p1"}
                                               << QStringList{"1 document was kept"};
    }
    void stopMidDocumentKeepsTheCompletedOnes() {
        QFETCH(QString, fed);
        QFETCH(int, cancelAt);
        QFETCH(QStringList, files);
        QFETCH(QStringList, said);
        QTemporaryDir dir;
        Feed feed{fed.split(QLatin1Char(' '))};
        bool cancelled = false;
        feed.beforeSheet = [&](int sheet) { cancelled = cancelled || sheet == cancelAt; };
        ScanBatchHooks hooks;
        hooks.keepGoing = [&] { return !cancelled; };
        const ScanBatchResult r =
            ScanPagesIntoFolder(dir.path(), {std::ref(feed), true, false}, hooks, {true});
        QVERIFY(!r.complete);
        for (const QString& words : said)
            QVERIFY2(r.errorText.contains(words), qPrintable(r.errorText));
        QCOMPARE(r.errorText.contains("begun at"), fed != "p1 S jam");
        QCOMPARE(Documents(dir.path()), files);
    }

    // Another program takes the name a document was meant for while it is scanned: the
    // other's file stays as it is and the document takes the next free name.
    void nameTakenMeanwhileMovesTheDocumentOn() {
        QTemporaryDir dir;
        Feed feed{QStringList{"p1", "p2", "p3"}};
        feed.beforeSheet = [&](int sheet) {
            if (sheet != 3) return;
            ImagePage other;
            other.image = NumberedPage(7);
            Codecs::WritePage(dir.filePath("SCAN0001.TIF"), other, false);
        };
        const ScanBatchResult r =
            ScanPagesIntoFolder(dir.path(), {std::ref(feed), true, false}, {}, {true});
        QVERIFY2(r.complete, qPrintable(r.errorText));
        QCOMPARE(r.files, QStringList{dir.filePath("SCAN0002.TIF")});
        QCOMPARE(Documents(dir.path()),
                 (QStringList{"SCAN0001.TIF: p7", "SCAN0002.TIF: p1 p2 p3"}));
    }
};

FILOMAT_TEST(TestSeparation)
#include "tst_separation.moc"
