// TIFF pages of the sample widths and kinds archives hold besides the common ones:
// 2 to 32-bit colour, 24 and 32-bit grey, signed integers, floating point, 16-bit
// CMYK. Written here with libtiff; each shows its samples at the component's
// depth (16-bit grey above 8 bits, 8 bits a channel otherwise).
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <QFloat16>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstring>
#include <tiffio.h>
#include <vector>

namespace {

// The level of channel c at (x, y), 0..1.
double Level(int x, int y, int c) {
    // The factor 50 sets the channels apart, so swapped channels or planes show up as wrong
    // values. At (10, 5) channel 1 gives 70 + 65 + 50 = 185, that is 185/255; larger sums wrap at
    // 256.
    return ((x * 7 + y * 13 + c * 50) % 256) / 255.0;
}

// samplesShow fills this by position from its columns, so the order of the fields matters.
struct Kind {
    int bps, spp, format, photometric, planar;
};

// Puts the raw sample v (the bits of an integer, or a float's value) at index of a row.
void Put(uint8_t* row, qint64 index, const Kind& k, double level) {
    // Floating-point samples hold the level itself, 0..1, unscaled. memcpy is used because the row
    // is a plain byte buffer.
    if (k.format == SAMPLEFORMAT_IEEEFP) {
        if (k.bps == 16) {
            const qfloat16 h = qfloat16(float(level));
            std::memcpy(row + index * 2, &h, 2);
        } else if (k.bps == 32) {
            const float f = float(level);
            std::memcpy(row + index * 4, &f, 4);
        } else {
            std::memcpy(row + index * 8, &level, 8);
        }
        return;
    }
    // The largest unsigned value of the width, 1023 for 10 bits. Level 185/255 then becomes
    // round(742.18) = 742; at 2 bits it becomes round(2.18) = 2 of 3.
    const double top = std::ldexp(1.0, k.bps) - 1;
    uint64_t v = uint64_t(std::llround(level * top));
    // Moves the range down by half, so that the darkest level is the most negative number: at 8
    // bits 0 becomes -128 (0x80) and 255 becomes 127 (0x7F).
    if (k.format == SAMPLEFORMAT_INT) v -= uint64_t(1) << (k.bps - 1); // two's complement
    // Cuts off the high bits that the subtraction above sets for negative values. A width of 64 is
    // handled apart because shifting a 64-bit value by 64 is undefined.
    v &= k.bps == 64 ? ~uint64_t(0) : (uint64_t(1) << k.bps) - 1;
    if (k.bps == 16 || k.bps == 24 || k.bps == 32) { // the machine's byte order, as libtiff writes
        std::memcpy(row + index * (k.bps / 8), &v, size_t(k.bps / 8));
        return;
    }
    // Other widths are packed without gaps, highest bit first. The second 10-bit sample starts at
    // bit 10, which is byte 1, mask 0x20. Bits are only ever set here, so the row must be zero
    // beforehand.
    for (int b = 0; b < k.bps; ++b)
        if ((v >> (k.bps - 1 - b)) & 1) {
            const qint64 bit = index * k.bps + b;
            row[bit >> 3] |= uint8_t(0x80 >> (bit & 7));
        }
}

// Writes a one-page file, filling each sample through Level and Put. Returns false if the file
// can't be opened or a strip can't be written.
bool Write(const QString& path, int w, int h, const Kind& k) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(k.bps));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(k.spp));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(k.format));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(k.photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(k.planar));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // One strip holds the full height, so the strip number passed to libtiff below is simply the
    // plane number.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    // Separate planes get one strip per channel with one sample per pixel; otherwise a single
    // strip holds all channels interleaved.
    const int planes = k.planar == PLANARCONFIG_SEPARATE ? k.spp : 1;
    const int perRow = planes > 1 ? 1 : k.spp;
    // Rows start on a whole byte, so the bits are rounded up: 61 pixels of three 10-bit samples
    // are 1830 bits, or 229 bytes.
    const qint64 rowBytes = (qint64(w) * perRow * k.bps + 7) / 8;
    bool ok = true;
    for (int p = 0; p < planes && ok; ++p) {
        // Zeroed afresh for each plane, since Put only sets bits.
        std::vector<uint8_t> strip(size_t(rowBytes * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < perRow; ++c) {
                    const int channel = planes > 1 ? p : c;
                    Put(strip.data() + y * rowBytes, qint64(x) * perRow + c, k, Level(x, y, channel));
                }
        // libtiff returns -1 on failure, which also ends the loop over the planes.
        ok = TIFFWriteEncodedStrip(tif, uint32_t(p), strip.data(), tmsize_t(strip.size())) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

class TestTiffSamples : public QObject {
    Q_OBJECT
private slots:
    void samplesShow_data() {
        QTest::addColumn<int>("bps");
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("photometric");
        QTest::addColumn<int>("planar");
        const int uintF = SAMPLEFORMAT_UINT, intF = SAMPLEFORMAT_INT, fp = SAMPLEFORMAT_IEEEFP;
        const int contig = PLANARCONFIG_CONTIG;
        for (int bps : {2, 4, 10, 12, 14, 24, 32})
            QTest::addRow("rgb %d-bit", bps) << bps << 3 << uintF << int(PHOTOMETRIC_RGB) << contig;
        for (int bps : {24, 32})
            QTest::addRow("grey %d-bit", bps) << bps << 1 << uintF << int(PHOTOMETRIC_MINISBLACK) << contig;
        for (int bps : {8, 16, 32})
            QTest::addRow("grey signed %d-bit", bps) << bps << 1 << intF << int(PHOTOMETRIC_MINISBLACK) << contig;
        for (int bps : {16, 32, 64})
            QTest::addRow("grey float %d-bit", bps) << bps << 1 << fp << int(PHOTOMETRIC_MINISBLACK) << contig;
        QTest::newRow("white-is-zero float") << 32 << 1 << fp << int(PHOTOMETRIC_MINISWHITE) << contig;
        QTest::newRow("rgb float") << 32 << 3 << fp << int(PHOTOMETRIC_RGB) << contig;
        QTest::newRow("rgb float planar") << 32 << 3 << fp << int(PHOTOMETRIC_RGB)
                                          << int(PLANARCONFIG_SEPARATE);
        for (int bps : {4, 16})
            QTest::addRow("cmyk %d-bit", bps) << bps << 4 << uintF << int(PHOTOMETRIC_SEPARATED) << contig;
    }
    // Writes one file of the row's kind, reads it back through the codec and compares every pixel
    // with the level computed anew.
    void samplesShow() {
        QFETCH(int, bps);
        QFETCH(int, spp);
        QFETCH(int, format);
        QFETCH(int, photometric);
        QFETCH(int, planar);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("samples.tif"));
        // With an odd width, narrow samples end a row inside a byte: 2-bit colour takes 366 bits,
        // 45.75 bytes. A reader that ignores the row padding would go wrong from the second row
        // on.
        const int w = 61, h = 19;
        QVERIFY(Write(path, w, h, {bps, spp, format, photometric, planar}));
        const ImagePage page = Codecs::Open(path)->ReadPage(0);
        QCOMPARE(page.image.size(), QSize(w, h));
        // The depth reported is that of the file, such as 36 for 12-bit colour, not that of the
        // image shown.
        QCOMPARE(page.bitsPerPixel, bps * spp);
        const bool grey = spp == 1;
        // Declared outside the loops because stored reads them by reference.
        int x0 = 0, y0 = 0;
        if (grey)
            QCOMPARE(page.image.format(),
                     bps > 8 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        // the levels written (as the file's width keeps them), each to within a rounding
        const auto stored = [&](int c) {
            const double level = Level(x0, y0, c);
            if (format == SAMPLEFORMAT_IEEEFP) return level;
            const double top = std::ldexp(1.0, bps) - 1;
            // Repeats the rounding done by Put: at 2 bits, level 185/255 is kept as 2/3, so 170 is
            // expected and not 185. The signed offset needs no mention, as it moves all values
            // alike.
            return std::round(level * top) / top;
        };
        for (y0 = 0; y0 < h; ++y0)
            for (x0 = 0; x0 < w; ++x0) {
                const QRgb got = page.image.pixel(x0, y0);
                const int channel[3] = {qRed(got), qGreen(got), qBlue(got)};
                for (int c = 0; c < 3; ++c) {
                    const double v = stored(grey ? 0 : c);
                    // For CMYK each ink and the black both darken: an ink of 0.2 under a black of
                    // 0.5 gives 255 * 0.8 * 0.5 = 102.
                    const double want = photometric == PHOTOMETRIC_SEPARATED ? 255 * (1 - v) * (1 - stored(3))
                                        : photometric == PHOTOMETRIC_MINISWHITE ? 255 * (1 - v)
                                                                                : 255 * v;
                    // Rounding to 8 bits costs up to 0.5. Half floats just below 1 lie 1/2048
                    // apart, about 0.12 of a level, hence their wider margin.
                    QVERIFY2(std::abs(channel[c] - want) <= 0.51 + (bps == 16 && format == SAMPLEFORMAT_IEEEFP ? 0.2 : 0),
                             qPrintable(QStringLiteral("(%1,%2) channel %3: %4, want %5")
                                            .arg(x0).arg(y0).arg(c).arg(channel[c]).arg(want)));
                }
            }
    }
};
FILOMAT_TEST(TestTiffSamples)
#include "tst_tiffsamples.moc"
