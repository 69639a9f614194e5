/*
 * Turns stored pages upright without converting pixels: Apply picks the steps for an orientation,
 * and the four that swap width and height first go through Transpose, then mirror its result.
 * Transpose copies bits or whole pixels straight into a new buffer, so indices and colour table
 * stay as they were.
 */
#include "image/codecs/orient.h"

#include <cstring>

namespace Orient {

QImage Transpose(const QImage& in) {
    const int w = in.width(), h = in.height();
    QImage out(h, w, in.format());
    if (out.isNull()) return out;
    out.setColorTable(in.colorTable());
    // The axes swap, so a 200 x 100 dpi fax page becomes 100 x 200.
    out.setDotsPerMeterX(in.dotsPerMeterY());
    out.setDotsPerMeterY(in.dotsPerMeterX());
    uchar* base = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    if (in.depth() == 1) {
        // The new buffer starts with undefined contents and the loop only sets bits, so it must be
        // cleared first.
        out.fill(0);
        const bool lsb = in.format() == QImage::Format_MonoLSB;
        for (int y = 0; y < h; ++y) {
            const uchar* src = in.constScanLine(y);
            const int outByte = y >> 3;
            const uchar outBit = lsb ? uchar(1 << (y & 7)) : uchar(0x80 >> (y & 7));
            for (int x = 0; x < w; ++x) {
                const bool set =
                    lsb ? (src[x >> 3] >> (x & 7)) & 1 : (src[x >> 3] >> (7 - (x & 7))) & 1;
                if (set) base[x * bpl + outByte] |= outBit;
            }
        }
        return out;
    }
    const int bytes = in.depth() / 8;
    for (int y = 0; y < h; ++y) {
        const uchar* src = in.constScanLine(y);
        for (int x = 0; x < w; ++x)
            std::memcpy(base + x * bpl + y * bytes, src + x * bytes, size_t(bytes));
    }
    return out;
}

QImage Apply(const QImage& s, int orientation) {
    switch (orientation) {
    case 2:
        return s.mirrored(true, false);
    case 3:
        return s.mirrored(true, true);
    case 4:
        return s.mirrored(false, true);
    case 5:
        return Transpose(s);
    case 6:
        // Mirroring left to right after the transpose sends the stored top left pixel to the top
        // right: a quarter turn clockwise. Case 8 turns the other way.
        return Transpose(s).mirrored(true, false);
    case 7:
        return Transpose(s).mirrored(true, true);
    case 8:
        return Transpose(s).mirrored(false, true);
    default:
        return s;
    }
}

} // namespace Orient
