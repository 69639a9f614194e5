// GEM raster images (IMG): bit planes with solid runs, pattern runs, bit strings
// and vertical replication; the XIMG extension carries the palette.
#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace GemCodec {
namespace {
// Colours for pages of 2 to 4 planes that carry no palette. Index 0 is white and 1 black, so the
// EGA table cannot stand in for it; 2 planes use just the first four entries.
const QList<QRgb>& VdiPalette() {
    static const QList<QRgb> table = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00,
                                      0xFF0000FF, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF,
                                      0xFFC0C0C0, 0xFF808080, 0xFF800000, 0xFF008000,
                                      0xFF000080, 0xFF008080, 0xFF808000, 0xFF800080};
    return table;
}
} // namespace

// The format is recognised by plausible header values alone, so each range matters. The size test
// comes first because the last word read ends at byte 16, and a read past the end would throw
// instead of answering false.
bool LooksLikeGem(const QByteArray& head) {
    if (head.size() < 16) return false;
    const ByteView v(head, QString());
    auto word = [&](int i) { return int(v.be16(2 * i)); };
    const int version = word(0), headerWords = word(1), planes = word(2), pattern = word(3);
    return version >= 1 && version <= 3 && headerWords >= 8 && headerWords <= 2048 && planes >= 1 &&
           planes <= 8 && pattern >= 1 && pattern <= 8 && word(6) > 0 && word(7) > 0;
}

