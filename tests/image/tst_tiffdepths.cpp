// TIFF pages written here with libtiff: alpha composited over white as libtiff's
// own renderer shows it, and grey and palette pages of every depth from 1 to 16
// bits scaled to the display's range.
#include "tests/image/codecfixtures.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <tiffio.h>
#include <vector>

namespace {

// Sample layout of a test file, by default 8-bit grey without alpha. The tests fill it by
// position, so the order of the fields matters.
struct Layout {
    int bps = 8, spp = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t extra = 0; // EXTRASAMPLE_* of the last sample, 0 when none
};

// One strip of w x h samples; sample(x, y, c) gives each value.
void WriteTiff(const QString& path, int w, int h, const Layout& l,
               const std::function<int(int, int, int)>& sample) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bps));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(l.spp));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The whole image is one strip, which is why a single write of strip 0 further down stores
    // every row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    if (l.extra) {
        uint16_t types[] = {l.extra};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), types);
    }
    // TIFF colour maps hold 16-bit entries, here all reds, then all greens, then all blues. The
    // formulas are repeated in greyAndPaletteDepths and must change together with it. With 3 bits,
    // entry 1 is 40503, 56173, 7919.
    std::vector<uint16_t> map;
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        const int n = 1 << l.bps;
        map.resize(size_t(3 * n));
        for (int i = 0; i < n; ++i) {
            map[size_t(i)] = uint16_t((i * 40503) & 0xFFFF);
            map[size_t(n + i)] = uint16_t(65535 - i * 65535 / (n - 1));
            map[size_t(2 * n + i)] = uint16_t((i * 7919) & 0xFFFF);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    // Rows start on a byte boundary, so the bits are rounded up: 67 samples of 3 bits are 201
    // bits, stored in 26 bytes.
    const qint64 rowBytes = (qint64(w) * l.spp * l.bps + 7) / 8;
    // Must start zeroed, because the packing below only sets bits and leaves the zero ones alone.
    std::vector<uint8_t> strip(size_t(rowBytes * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < l.spp; ++c) {
                const qint64 index = qint64(x) * l.spp + c;
                // Keeps the low bps bits, so a sample function may return more than the depth
                // holds. A test that works out expected values has to apply the same mask.
                const uint32_t v = uint32_t(sample(x, y, c)) & ((1u << l.bps) - 1);
                uint8_t* row = strip.data() + y * rowBytes;
                // 16-bit samples are stored as words in the machine's own byte order, as libtiff
                // expects them from its caller.
                if (l.bps == 16) {
                    reinterpret_cast<uint16_t*>(row)[index] = uint16_t(v);
                    continue;
                }
                for (int b = 0; b < l.bps; ++b) // most significant bit first
                    if (v & (1u << (l.bps - 1 - b))) {
                        // Samples may straddle bytes: at 3 bits, sample 2 takes bits 6, 7 and 8,
                        // so its last bit lands in the next byte under mask 0x80.
                        const qint64 bit = index * l.bps + b;
                        row[bit >> 3] |= uint8_t(0x80 >> (bit & 7));
                    }
            }
    QVERIFY(TIFFWriteEncodedStrip(tif, 0, strip.data(), tmsize_t(strip.size())) >= 0);
    TIFFClose(tif);
}

// Varies with column, row and channel, so swapped or shifted samples show up. The result is not
// limited to any depth. On the 67 x 23 pages it peaks at 4673, so it wraps at 12 bits and below
// but not from 13 up.
int Pattern(int x, int y, int c) {
    return x * 37 + y * 101 + c * 59 + (x * y) % 13;
}

} // namespace

