// PCX pages (1 bit, 2-bit CGA, 1-bit planes for 8 and 16 colours, 4 bit, 8-bit
// palette, 24 bit) and the DCX container's page-offset table.
#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace PcxCodec {
namespace {

// Matches exact pairs only: 640 x 480 is taken for a screen, while 300 x 300 is not and stays a
// resolution.
bool ScreenSize(int x, int y) {
    static const int sizes[][2] = {{320, 200}, {640, 200}, {640, 350},  {640, 480},
                                   {720, 348}, {800, 600}, {1024, 768}, {320, 240}};
    for (const auto& s : sizes)
        if (s[0] == x && s[1] == y) return true;
    return false;
}

// Reads `count` colours from the 16 triples at bytes 16 to 63. All 48 bytes are tested, not just
// the ones asked for, before the standard EGA colours stand in.
QList<QRgb> HeaderPalette(const ByteView& v, int count, int version) {
    QList<QRgb> table;
    bool empty = true;
    for (int i = 0; i < 48; ++i)
        if (v.u8(16 + i)) empty = false;
    if (version == 3 || empty) return CodecUtil::Ega16().mid(0, count);
    for (int i = 0; i < count; ++i)
        table.append(qRgb(v.u8(16 + 3 * i), v.u8(17 + 3 * i), v.u8(18 + 3 * i)));
    return table;
}

// Four CGA colours. PC Paintbrush writes the four as colour triples in the header's
// palette (version 2 and from version 4 on); only a header without them (version 3,
// or a palette left empty) falls back to the CGA register bytes: the background
// from the first byte's upper half, the foreground set from the fourth byte's
// palette and intensity bits.
QList<QRgb> CgaPalette(const ByteView& v, int version) {
    // Only the 12 bytes of the four triples count here; anything later in the palette does not
    // make it filled.
    bool empty = true;
    for (int i = 0; i < 12; ++i)
        if (v.u8(16 + i)) empty = false;
    if (version != 3 && !empty) {
        QList<QRgb> table;
        for (int i = 0; i < 4; ++i)
            table.append(qRgb(v.u8(16 + 3 * i), v.u8(17 + 3 * i), v.u8(18 + 3 * i)));
        return table;
    }
    const QList<QRgb>& ega = CodecUtil::Ega16();
    // Byte 19 = 0x60 sets both bits and gives EGA entries 11, 13 and 15; byte 16 = 0x10 gives
    // background entry 1. A palette left empty ends up with entries 0, 2, 4 and 6.
    const int info = v.u8(19);
    const bool second = info & 0x40, bright = info & 0x20;
    QList<QRgb> table{ega[(v.u8(16) >> 4) & 0x0F]};
    const int base[2][3] = {{2, 4, 6}, {3, 5, 7}};
    for (int i = 0; i < 3; ++i)
        table.append(ega[base[second][i] + (bright ? 8 : 0)]);
    return table;
}

} // namespace

// Judges by the first four bytes but wants a full header's length; the window, planes and line
// length are left to ReadHeader.
bool LooksLikePcx(const QByteArray& head) {
    if (head.size() < 128 || uchar(head[0]) != 0x0A) return false;
    const int version = uchar(head[1]), encoding = uchar(head[2]), bpp = uchar(head[3]);
    return (version <= 5 && version != 1) && encoding <= 1 &&
           (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8);
}