// Unpacks the whole image into raw, where each line holds its planes one after another, then
// builds a Mono image from one plane or an Indexed8 image from several. Input is read through v or
// after v.need, so data that runs out raises the corrupt-file error.
ImagePage Decode(const QByteArray& data, const QString& name) {
    ByteView v(data, name);
    if (v.size() < 16) CodecError::Corrupted(name, QStringLiteral("short IMG header"));
    const int headerWords = v.be16(2), planes = v.be16(4), patternLength = v.be16(6);
    const int micronsX = v.be16(8), micronsY = v.be16(10), w = v.be16(12), h = v.be16(14);
    if (headerWords < 8 || planes < 1 || planes > 8 || patternLength < 1 || patternLength > 8)
        CodecError::Unsupported(name, QStringLiteral("IMG with %1 planes").arg(planes));
    CodecError::CheckSize(name, w, h);
    // Makes the whole header readable, which the palette reads further down depend on.
    v.need(0, qint64(headerWords) * 2);
    const int bpl = (w + 7) / 8;
    const qint64 lineBytes = qint64(bpl) * planes;
    // Each input byte yields at most 255 * 8 output bytes (a pattern run), and a
    // replication marker repeats a line at most 255 times.
    const qint64 leastInput = (qint64(h) + 254) / 255 * planes * ((bpl + 2039) / 2040);
    // Tested before raw is allocated, so that a tiny file cannot claim a huge buffer. For 1000
    // lines of one plane, 512 bytes wide, the least is (1000 + 254) / 255 = 4 bytes.
    if (v.size() - qint64(headerWords) * 2 < leastInput)
        CodecError::Corrupted(name, QStringLiteral("image data ends early"));
    std::vector<uint8_t> raw(size_t(lineBytes * h));
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    qint64 pos = qint64(headerWords) * 2;
    // y moves on in the copy loop at the bottom, by as many lines as were stored.
    for (int y = 0; y < h;) {
        int repeat = 1;
        std::fill(line.begin(), line.end(), 0);
        for (int p = 0; p < planes; ++p) {
            uint8_t* out = line.data() + qint64(p) * bpl;
            int x = 0;
            while (x < bpl) {
                // The code byte selects the kind of run: 00 starts a pattern run or a replication
                // marker, 80 a string of literal bytes, and other values are solid runs.
                const int b = v.u8(pos++);
                if (b == 0) {
                    const int count = v.u8(pos++);
                    if (count == 0) { // vertical replication: 00 00 FF n
                        if (v.u8(pos++) != 0xFF)
                            CodecError::Corrupted(name, QStringLiteral("bad replication marker"));
                        // A count of 0 is taken as 1; otherwise the line would be decoded, stored
                        // nowhere and lost. The marker yields no pixels, so decoding goes on with
                        // the same line and plane.
                        repeat = std::max(1, int(v.u8(pos++)));
                        continue;
                    }
                    v.need(pos, patternLength);
                    // With a pattern of AA 55 and a count of 3 the output is AA 55 AA 55 AA 55,
                    // cut off at the end of the plane's line. The pattern is stored once, so pos
                    // moves by patternLength whatever the count.
                    for (int i = 0; i < count && x < bpl; ++i)
                        for (int k = 0; k < patternLength && x < bpl; ++k)
                            out[x++] = v.u8(pos + k);
                    pos += patternLength;
                } else if (b == 0x80) {
                    const int count = v.u8(pos++);
                    v.need(pos, count);
                    // Bytes beyond the line's end are dropped but still skipped in the input, so
                    // that the next code byte is found in the right place.
                    for (int i = 0; i < count; ++i)
                        if (x < bpl) out[x++] = v.u8(pos + i);
                    pos += count;
                } else {
                    // The high bit gives the colour and the low seven the length: 83 is three
                    // bytes of FF, 03 three bytes of 00. A run does not carry over into the next
                    // plane.
                    const uint8_t fill = (b & 0x80) ? 0xFF : 0x00;
                    for (int i = 0; i < (b & 0x7F) && x < bpl; ++i)
                        out[x++] = fill;
                }
            }
        }
        // The test on y keeps a replication count that reaches past the last line from writing
        // beyond raw.
        for (int r = 0; r < repeat && y < h; ++r, ++y)
            std::memcpy(raw.data() + qint64(y) * lineBytes, line.data(), size_t(lineBytes));
    }

    ImagePage page;
    page.bitsPerPixel = planes;
    page.colorCount = 1 << planes;
    if (micronsX > 0 && micronsY > 0) {
        // The header gives the pixel size in microns: 85 becomes 25400 / 85 = 298.8, rounded to
        // 299 dpi.
        page.dpiX = std::round(25400.0 / micronsX);
        page.dpiY = std::round(25400.0 / micronsY);
    }
    QImage img;
    if (planes == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        // Copied line by line because QImage pads its rows to 4 bytes while raw is packed.
        for (int y = 0; y < h; ++y)
            std::memcpy(img.scanLine(y), raw.data() + qint64(y) * lineBytes, size_t(bpl));
        img.setColorTable({0xFFFFFFFF, 0xFF000000});
    } else {
        img = QImage(w, h, QImage::Format_Indexed8);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = raw.data() + qint64(y) * lineBytes;
            uchar* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = uchar(CodecUtil::PlanarIndex(src, bpl, planes, x));
        }
        QList<QRgb> table;
        const int colours = 1 << planes;
        // The header length is tested first, so the reads after it stay inside the header. Three
        // words of marker follow the 8 basic ones, then three per colour: 16 colours need 11 + 48
        // = 59 words.
        const bool ximg = headerWords >= 11 + 3 * colours && v.be16(16) == 0x5849 &&
                          v.be16(18) == 0x4D47 && v.be16(20) == 0;
        for (int i = 0; i < colours; ++i) {
            if (ximg) {
                auto level = [&](int k) {
                    // Levels run from 0 to 1000: 502 becomes (502 * 255 + 500) / 1000 = 128, and
                    // anything above 1000 is held at 255.
                    return std::clamp((v.be16(22 + 6 * i + 2 * k) * 255 + 500) / 1000, 0, 255);
                };
                table.append(qRgb(level(0), level(1), level(2)));
            } else if (planes <= 4) {
                table.append(VdiPalette()[i]);
            } else {
                // With 5 to 8 planes and no palette the indices become an even grey ramp; with 8
                // planes the index is the grey level itself.
                table.append(qRgb(i * 255 / (colours - 1), i * 255 / (colours - 1),
                                  i * 255 / (colours - 1)));
            }
        }
        img.setColorTable(table);
    }
    page.image = img;
    return page;
}

namespace {
// Packs one plane of one line, choosing at each position a solid run, a one-byte pattern run or a
// literal string. It relies on Encode having put a pattern length of 1 in the header.
void EncodePlaneLine(QByteArray& out, const uint8_t* line, int n) {
    for (int i = 0; i < n;) {
        int run = 1;
        while (i + run < n && line[i + run] == line[i] && run < 255)
            ++run;
        if ((line[i] == 0x00 || line[i] == 0xFF) && run >= 1) {
            // The count has seven bits, so 200 zero bytes become runs of 127 and 73. It is at
            // least 1, which keeps the code byte from being 00 or 80, the two with other meanings.
            const int count = std::min(run, 127);
            out.append(char((line[i] == 0xFF ? 0x80 : 0x00) | count));
            i += count;
        } else if (run >= 3) {
            // This takes three bytes, so shorter repeats are left to the literal string. The count
            // is never 0 here, which would read as a replication marker.
            out.append(char(0));
            out.append(char(run));
            out.append(char(line[i]));
            i += run;
        } else {
            // The string grows until a solid byte, a repeat of three or 255 bytes. 12 34 34 34 34
            // becomes 80 01 12, then 00 04 34.
            int k = i + 1;
            while (k < n && k - i < 255) {
                int r = 1;
                while (k + r < n && line[k + r] == line[k] && r < 3)
                    ++r;
                if (line[k] == 0x00 || line[k] == 0xFF || r >= 3) break;
                ++k;
            }
            out.append(char(0x80));
            out.append(char(k - i));
            out.append(reinterpret_cast<const char*>(line + i), k - i);
            i = k;
        }
    }
}
} // namespace

