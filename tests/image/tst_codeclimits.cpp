// Files whose headers lie cost little: each format's reader refuses a header that
// promises far more than the file holds (before it allocates the page), in a
// child process capped at 100 MB of memory and 5 s of processor time; PostScript that never ends or grows its page
// is stopped at Ghostscript's limits.
#include "tests/image/memorycap.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>

namespace {

// Appends the low 16 bits, low byte first, so 12000 (0x2EE0) becomes E0 2E. Higher bits are
// dropped without notice, so a value must stay below 65536.
void Le16(QByteArray& b, unsigned v) {
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
// Built from two Le16 calls, low half first: 12 becomes 0C 00 00 00.
void Le32(QByteArray& b, quint32 v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
// High byte first, the order PNG uses for its sizes and checksums: 12000 becomes 00 00 2E E0.
void Be32(QByteArray& b, quint32 v) {
    b.append(char(v >> 24)).append(char((v >> 16) & 0xFF)).append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

// A little-endian TIFF of one directory; (tag, type, count, value) each, and
// `data` at offset 8 (which StripOffsets may name).
QByteArray Tiff(QList<std::array<quint32, 4>> entries, const QByteArray& data) {
    // The length is given because the literal holds a zero byte, at which a plain conversion from
    // a C string would stop.
    QByteArray b("II*\0", 4);
    // The directory follows the header and the data: with 16 bytes of data it starts at 24. `data`
    // must therefore be appended before anything else.
    Le32(b, quint32(8 + data.size()));
    b.append(data);
    // TIFF wants a directory's tags in ascending order. Arrays compare by their first element
    // first, which is the tag, so callers may list entries in any order.
    std::sort(entries.begin(), entries.end());
    Le16(b, unsigned(entries.size()));
    for (const auto& e : entries) {
        Le16(b, e[0]);
        Le16(b, e[1]);
        Le32(b, e[2]);
        // A single value of type 3 is 16 bits wide and sits in the first half of the four-byte
        // value field, so two zero bytes pad it. Anything else fills the field as one 32-bit
        // number.
        if (e[1] == 3 && e[2] == 1)
            Le16(b, e[3]), Le16(b, 0);
        else
            Le32(b, e[3]);
    }
    // A next-directory offset of zero ends the chain, so the file has one page.
    Le32(b, 0);
    return b;
}

// Describes the whole page as a single strip of `h` rows at offset 8. Whatever `byteCount` claims,
// only 16 bytes of data stand there, so the claim can agree with the page size and still not agree
// with the file.
QByteArray LyingTiff(quint32 w, quint32 h, unsigned bps, unsigned spp, unsigned photometric,
                     unsigned compression, quint32 byteCount, QList<std::array<quint32, 4>> more = {}) {
    const QByteArray data(16, '\x55');
    QList<std::array<quint32, 4>> e = {{256, 4, 1, w},           {257, 4, 1, h},
                                       {258, 3, 1, bps},         {259, 3, 1, compression},
                                       {262, 3, 1, photometric}, {277, 3, 1, spp},
                                       {278, 4, 1, h},           {273, 4, 1, 8},
                                       {279, 4, 1, byteCount}};
    if (spp == 3 && bps == 8) e[2] = {258, 3, 1, 8}; // one value stands for all three here
    // Extra entries may simply go at the end, as Tiff sorts them into place.
    e += more;
    return Tiff(e, data);
}

// Pages Qt's readers would allocate (within their own limit of 1 GB): 576 MB.
constexpr unsigned QtSide = 12000;

// Gives a real 8 x 8 file written by Qt. LyingPng and LyingJpeg change just the size fields, so
// the rest of the file is still well formed and the size is the thing left to object to.
QByteArray Encoded(const char* format) {
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, format);
    return bytes;
}

// The checksum PNG puts after each chunk, worked out bit by bit. Subtracting the low bit from zero
// gives a mask of all ones when that bit is 1 and zero otherwise, so the polynomial is mixed in
// just for the 1 bits.
quint32 Crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (char ch : bytes) {
        crc ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The signature takes 8 bytes and the chunk length 4, so the chunk's type starts at 12. Type and
// data together are 17 bytes, which puts the checksum at 12 + 17 = 29.
QByteArray LyingPng() {
    QByteArray png = Encoded("PNG");
    QByteArray ihdr = png.mid(12, 17); // "IHDR" and its 13 bytes
    QByteArray size;
    Be32(size, QtSide);
    Be32(size, QtSide);
    // Skips the four letters of the type; width and height are the next eight bytes.
    ihdr.replace(4, 8, size);
    QByteArray crc;
    // The checksum covers the type and the data, so it must be taken after the new size is in.
    // With the old one a reader could refuse the file as damaged and the size would go untested.
    Be32(crc, Crc32(ihdr));
    // Both replacements are as long as what they replace, so the offset 29 still holds and the
    // following chunks stay where they were.
    png.replace(12, 17, ihdr);
    png.replace(29, 4, crc);
    return png;
}

QByteArray LyingJpeg() {
    QByteArray jpeg = Encoded("JPEG");
    // Finds the baseline frame header. After the two marker bytes come two of length and one of
    // precision, so the height is at +5 and the width at +7, high byte first. Without the marker
    // the picture is returned unchanged; it would then decode and fail lyingHeaders on its error
    // number.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    if (sof < 0) return jpeg;
    jpeg[sof + 5] = char(QtSide >> 8), jpeg[sof + 6] = char(QtSide & 0xFF);
    jpeg[sof + 7] = char(QtSide >> 8), jpeg[sof + 8] = char(QtSide & 0xFF);
    return jpeg;
}

// Claims 12000 x 12000 pixels and brings 16 bytes for them. At 24 bits the page would need 36,000
// bytes a row, 432,000,000 in all.
QByteArray LyingBmp(unsigned bits, unsigned compression) {
    QByteArray b("BM");
    Le32(b, 14 + 40 + 1024 + 16);
    Le32(b, 0);
    // Pixels start after the two headers, at 54, or at 1078 when the 1024 bytes of palette come
    // between.
    Le32(b, 14 + 40 + (bits <= 8 ? 1024 : 0));
    Le32(b, 40);
    Le32(b, QtSide);
    Le32(b, QtSide);
    Le16(b, 1);
    Le16(b, bits);
    Le32(b, compression);
    // Five zero fields complete the 40-byte header: 20 bytes are written before them and 20 here.
    for (int i = 0; i < 5; ++i)
        Le32(b, 0);
    if (bits <= 8) b.append(QByteArray(1024, '\x40'));
    b.append(QByteArray(16, '\x01'));
    return b;
}

// Both the screen and the image in it claim 12000 x 12000, so the lie does not depend on which of
// the two sizes a reader believes.
QByteArray LyingGif() {
    QByteArray b("GIF89a");
    Le16(b, QtSide);
    Le16(b, QtSide);
    // Lengths are passed because these literals contain zero bytes.
    b.append("\x80\x00\x00", 3).append("\x00\x00\x00\xFF\x00\x00", 6);
    b.append(',');
    Le16(b, 0), Le16(b, 0), Le16(b, QtSide), Le16(b, QtSide);
    b.append('\0').append('\x02').append("\x02\x44\x01\x00", 4).append(';');
    return b;
}

// The header stores the last column and row, not the size: 17999 means 18000 pixels. With 18000
// bytes a line in each of 3 planes the page needs 972,000,000 bytes.
QByteArray LyingPcx() {
    QByteArray b(128, '\0');
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = 8, b[65] = 3;
    b[8] = char(17999 & 0xFF), b[9] = char(17999 >> 8), b[10] = char(17999 & 0xFF),
    b[11] = char(17999 >> 8);
    b[66] = char(18000 & 0xFF), b[67] = char(18000 >> 8);
    // In PCX a byte with its top two bits set is a run count in the low six, followed by the
    // value. These ten bytes are thus five runs of one byte each, and then the data ends.
    return b + QByteArray(10, '\xC1');
}

// A DCX file is a signature and a list of page offsets closed by zero, with PCX files behind it.
// Here signature, one offset and the zero make 12 bytes, hence the offset 12.
QByteArray LyingDcx() {
    QByteArray b;
    Le32(b, 987654321);
    Le32(b, 12);
    Le32(b, 0);
    return b + LyingPcx();
}

// Run-length coded, 24 bits a pixel, 18000 x 18000. A packet byte of FF repeats one three-byte
// pixel 128 times, so the ten bytes give two whole packets, 256 pixels, and a piece of a third.
QByteArray LyingTga() {
    QByteArray b(18, '\0');
    b[2] = 10, b[12] = char(18000 & 0xFF), b[13] = char(18000 >> 8), b[14] = b[12], b[15] = b[13];
    b[16] = 24;
    return b + QByteArray(10, '\xFF');
}

// Eight big-endian words form the header; the last two claim 18000 x 18000. The 40 zero bytes
// after it are far too few for that.
QByteArray LyingGem() {
    QByteArray b;
    for (unsigned w : {1u, 8u, 8u, 2u, 85u, 85u, 18000u, 18000u})
        b.append(char(w >> 8)).append(char(w & 0xFF));
    return b + QByteArray(40, '\0');
}

// The box runs from 0 to 32000 at 100 units to the inch, which makes a drawing 320 inches on each
// side.
QByteArray LyingWmf() {
    QByteArray b("\xD7\xCD\xC6\x9A", 4);
    Le16(b, 0);
    for (unsigned v : {0u, 0u, 32000u, 32000u, 100u})
        Le16(b, v);
    Le32(b, 0);
    Le16(b, 0);
    // The length is passed since the records are full of zero bytes.
    return b + QByteArray("\x01\x00\x09\x00\x00\x03\x0C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00"
                          "\x00\x00\x00\x00",
                          22);
}

// The file is closed when `f` goes out of scope, so the bytes have been flushed by the time a
// caller opens the path.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

} // namespace

// Most tests build a file or page in the parent, hand the risky step to MemoryCap::Run and judge
// the outcome it brings back. Checks on the result belong in the parent, because a QVERIFY failing
// in the child would be recorded in the child's copy of the test and lost. Slots ending in _data
// supply the rows for the slot of the same name.
class TestCodecLimits : public QObject {
    Q_OBJECT
private slots:
    void lyingHeaders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // how the error says why
        const QString lie = QStringLiteral("cannot hold"), early = QStringLiteral("ends early"),
                      large = QStringLiteral("too large"), tiles = QStringLiteral("tiles of");
        // 18000 x 18000 is 324,000,000 pixels, so even one byte for each is over three times the
        // cap of 100 MB.
        const quint32 huge = 18000;
        // The byte count here is exactly 18000 x 18000 x 3, so it fits the page. Only a comparison
        // with the real length of the file shows the lie.
        QTest::newRow("tiff rgb raw") << "raw.tif" << LyingTiff(huge, huge, 8, 3, 2, 1, 972000000) << lie;
        QTest::newRow("tiff rgb lzw") << "lzw.tif" << LyingTiff(huge, huge, 8, 3, 2, 5, 16) << lie;
        QTest::newRow("tiff grey deflate") << "zip.tif" << LyingTiff(huge, huge, 8, 1, 1, 8, 16) << lie;
        QTest::newRow("tiff 12-bit grey") << "grey12.tif" << LyingTiff(huge, huge, 12, 1, 1, 5, 16) << lie;
        // At one bit a pixel this page takes 2500 x 20000 = 50,000,000 bytes, which would fit
        // under the cap. The refusal must therefore come from the reader's own reckoning.
        QTest::newRow("tiff g4 page") << "g4.tif" << LyingTiff(20000, 20000, 1, 1, 0, 4, 16) << lie;
        QTest::newRow("tiff rgba") << "rgba.tif"
                                   << LyingTiff(huge, huge, 8, 4, 2, 5, 16, {{338, 3, 1, 2}}) << lie;
        QTest::newRow("tiff ycbcr through rgba")
            << "ycbcr.tif" << LyingTiff(huge, huge, 8, 3, 6, 1, 16) << lie;
        // The page is a modest 100 x 100, but one tile of 16384 x 16384 at 8 bits is 268,435,456
        // bytes. A check of the page size alone would let this through.
        QTest::newRow("tiff huge tiles")
            << "tiles.tif"
            << Tiff({{256, 4, 1, 100}, {257, 4, 1, 100}, {258, 3, 1, 8}, {259, 3, 1, 5},
                     {262, 3, 1, 1}, {277, 3, 1, 1}, {322, 4, 1, 16384}, {323, 4, 1, 16384},
                     {324, 4, 1, 8}, {325, 4, 1, 16}},
                    QByteArray(16, '\x55')) << tiles;
        QTest::newRow("bmp 24 bit") << "rgb.bmp" << LyingBmp(24, 0) << lie;
        QTest::newRow("bmp rle8") << "rle.bmp" << LyingBmp(8, 1) << lie;
        QTest::newRow("png") << "big.png" << LyingPng() << lie;
        QTest::newRow("jpeg") << "big.jpg" << LyingJpeg() << lie;
        QTest::newRow("gif") << "big.gif" << LyingGif() << lie;
        QTest::newRow("pcx") << "big.pcx" << LyingPcx() << early;
        QTest::newRow("dcx") << "big.dcx" << LyingDcx() << early;
        QTest::newRow("tga") << "big.tga" << LyingTga() << early;
        QTest::newRow("gem img") << "big.img" << LyingGem() << early;
        QTest::newRow("wmf") << "big.wmf" << LyingWmf() << large;
        QTest::newRow("eps") << "big.eps"
                             << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30000 30000\n"
                                           "0 0 moveto 100 100 lineto stroke showpage\n") << large;
    }
    // Refused with the component's error in a child capped at 100 MB and 5 s.
    void lyingHeaders() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("memory caps do not apply under AddressSanitizer");
#endif
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        // Made before the fork, so both processes see the same folder. The child leaves through
        // _exit, which runs no destructors, and the folder is removed once, by the parent.
        QTemporaryDir dir;
        const QString path = Write(dir, name, bytes);
        const MemoryCap::Outcome o = MemoryCap::Run(
            [&] {
                // Opening and reading both happen in the child, so a refusal from either counts
                // and the cost of both is capped.
                auto source = Codecs::Open(path);
                for (int p = 0; p < source->PageCount(); ++p)
                    source->ReadPage(p);
            },
            100, 5);
        // Comes first because a killed child leaves `error` at 0; `how` then names the signal.
        QVERIFY2(o.finished, qPrintable(o.how));
        // A reader that accepts the file gives 0 and fails here.
        QVERIFY2(o.error == 7 || o.error == 31036, qPrintable(o.how));
        // refused for what the header claims, not for memory the reader failed to get
        QVERIFY2(o.how.contains(refusal), qPrintable(o.how));
    }