namespace {
// The header's facts, checked: what the page is before its data is read.
struct Header {
    int version = 0, encoding = 0, bpp = 0, planes = 0, w = 0, h = 0, bpl = 0;
    double dpiX = 0, dpiY = 0;
};

// Facts and Decode both start here, so they agree on size and resolution and refuse the same
// headers. Whatever passes has a layout that Decode's branches cover.
Header ReadHeader(const ByteView& v, const QString& name) {
    if (v.size() < 128) CodecError::Corrupted(name, QStringLiteral("short PCX header"));
    if (v.u8(0) != 0x0A) CodecError::Unsupported(name, QStringLiteral("not a PCX file"));
    Header hd;
    hd.version = v.u8(1), hd.encoding = v.u8(2), hd.bpp = v.u8(3), hd.planes = v.u8(65);
    const int xmin = v.le16(4), ymin = v.le16(6), xmax = v.le16(8), ymax = v.le16(10);
    hd.bpl = v.le16(66);
    const int bpp = hd.bpp, planes = hd.planes;
    if (hd.encoding > 1)
        CodecError::Unsupported(name, QStringLiteral("PCX encoding %1").arg(hd.encoding));
    if (xmax < xmin || ymax < ymin) CodecError::Corrupted(name, QStringLiteral("image window"));
    // The window's corners are inclusive: 0 to 639 is 640 pixels wide.
    hd.w = xmax - xmin + 1, hd.h = ymax - ymin + 1;
    CodecError::CheckSize(name, hd.w, hd.h);
    const bool ok = (bpp == 1 && planes >= 1 && planes <= 4) || (bpp == 2 && planes == 1) ||
                    (bpp == 4 && planes == 1) ||
                    (bpp == 8 && (planes == 1 || planes == 3 || planes == 4));
    if (!ok)
        CodecError::Unsupported(name, QStringLiteral("%1 bit x %2 planes").arg(bpp).arg(planes));
    // bpl counts the bytes of one plane's line. It may be longer than needed but not shorter: 10
    // pixels at 1 bit need 2 bytes, as 1 byte gives 8 < 10. The unpacking loops in Decode rely on
    // this to stay within their line.
    if (hd.bpl == 0 || qint64(hd.bpl) * 8 < qint64(hd.w) * bpp)
        CodecError::Corrupted(name, QStringLiteral("%1 bytes per line").arg(hd.bpl));
    // The "resolution" of screen captures holds the screen's size.
    const int hdpi = v.le16(12), vdpi = v.le16(14);
    // When the pair is not a resolution, dpiX and dpiY stay 0, which stands for unknown.
    if (hdpi > 0 && vdpi > 0 && !(hdpi == hd.w && vdpi == hd.h) && !ScreenSize(hdpi, vdpi)) {
        hd.dpiX = hdpi;
        hd.dpiY = vdpi;
    }
    return hd;
}
} // namespace

PageFacts Facts(const QByteArray& head, const QString& name) {
    const Header hd = ReadHeader(ByteView(head, name), name);
    PageFacts f;
    f.width = hd.w;
    f.height = hd.h;
    f.dpiX = hd.dpiX;
    f.dpiY = hd.dpiY;
    f.bitsPerPixel = hd.bpp * hd.planes;
    // From 24 bits on the count is fixed; shifting by 32, for 8 bits x 4 planes, would overflow an
    // int.
    f.colorCount = f.bitsPerPixel >= 24 ? 16777216 : 1 << f.bitsPerPixel;
    return f;
}

