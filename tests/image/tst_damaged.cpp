// Damaged pages: a fax page whose data ends early shows the rows it holds, the
// rest white (never what memory held before), and says that it is damaged.
#include "tests/image/codecfixtures.h"
#include "tests/image/faxfixture.h"
#include "image/imagecodec.h"
#include "system/error.h"
#include "tests/testmain.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <malloc.h>
#include <tiffio.h>
#include <vector>

namespace {
using FaxFixture::Stripes;
using FaxFixture::WriteFax;

// Freshly allocated memory is filled with a pattern while this lives, so that rows
// left untouched cannot pass for white by chance.
struct PerturbedMemory {
    PerturbedMemory() { mallopt(M_PERTURB, 0x55); }
    ~PerturbedMemory() { mallopt(M_PERTURB, 0); }
};

} // namespace

class TestDamagedPages : public QObject {
    Q_OBJECT
private slots:
    void faxEndingEarly_data() {
        QTest::addColumn<int>("compression");
        QTest::addColumn<int>("t4");
        QTest::newRow("Group 4") << int(COMPRESSION_CCITTFAX4) << 0;
        QTest::newRow("Group 3 1-D") << int(COMPRESSION_CCITTFAX3) << 0;
        QTest::newRow("Group 3 2-D") << int(COMPRESSION_CCITTFAX3) << int(GROUP3OPT_2DENCODING);
        QTest::newRow("modified Huffman") << int(COMPRESSION_CCITTRLE) << 0;
    }
    void faxEndingEarly() {
        QFETCH(int, compression);
        QFETCH(int, t4);
        QTemporaryDir dir;
        // small enough to come from the heap, where old contents linger
        const QImage page = Stripes(864, 120);
        const QString whole = dir.filePath(QStringLiteral("whole.tif")),
                      cut = dir.filePath(QStringLiteral("cut.tif"));
        QVERIFY(WriteFax(whole, page, uint16_t(compression), uint32_t(t4), 1.0));
        QVERIFY(WriteFax(cut, page, uint16_t(compression), uint32_t(t4), 0.5));
        const PerturbedMemory perturbed;

        const ImagePage good = Codecs::Open(whole)->ReadPage(0);
        QCOMPARE(good.damage, QString());
        QCOMPARE(CodecFixtures::DifferentPixels(good.image, page), 0);

        const ImagePage damaged = Codecs::Open(cut)->ReadPage(0);
        QVERIFY2(damaged.damage.contains(QLatin1String("could not be decoded")),
                 qPrintable(damaged.damage));
        QCOMPARE(damaged.image.size(), page.size());
        QCOMPARE(damaged.image.format(), QImage::Format_Mono);
        // the first rows as drawn, from where the data ended every row white
        int decoded = 0;
        while (decoded < page.height() &&
               CodecFixtures::DifferentPixels(damaged.image.copy(0, decoded, page.width(), 1),
                                              page.copy(0, decoded, page.width(), 1)) == 0)
            ++decoded;
        QVERIFY2(decoded >= page.height() / 4, qPrintable(QString::number(decoded)));
        QVERIFY(decoded < page.height());
        for (int y = decoded + 1; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                QVERIFY2(damaged.image.pixelIndex(x, y) == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        const int lost = damaged.damage.section(QLatin1Char(' '), 5, 5).toInt();
        QVERIFY2(lost >= page.height() - decoded - 1 && lost <= page.height() - decoded,
                 qPrintable(damaged.damage));
    }

    // Converting a damaged page says so; what is written is the page as decoded (or, TIFF
    // to TIFF, its data as it is, still read as damaged).
    void convertTellsOfDamage_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("warned");
        QTest::newRow("decoded into PNG") << "out.png" << true;
        QTest::newRow("copied into TIFF") << "out.tif" << false;
    }
    void convertTellsOfDamage() {
        QFETCH(QString, target);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        const QString whole = dir.filePath("whole.tif"), cut = dir.filePath("cut.tif");
        const QImage page = Stripes(864, 120);
        QVERIFY(WriteFax(whole, page, COMPRESSION_CCITTFAX4, 0, 1.0));
        QVERIFY(WriteFax(cut, page, COMPRESSION_CCITTFAX4, 0, 0.5));
        auto convert = [&](const QString& src, const QString& dst) {
            QProcess p;
            p.start(QStringLiteral(FILOMAT_IMAGE_TOOL), {"convert", src, dst});
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError()));
        };
        const QString out = dir.filePath(target);
        auto [status, err] = convert(cut, out);
        QCOMPARE(status, 0);
        const ImagePage damaged = Codecs::Open(cut)->ReadPage(0);
        const ImagePage written = Codecs::Open(out)->ReadPage(0);
        QCOMPARE(CodecFixtures::DifferentPixels(written.image, damaged.image), 0);
        if (warned) {
            QCOMPARE(err.trimmed(), "warning: page 1 of " + cut + " is damaged: " + damaged.damage + ".");
        } else {
            QCOMPARE(err, QString());
            QCOMPARE(written.damage, damaged.damage);
        }
        std::tie(status, err) = convert(whole, dir.filePath("whole-" + target));
        QCOMPARE(status, 0);
        QCOMPARE(err, QString());
    }

    // A page of which not one row decodes is refused, not shown as a white page.
    void faxWithNoRowIsRefused() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zeros.tif"));
        QVERIFY(WriteFax(path, Stripes(864, 120), COMPRESSION_CCITTFAX4, 0, 1.0));
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        QVERIFY(tif);
        const qint64 at = qint64(TIFFGetStrileOffset(tif, 0)),
                     count = qint64(TIFFGetStrileByteCount(tif, 0));
        TIFFClose(tif);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(at));
        f.write(QByteArray(count, '\0'));
        f.close();
        const Error e = CatchError([&] { Codecs::Open(path)->ReadPage(0); });
        QCOMPARE(e.number(), 31036);
        QVERIFY2(e.text().contains(QLatin1String("no row could be decoded")), qPrintable(e.text()));
    }

    // A small real file whose data ends before its last rows.
    void faxFixtureEndingEarly() {
        FILOMAT_REQUIRE_FIXTURES();
        const PerturbedMemory perturbed;
        const ImagePage p = Codecs::Open(TestMain::TestData(QStringLiteral("tiff/broken/ccitt_tolessrows.tif")))->ReadPage(0);
        QVERIFY(!p.damage.isEmpty());
        QCOMPARE(p.image.size(), QSize(6, 6));
        for (int x = 0; x < 6; ++x)
            QCOMPARE(p.image.pixelIndex(x, 5), 0);
    }
};
FILOMAT_TEST(TestDamagedPages)
#include "tst_damaged.moc"