    // The largest page is written as JPEG within a cap far below its decoded size in
    // colour, or refused with the reason before anything is written (GIF and EPS go
    // through GraphicsMagick, which holds a page at 8 bytes a pixel).
    void largestPageWrittenOrRefused_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("written");
        QTest::newRow("jpg") << "jpg" << true;
        QTest::newRow("gif") << "gif" << false;
        QTest::newRow("eps") << "eps" << false;
    }
    void largestPageWrittenOrRefused() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("memory caps do not apply under AddressSanitizer");
#endif
        QFETCH(QString, ext);
        QFETCH(bool, written);
        QTemporaryDir dir;
        ImagePage p;
        // One bit a pixel makes 50,000,000 bytes. They are mapped before the fork, so the child's
        // 200 MB come on top of them. At three bytes a pixel the same page would be 1,200,000,000
        // bytes.
        p.image = QImage(20000, 20000, QImage::Format_Mono);
        p.image.setColorTable({0xFFFFFFFF, 0xFF000000});
        p.image.fill(0);
        // A black diagonal, so the page is not blank.
        for (int i = 0; i < 20000; ++i)
            p.image.setPixel(i, i, 1);
        p.bitsPerPixel = 1;
        p.colorCount = 2;
        p.dpiX = p.dpiY = 300;
        const QString path = dir.filePath(QStringLiteral("large.") + ext);
        const MemoryCap::Outcome o =
            MemoryCap::Run([&] { Codecs::WritePage(path, p, false); }, 200, 60);
        if (written) {
            // "decoded" is Run's word for a step that returned; here it means the page was
            // written.
            QCOMPARE(o.how, QStringLiteral("decoded"));
            // Asking for the size reads the header, so the parent need not decode 400 million
            // pixels.
            QImageReader reader(path);
            QCOMPARE(reader.size(), QSize(20000, 20000));
        } else {
            QCOMPARE(o.error, 75);
            QVERIFY2(o.how.contains(QStringLiteral("too large to write as")), qPrintable(o.how));
            QVERIFY(!QFile::exists(path));
        }
        // Hidden files are counted too, so a half-written temporary file left behind would fail
        // the test.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), written ? 1 : 0);
    }

    // A chain of 100,000 directories is 100,000 pages, the last one as readable as the first.
    void longDirectoryChainCountsEveryPage() {
        constexpr int pages = 100'000;
        QByteArray b("II*\0", 4);
        Le32(b, 12);
        Le32(b, 0xFFFFFFFF); // the strip every page shares, at offset 8: white
        for (int p = 0; p < pages; ++p) {
            // The header and the shared strip take 12 bytes and each directory 2 + 9 * 12 + 4 =
            // 114, so page p starts at 12 + 114 * p.
            const quint32 at = quint32(b.size());
            // Not passed through Tiff, so the tags must be written in ascending order here. The
            // last page is 7 pixels wide and the others 1, which lets the checks below tell it
            // from the rest.
            const QList<std::array<quint32, 4>> e = {
                {256, 4, 1, p == pages - 1 ? 7u : 1u}, {257, 4, 1, 1}, {258, 3, 1, 1},
                {259, 3, 1, 1}, {262, 3, 1, 0}, {273, 4, 1, 8}, {277, 3, 1, 1}, {278, 4, 1, 1},
                {279, 4, 1, 1}};
            Le16(b, unsigned(e.size()));
            for (const auto& f : e) {
                Le16(b, f[0]), Le16(b, f[1]), Le32(b, f[2]);
                if (f[1] == 3)
                    Le16(b, f[3]), Le16(b, 0);
                else
                    Le32(b, f[3]);
            }
            // Points just past this directory, where the next one starts; zero on the last page
            // ends the chain.
            Le32(b, p == pages - 1 ? 0 : at + 2 + 12 * quint32(e.size()) + 4);
        }
        QTemporaryDir dir;
        const QString path = Write(dir, QStringLiteral("long.tif"), b);
        auto source = Codecs::Open(path);
        QCOMPARE(source->PageCount(), pages);
        QCOMPARE(source->Facts(pages - 1).width, 7);
        const ImagePage last = source->ReadPage(pages - 1);
        QCOMPARE(last.image.size(), QSize(7, 1));
        QCOMPARE(source->ReadPage(0).image.size(), QSize(1, 1));
    }

    // The facts of a DCX file's pages come from their headers: 1,023 pages whose headers
    // promise 4000 x 4000 pixels with no data behind them are told, not decoded.
    void dcxFactsFromHeadersOnly() {
        constexpr int pages = 1023;
        QByteArray b;
        Le32(b, 987654321);
        // The signature and a table of 1024 offsets, 4100 bytes: 1023 pages and the zero that
        // closes the list.
        const quint32 first = 4 + 4 * 1024;
        // Each page is a 128-byte header and 2 bytes of data, hence the step of 130.
        for (int p = 0; p < pages; ++p)
            Le32(b, first + quint32(p) * 130);
        // Adds the closing zero: after 1023 offsets the file is 4096 bytes long, one entry short
        // of 4100.
        while (b.size() < int(first))
            Le32(b, 0);
        for (int p = 0; p < pages; ++p) {
            QByteArray h(128, '\0');
            h[0] = 0x0A, h[1] = 5, h[2] = 1, h[3] = 8, h[65] = 1;
            h[8] = char(3999 & 0xFF), h[9] = char(3999 >> 8), h[10] = char(3999 & 0xFF),
            h[11] = char(3999 >> 8);
            h[12] = char(200), h[14] = char(200); // 200 x 200 dpi
            h[66] = char(4000 & 0xFF), h[67] = char(4000 >> 8);
            b += h + QByteArray("\xC1\x00", 2);
        }
        QTemporaryDir dir;
        const QString path = Write(dir, QStringLiteral("many.dcx"), b);
        // One decoded page would take 16,000,000 bytes, so decoding all 1023 within 5 s and 50 MB
        // is out of the question.
        const MemoryCap::Outcome o = MemoryCap::Run(
            [&] {
                auto source = Codecs::Open(path);
                // An Error is the way to report from the child: Run carries its number and text
                // back into `how`. The numbers 1 and 2 serve this test alone.
                if (source->PageCount() != pages) throw Error(1, QStringLiteral("page count"));
                for (int p = 0; p < pages; ++p) {
                    const PageFacts f = source->Facts(p);
                    if (f.width != 4000 || f.height != 4000 || f.bitsPerPixel != 8 ||
                        f.dpiX != 200)
                        throw Error(2, QStringLiteral("page %1 facts").arg(p));
                }
            },
            50, 5);
        QCOMPARE(o.how, QStringLiteral("decoded"));
        // Reading a page does need the data, so the same file that gave its facts is refused here.
        QCOMPARE(CatchError([&] { Codecs::Open(path)->ReadPage(0); }).number(), 31036);
    }

    // A real page of the same size decodes under the same cap: the cap leaves room.
    void capLeavesRoomForARealPage() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("memory caps do not apply under AddressSanitizer");