// Works in two stages: the data is first expanded into `raw`, h lines of `planes` stretches of bpl
// bytes each, then unpacked into the image format that suits the depth.
ImagePage Decode(const QByteArray& data, const QString& name) {
    ByteView v(data, name);
    const Header hd = ReadHeader(v, name);
    const int version = hd.version, encoding = hd.encoding, bpp = hd.bpp, planes = hd.planes;
    const int w = hd.w, h = hd.h, bpl = hd.bpl;

    qint64 dataEnd = v.size();
    // The 256-colour palette is the file's last 768 bytes with the marker 0x0C before them.
    // Cutting these 769 bytes off dataEnd keeps them from being read as pixels.
    const bool vgaPalette =
        bpp == 8 && planes == 1 && v.size() >= 128 + 769 && v.u8(v.size() - 769) == 0x0C;
    if (vgaPalette) dataEnd -= 769;
    const qint64 lineBytes = qint64(bpl) * planes, total = lineBytes * h;
    const qint64 available = dataEnd - 128;
    // Checked before `raw` is allocated, so a tiny file cannot ask for a huge buffer. A run yields
    // at most 63 bytes, so 63 times the input is a generous upper bound; the loop below still
    // finds data that ends too soon.
    if ((encoding == 1 && total > available * 63) || (encoding == 0 && total > available))
        CodecError::Corrupted(name, QStringLiteral("image data ends early"));
    std::vector<uint8_t> raw(static_cast<size_t>(total));
    if (encoding == 0) {
        std::memcpy(raw.data(), v.data() + 128, size_t(total));
    } else {
        const uint8_t* p = v.data();
        qint64 pos = 128, i = 0;
        // Counts bytes of the whole picture, not of a line, so runs that cross the end of a line
        // or plane are accepted.
        while (i < total) {
            if (pos >= dataEnd)
                CodecError::Corrupted(name, QStringLiteral("image data ends early"));
            const uint8_t c = p[pos++];
            // The low six bits are the run length: C5 07 gives five bytes 07. A run of length 0
            // writes nothing but still uses up two bytes, so the loop moves on.
            if ((c & 0xC0) == 0xC0) {
                if (pos >= dataEnd)
                    CodecError::Corrupted(name, QStringLiteral("image data ends early"));
                // A last run that is too long is cut at the buffer's end rather than refused.
                const qint64 n = std::min<qint64>(c & 0x3F, total - i);
                std::memset(raw.data() + i, p[pos++], size_t(n));
                i += n;
            } else {
                raw[size_t(i++)] = c;
            }
        }
    }

    ImagePage page;
    page.dpiX = hd.dpiX;
    page.dpiY = hd.dpiY;
    page.bitsPerPixel = bpp * planes;
    page.colorCount = page.bitsPerPixel >= 24 ? 16777216 : 1 << page.bitsPerPixel;
    QImage img;
    if (bpp == 1 && planes == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        const int n = (w + 7) / 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = raw.data() + y * lineBytes;
            uint8_t* dst = img.scanLine(y);
            for (int i = 0; i < n; ++i)
                dst[i] = uint8_t(~src[i]); // PCX: 1 is white
        }
        // After the inversion 0 is white and 1 is black. The header's palette is not consulted for
        // these pages.
        img.setColorTable({0xFFFFFFFF, 0xFF000000});
    } else if (planes == 1 || bpp == 1) {
        // Everything else of up to 256 colours gets one byte per pixel, whatever its packing in
        // the file.
        img = QImage(w, h, QImage::Format_Indexed8);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* line = raw.data() + y * lineBytes;
            uint8_t* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x) {
                int index = 0;
                if (bpp == 1) {
                    index = CodecUtil::PlanarIndex(line, bpl, planes, x);
                } else if (bpp == 2) {
                    // The leftmost pixel sits in the highest bits: x = 5 is in byte 1, shifted
                    // down by 4.
                    index = (line[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                } else if (bpp == 4) {
                    index = (line[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                } else {
                    index = line[x];
                }
                dst[x] = uint8_t(index);
            }
        }
        QList<QRgb> table;
        if (bpp == 8) {
            for (int i = 0; i < 256; ++i) {
                // Counted from the file's end, just after the marker. Without a palette the index
                // itself serves as the grey level.
                const qint64 at = v.size() - 768 + 3 * i;
                table.append(vgaPalette ? qRgb(v.u8(at), v.u8(at + 1), v.u8(at + 2))
                                        : qRgb(i, i, i));
            }
        } else if (bpp == 2) {
            table = CgaPalette(v, version);
        } else {
            // Two planes take 4 colours, three take 8, and four planes or 4 bits take 16.
            table = HeaderPalette(v, 1 << page.bitsPerPixel, version);
        }
        img.setColorTable(table);
    } else {
        // Only 8 bits with 3 or 4 planes get here. Each line holds all its reds, then greens, then
        // blues, bpl bytes apart; a fourth plane is skipped.
        img = QImage(w, h, QImage::Format_RGB888);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* line = raw.data() + y * lineBytes;
            uint8_t* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    dst[3 * x + c] = line[c * bpl + x];
        }
    }
    page.image = img;
    return page;
}