// Brings the page to 1, 2, 4 or 8 planes. Black and white pages get the plain 8-word header, the
// rest an XIMG header with their palette.
QByteArray Encode(const ImagePage& page) {
    QImage img = page.image;
    int planes = 1;
    QList<QRgb> table;
    bool ximg = false;
    if (img.depth() == 1) {
        CodecUtil::NormaliseBilevel(img);
        if (!CodecUtil::IsBlackAndWhite(img)) {
            table = img.colorTable();
            ximg = true;
        }
    } else {
        if (img.format() == QImage::Format_Grayscale8 ||
            img.format() == QImage::Format_Grayscale16) {
            // Entry i is grey level i, so the pixels keep their levels as indices; 16-bit grey is
            // narrowed to 8 bits first.
            for (int i = 0; i < 256; ++i)
                table.append(qRgb(i, i, i));
            img = img.convertToFormat(QImage::Format_Grayscale8)
                      .convertToFormat(QImage::Format_Indexed8, table);
        } else if (img.format() != QImage::Format_Indexed8) {
            img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        }
        table = img.colorTable();
        // The plane count is rounded up to 1, 2, 4 or 8: five colours take 4 planes, and the table
        // is then filled up with black to 16 entries, since the header holds an entry for every
        // possible index.
        planes = table.size() <= 2 ? 1 : table.size() <= 4 ? 2 : table.size() <= 16 ? 4 : 8;
        ximg = true;
    }
    const int colours = 1 << planes;
    while (ximg && table.size() < colours)
        table.append(qRgb(0, 0, 0));
    const int w = img.width(), h = img.height(), bpl = (w + 7) / 8;
    QByteArray out;
    const int headerWords = ximg ? 11 + 3 * colours : 8;
    auto microns = [](double dpi) {
        // The value must fit a 16-bit word and not be 0, which Decode takes as unknown. A page
        // without a resolution gets 85 microns, the same as one of 300 dpi.
        return dpi > 0 ? int(std::clamp(std::lround(25400.0 / dpi), 1L, 65535L)) : 85;
    };
    for (int word : {1, headerWords, planes, 1, microns(page.dpiX), microns(page.dpiY), w, h})
        PutBe16(out, unsigned(word));
    if (ximg) {
        PutBe16(out, 0x5849);
        PutBe16(out, 0x4D47);
        PutBe16(out, 0);
        for (int i = 0; i < colours; ++i)
            for (int level : {qRed(table[i]), qGreen(table[i]), qBlue(table[i])})
                PutBe16(out, unsigned(std::lround(level * 1000.0 / 255.0)));
    }
    const qint64 lineBytes = qint64(bpl) * planes;
    // Splits line y into planes. Pixel 10 with index 5 sets bit 0x20 of byte 1 in planes 0 and 2.
    // The buffer has to be zeroed first because bits are only ever set, not cleared.
    auto lineAt = [&](int y, std::vector<uint8_t>& line) {
        std::fill(line.begin(), line.end(), 0);
        const uchar* src = img.constScanLine(y);
        if (img.depth() == 1) {
            std::memcpy(line.data(), src, size_t(bpl));
            return;
        }
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < planes; ++p)
                if ((src[x] >> p) & 1) line[size_t(p * bpl + (x >> 3))] |= uint8_t(0x80 >> (x & 7));
    };
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes)), next(static_cast<size_t>(lineBytes));
    for (int y = 0; y < h;) {
        lineAt(y, line);
        int repeat = 1;
        while (y + repeat < h && repeat < 255) {
            lineAt(y + repeat, next);
            if (next != line) break;
            ++repeat;
        }
        // The length is given because the marker contains zero bytes. It precedes the first plane
        // and covers all planes of the line; its count is one byte, hence the limit of 255 above.
        if (repeat > 1) out.append("\x00\x00\xFF", 3), out.append(char(repeat));
        for (int p = 0; p < planes; ++p)
            EncodePlaneLine(out, line.data() + qint64(p) * bpl, bpl);
        y += repeat;
    }
    return out;
}

} // namespace GemCodec