#endif
        QTemporaryDir dir;
        // Rows of 310 bytes by 3508 make about 1.1 MB.
        QImage page(2480, 3508, QImage::Format_Mono); // A4 at 300 dpi
        page.fill(0);
        const QString path = dir.filePath(QStringLiteral("a4.tif"));
        ImagePage p;
        p.image = page;
        p.bitsPerPixel = 1;
        p.colorCount = 2;
        // Written in the parent, without a cap; the reading alone is measured, under the limits
        // lyingHeaders uses.
        Codecs::WritePage(path, p, false);
        const MemoryCap::Outcome o =
            MemoryCap::Run([&] { Codecs::Open(path)->ReadPage(0); }, 100, 5);
        QCOMPARE(o.how, QStringLiteral("decoded"));
    }

    // Ghostscript is stopped at its time limit, or when the file makes its page huge.
    void postscriptStoppedAtItsLimits_data() {
        QTest::addColumn<QByteArray>("program");
        // Never reaches showpage, so it can end only by being stopped.
        QTest::newRow("endless loop") << QByteArray("{ } loop\n");
        // The header promises 100 x 100 and the program then asks for 30000 x 30000, so a check of
        // the bounding box cannot catch it.
        QTest::newRow("page grown") << QByteArray(
            "<< /PageSize [30000 30000] >> setpagedevice 0 0 moveto 100 100 lineto stroke\n");
    }
    void postscriptStoppedAtItsLimits() {
        QFETCH(QByteArray, program);
        QTemporaryDir dir;
        const QString path = Write(
            dir, QStringLiteral("stuck.eps"),
            "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n" + program + "showpage\n");
        // Runs in the test's own process without MemoryCap, so the limits at work are those the
        // codec sets for Ghostscript.
        const Error e = CatchError([&] { Codecs::Open(path)->ReadPage(0); });
        // Both ways of being stopped must give the same error number.
        QCOMPARE(e.number(), 321);
        QVERIFY2(e.text().contains(path), qPrintable(e.text()));
    }
};
FILOMAT_TEST(TestCodecLimits)
#include "tst_codeclimits.moc"