namespace {
// Bytes from 0xC0 up would read as a run length, so even a single one gets a count: 07 07 07 C8
// becomes C3 07 C1 C8. Runs end at 63, the most that six bits hold.
void EncodeLine(QByteArray& out, const uint8_t* line, int n) {
    for (int i = 0; i < n;) {
        int run = 1;
        while (i + run < n && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || (line[i] & 0xC0) == 0xC0) out.append(char(0xC0 | run));
        out.append(char(line[i]));
        i += run;
    }
}
} // namespace

// Chooses one of four layouts from the image: 1 bit for black and white, 4 planes of 1 bit for
// small palettes, 8 bits with a palette at the end, or 3 planes of 8 bits. The header, the line
// packing and the trailing palette all follow from bpp and planes.
QByteArray Encode(const ImagePage& page) {
    QImage img = page.image;
    int bpp = 8, planes = 1;
    QList<QRgb> table;
    if (img.depth() == 1) {
        CodecUtil::NormaliseBilevel(img);
        if (CodecUtil::IsBlackAndWhite(img)) {
            bpp = 1;
        } else {
            // Two other colours need a palette, so the page becomes indexed and takes the Indexed8
            // branch below.
            table = img.colorTable();
            img = img.convertToFormat(QImage::Format_Indexed8, table);
        }
    }
    if (img.format() == QImage::Format_Grayscale8 || img.format() == QImage::Format_Grayscale16) {
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, i, i));
        img = img.convertToFormat(QImage::Format_Grayscale8);
    } else if (img.format() == QImage::Format_Indexed8) {
        table = img.colorTable();
        // A short table alone is not enough: the page must also state a depth of 1 to 4 bits,
        // otherwise it is written with 8.
        if (table.size() <= 16 && page.bitsPerPixel > 0 && page.bitsPerPixel <= 4) {
            bpp = 1;
            planes = 4;
        }
    } else if (bpp != 1) {
        // Whatever is left goes to three planes; transparency is dropped.
        img = img.convertToFormat(QImage::Format_RGB888);
        planes = 3;
    }
    const int w = img.width(), h = img.height();
    int bpl = (w * bpp + 7) / 8;
    // Lines are padded to an even length: 17 pixels at 1 bit take 3 bytes, stored as 4.
    bpl += bpl & 1;
    // Fields not set below stay zero, among them the window's left and top, so the right and
    // bottom edges are simply w - 1 and h - 1.
    QByteArray out(128, '\0');
    auto put16 = [&](int at, int value) {
        out[at] = char(value & 0xFF);
        out[at + 1] = char((value >> 8) & 0xFF);
    };
    out[0] = 0x0A;
    out[1] = 5;
    out[2] = 1;
    out[3] = char(bpp);
    put16(8, w - 1);
    put16(10, h - 1);
    // An unknown resolution of 0 is written as 0, which ReadHeader again takes as unknown.
    put16(12, int(std::clamp(std::lround(page.dpiX), 0L, 65535L)));
    put16(14, int(std::clamp(std::lround(page.dpiY), 0L, 65535L)));
    if (bpp == 1 && planes == 1) {
        for (int i = 3; i < 6; ++i)
            out[16 + i] = char(0xFF); // entry 0 black, 1 white
    } else if (planes == 4) {
        for (int i = 0; i < 16 && i < table.size(); ++i) {
            out[16 + 3 * i] = char(qRed(table[i]));
            out[17 + 3 * i] = char(qGreen(table[i]));
            out[18 + 3 * i] = char(qBlue(table[i]));
        }
    }
    out[65] = char(planes);
    put16(66, bpl);
    put16(68, CodecUtil::IsGreyTable(table) && !table.isEmpty() ? 2 : 1);
    std::vector<uint8_t> line(size_t(bpl) * planes);
    for (int y = 0; y < h; ++y) {
        // The 4-plane branch only sets bits, and padding bytes may not be written at all, so
        // leftovers of the previous line must go.
        std::fill(line.begin(), line.end(), 0);
        const uchar* src = img.constScanLine(y);
        if (bpp == 1 && planes == 1) {
            for (int i = 0; i < (w + 7) / 8; ++i)
                line[size_t(i)] = uint8_t(~src[i]);
        } else if (planes == 4) {
            // Bit p of the index goes to plane p: index 5 at x = 0 sets 0x80 in planes 0 and 2.
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < 4; ++p)
                    if ((src[x] >> p) & 1)
                        line[size_t(p * bpl + (x >> 3))] |= uint8_t(0x80 >> (x & 7));
        } else if (planes == 3) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    line[size_t(c * bpl + x)] = src[3 * x + c];
        } else {
            std::memcpy(line.data(), src, size_t(w));
        }
        // Each plane's line is compressed on its own, so no run crosses into the next.
        for (int p = 0; p < planes; ++p)
            EncodeLine(out, line.data() + p * bpl, bpl);
    }
    // Must come last, since Decode looks for the marker 769 bytes before the end. Entries beyond
    // the table are written black.
    if (bpp == 8 && planes == 1) {
        out.append(char(0x0C));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < table.size() ? table[i] : 0;
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return out;
}

} // namespace PcxCodec