// Each test writes a file into its own temporary directory, reads it through Codecs::Open and
// compares the pixels with values worked out from the same sample function or with a reference
// image.
class TestTiffDepths : public QObject {
    Q_OBJECT
private slots:
    // Transparent areas show white, as libtiff's renderer composites them.
    void alphaOverWhite_data() {
        QTest::addColumn<int>("bps");
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("photometric");
        QTest::addColumn<int>("extra");
        QTest::newRow("rgba unassociated") << 8 << 4 << int(PHOTOMETRIC_RGB) << int(EXTRASAMPLE_UNASSALPHA);
        QTest::newRow("rgba associated") << 8 << 4 << int(PHOTOMETRIC_RGB) << int(EXTRASAMPLE_ASSOCALPHA);
        QTest::newRow("rgba 16 bit") << 16 << 4 << int(PHOTOMETRIC_RGB) << int(EXTRASAMPLE_UNASSALPHA);
        QTest::newRow("grey and alpha") << 8 << 2 << int(PHOTOMETRIC_MINISBLACK) << int(EXTRASAMPLE_UNASSALPHA);
    }
    void alphaOverWhite() {
        QFETCH(int, bps);
        QFETCH(int, spp);
        QFETCH(int, photometric);
        QFETCH(int, extra);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("alpha.tif"));
        const int top = (1 << bps) - 1, w = 160, h = 40;
        // left half opaque, right half transparent, a ramp of alpha between
        WriteTiff(path, w, h, {bps, spp, uint16_t(photometric), uint16_t(extra)},
                  [&](int x, int y, int c) {
                      // The ramp runs from top at x = 40 down to 0 at x = 119, meeting both flat
                      // areas without a step. At 8 bits, x = 80 gives 39 * 255 / 79 = 125.
                      const int alpha = x < 40 ? top : x >= 120 ? 0 : (119 - x) * top / 79;
                      if (c == spp - 1) return alpha;
                      const int colour = Pattern(x, y, c) % (top + 1);
                      // Associated alpha means the stored colour is already multiplied by alpha,
                      // so the file has to hold the product. Unassociated colour is stored as it
                      // is.
                      return extra == EXTRASAMPLE_ASSOCALPHA ? colour * alpha / top : colour;
                  });
        const ImagePage page = Codecs::Open(path)->ReadPage(0);
        const QImage shown = CodecFixtures::OverWhite(page.image);
        // The last column has alpha 0 but a patterned colour beneath it, so a reader that ignored
        // alpha would not give white here.
        for (int y = 0; y < h; y += 7)
            QCOMPARE(shown.pixel(w - 1, y), qRgb(255, 255, 255));
        const QImage reference = CodecFixtures::LibtiffRgba(path, 0);
        QCOMPARE(CodecFixtures::DifferentPixels(page.image, reference), 0);
    }

    // Grey and palette pages of any depth: grey scaled to 8 bits (16 above 8),
    // palette through its colour map.
    void greyAndPaletteDepths_data() {
        QTest::addColumn<int>("bps");
        QTest::addColumn<int>("photometric");
        for (int bps = 1; bps <= 16; ++bps)
            QTest::addRow("grey %d", bps) << bps << int(PHOTOMETRIC_MINISBLACK);
        // Depths such as 3, 5 and 12 do not fill whole bytes, so these rows also exercise
        // unpacking across byte borders.
        for (int bps : {3, 5, 12})
            QTest::addRow("white is zero %d", bps) << bps << int(PHOTOMETRIC_MINISWHITE);
        for (int bps : {3, 6, 7, 12})
            QTest::addRow("palette %d", bps) << bps << int(PHOTOMETRIC_PALETTE);
    }
    void greyAndPaletteDepths() {
        QFETCH(int, bps);
        QFETCH(int, photometric);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("depth.tif"));
        const int w = 67, h = 23, top = (1 << bps) - 1;
        WriteTiff(path, w, h, {bps, 1, uint16_t(photometric), 0}, Pattern);
        const ImagePage page = Codecs::Open(path)->ReadPage(0);
        QCOMPARE(page.image.size(), QSize(w, h));
        // The page reports the depth of the file, even though the image in memory is held at
        // another one.
        QCOMPARE(page.bitsPerPixel, bps);
        const bool white = photometric == PHOTOMETRIC_MINISWHITE;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The same value WriteTiff stored, as top is the mask of the low bps bits.
                const int v = Pattern(x, y, 0) & top;
                // Tested before the depth, because a 12-bit palette page must also go through the
                // colour map and not be taken for 16-bit grey. Each 16-bit entry is cut to its
                // high byte: entry 1 of the 3-bit map shows as 158, 219, 30.
                if (photometric == PHOTOMETRIC_PALETTE) {
                    const int n = top + 1;
                    const QRgb expected = qRgb(((v * 40503) & 0xFFFF) >> 8,
                                               (65535 - v * 65535 / (n - 1)) >> 8,
                                               ((v * 7919) & 0xFFFF) >> 8);
                    QCOMPARE(page.image.pixel(x, y), expected);
                } else if (bps > 8) {
                    QCOMPARE(page.image.format(), QImage::Format_Grayscale16);
                    // Adding top / 2 rounds to the nearest level: the 12-bit value 2048 becomes
                    // 32776, or 32759 when white is zero. The row is read directly since pixel()
                    // would return just 8 bits a channel.
                    const int v16 = int((qint64(v) * 65535 + top / 2) / top);
                    QCOMPARE(int(reinterpret_cast<const quint16*>(page.image.constScanLine(y))[x]),
                             white ? 65535 - v16 : v16);
                } else {
                    // The same rounding to 8 bits: 5 of 7 becomes 1278 / 7 = 182, or 73 when white
                    // is zero.
                    const int g = (v * 255 + top / 2) / top;
                    QCOMPARE(qRed(page.image.pixel(x, y)), white ? 255 - g : g);
                }
            }
    }

    // A 12-bit grey page shows each sample at its 8-bit level.
    void twelveBitGreyShows() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grey12.tif"));
        // The page is 4096 wide so that each 12-bit value occurs once in a row, with the sample
        // equal to its column.
        WriteTiff(path, 4096, 2, {12, 1, PHOTOMETRIC_MINISBLACK, 0},
                  [](int x, int, int) { return x; });
        const QImage shown = CodecFixtures::OverWhite(Codecs::Open(path)->ReadPage(0).image);
        // Rounding to nearest is off by at most 0.5, and the rest is slack for floating point.
        // Cutting off would fail: x = 45 lies at 2.80 and must show as 3. Steps of 45 end exactly
        // on 4095.
        for (int x = 0; x < 4096; x += 45)
            QVERIFY(std::abs(qRed(shown.pixel(x, 1)) - x * 255 / 4095.0) <= 0.51);
        QCOMPARE(shown.pixel(4095, 0), qRgb(255, 255, 255));
    }
};
FILOMAT_TEST(TestTiffDepths)
#include "tst_tiffdepths.moc"