namespace DcxCodec {

// Lists the offsets in table order, which need not be file order. The list ends at the first zero
// entry, after 1024 entries or where `head` ends.
QList<quint32> PageOffsets(const QByteArray& head, qint64 fileSize, const QString& name) {
    ByteView v(head, name);
    if (v.size() < 8 || v.le32(0) != Magic)
        CodecError::Unsupported(name, QStringLiteral("not a DCX file"));
    QList<quint32> offsets;
    for (int i = 0; i < 1024 && 4 + 4 * (i + 1) <= v.size(); ++i) {
        const quint32 at = v.le32(4 + 4 * i);
        if (at == 0) break;
        if (qint64(at) >= fileSize || at < 8)
            CodecError::Corrupted(name, QStringLiteral("page %1 lies outside the file").arg(i));
        offsets.append(at);
    }
    if (offsets.isEmpty()) CodecError::Corrupted(name, QStringLiteral("no pages"));
    // The table's length is known only once all entries are read, hence a second pass: with 3
    // pages no page may start before byte 16.
    const qint64 tableEnd = 4 + 4 * qint64(offsets.size());
    for (quint32 at : offsets)
        if (at < tableEnd)
            CodecError::Corrupted(name, QStringLiteral("a page lies inside the page table"));
    return offsets;
}

// Pages may lie in any order, so all offsets are searched. With offsets 4100, 9000, 6000 and a
// file of 12000 bytes, the pages end at 6000, 12000 and 9000.
qint64 PageEnd(const QList<quint32>& offsets, int index, qint64 fileSize) {
    qint64 end = fileSize;
    for (quint32 at : offsets)
        if (at > offsets[index] && at < end) end = at;
    return end;
}

// The page nearest the start bounds the table: a first page at 20 leaves (20 - 4) / 4 = 4 entries.
// AppendInPlace asks for two beyond the current count, the new offset and the zero that ends the
// list. PageOffsets admits nothing below 8, so the subtraction cannot wrap.
int TableCapacity(const QList<quint32>& offsets) {
    quint32 first = offsets.isEmpty() ? 4100 : offsets[0];
    for (quint32 at : offsets)
        first = std::min(first, at);
    return int(std::min<quint32>((first - 4) / 4, 1024));
}

// Always writes the full table of 1024 entries, so later pages can be appended in place. WriteDcx
// passes at most 1023 pages, which leaves a zero entry to end the list.
QByteArray Build(const QList<QByteArray>& pages) {
    QByteArray out;
    PutLe32(out, Magic);
    // The first page starts right after the table, at byte 4100; each later one follows the page
    // before it without a gap.
    quint32 at = 4 + 4 * 1024;
    for (int i = 0; i < 1024; ++i) {
        if (i < pages.size()) {
            PutLe32(out, at);
            at += quint32(pages[i].size());
        } else {
            PutLe32(out, 0);
        }
    }
    for (const QByteArray& p : pages)
        out.append(p);
    return out;
}

} // namespace DcxCodec
