/*
 * Scales bilevel images for display, either to 8-bit grey or to another bilevel image.
 * ScaleMonoToGrey averages the source pixels under each scaled pixel: it counts set bits per
 * column over the rows of a span, then sums the columns of each span. The other two functions pick
 * the source pixel nearest to each scaled pixel's centre and reuse the previous row when the
 * source row repeats. In the grey functions the area is given in scaled coordinates, and whatever
 * lies outside the page stays white.
 */
#include "platform/scaletogrey.h"

#include <QVector>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Source span [begin, end) of each scaled pixel along one axis; begin -1 outside the page.
struct Spans {
    std::vector<int> begin, end;
    int first = -1, last = -1; // range of scaled pixels inside the page, [first, last)
};

// Works in scaled coordinates from start on. At scale 0.25, pixel 3 covers source pixels 12 to 15,
// stored as [12, 16). Indices before the page or past limit keep -1, and first stays -1 if the
// page is not touched at all.
Spans MakeSpans(int start, int count, double scale, int limit) {
    Spans s;
    s.begin.assign(count, -1);
    s.end.assign(count, -1);
    for (int i = 0; i < count; ++i) {
        const int x = start + i;
        if (x < 0) continue;
        // The small addend keeps a quotient that rounding left just under a whole number from
        // falling to the pixel before.
        int b = int(std::floor(x / scale + 1e-9));
        if (b >= limit) break;
        int e = std::min(limit, int(std::floor((x + 1) / scale + 1e-9)));
        // When enlarging, a span can come out empty and must still cover one pixel: at scale 2,
        // pixel 4 gives b = 2 and e = 2, which becomes 3.
        if (e <= b) e = b + 1;
        s.begin[i] = b;
        s.end[i] = e;
        if (s.first < 0) s.first = i;
        s.last = i + 1;
    }
    return s;
}

// One byte of a bilevel scan line spread out to eight counters of one byte each, so
// that adding a whole scan line to the column counters costs one addition per byte.
using SpreadTable = std::array<uint64_t, 256>;

SpreadTable MakeSpreadTable(bool lsbFirst) {
    SpreadTable t{};
    for (int b = 0; b < 256; ++b) {
        uint8_t bytes[8];
        for (int k = 0; k < 8; ++k)
            bytes[k] = uint8_t((lsbFirst ? (b >> k) : (b >> (7 - k))) & 1);
        // Copying the bytes, not shifting them into place, keeps the leftmost pixel at the lowest
        // address on either byte order, so the sums can be read back as a plain byte array.
        std::memcpy(&t[b], bytes, 8);
    }
    return t;
}

// Both tables are built once, on the first call, and shared by later calls.
const SpreadTable& Spread(bool lsbFirst) {
    static const SpreadTable msb = MakeSpreadTable(false);
    static const SpreadTable lsb = MakeSpreadTable(true);
    return lsbFirst ? lsb : msb;
}

inline int Bit(const uchar* line, int x, bool lsbFirst) {
    return lsbFirst ? (line[x >> 3] >> (x & 7)) & 1 : (line[x >> 3] >> (7 - (x & 7))) & 1;
}

struct MonoColours {
    int grey0, grey1; // grey of pixel value 0 and 1
};

// Missing colour table entries fall back to black for 0 and white for 1.
MonoColours ColoursOf(const QImage& mono) {
    const QVector<QRgb> ct = mono.colorTable();
    return {ct.size() > 0 ? qGray(ct[0]) : 0, ct.size() > 1 ? qGray(ct[1]) : 255};
}

// Counts holds the set bits per source column, starting at column base. With grey0 = 255, grey1 =
// 0 and a 2 by 2 span holding one set bit, f is -63.75 and the result is 191.
template <typename Count>
void AverageRow(const Count* counts, int base, const Spans& cols, int rows, MonoColours c,
                std::vector<float>& factor, uchar* out) {
    const float diff = float(c.grey1 - c.grey0);
    for (int i = cols.first; i < cols.last; ++i) {
        const int b = cols.begin[i], e = cols.end[i];
        int ones = 0;
        for (int x = b; x < e; ++x)
            ones += counts[x - base];
        const int width = e - b;
        // Factors are kept by span width, as widths vary by a pixel or so along a row; -1 marks an
        // entry not filled yet. They also depend on the number of rows, so the caller starts each
        // row with an empty vector.
        if (size_t(width) >= factor.size()) factor.resize(width + 1, -1.f);
        float& f = factor[width];
        if (f < 0) f = diff / float(width * rows);
        out[i] = uchar(int(c.grey0 + ones * f + 0.5f));
    }
}

} // namespace

QImage ScaleMonoToGrey(const QImage& mono, double sx, double sy, const QRect& area) {
    QImage out(area.size(), QImage::Format_Grayscale8);
    if (out.isNull()) return out;
    out.fill(255);
    if (mono.isNull() || mono.depth() != 1 || sx <= 0 || sy <= 0) return out;
    const bool lsb = mono.format() == QImage::Format_MonoLSB;
    const Spans cols = MakeSpans(area.left(), area.width(), sx, mono.width());
    const Spans rows = MakeSpans(area.top(), area.height(), sy, mono.height());
    if (cols.first < 0 || rows.first < 0) return out;
    const MonoColours colours = ColoursOf(mono);
    const SpreadTable& spread = Spread(lsb);

    // Only the bytes under the visible columns are summed. For columns 10 to 19 these are bytes 1
    // and 2, and base = 8 turns a column number into a counter index.
    const int firstByte = cols.begin[cols.first] >> 3;
    const int endByte = (cols.end[cols.last - 1] + 7) >> 3;
    const int bytes = endByte - firstByte;
    const int base = firstByte * 8;
    std::vector<uint64_t> acc(bytes);
    std::vector<uint32_t> wide;

    for (int r = rows.first; r < rows.last; ++r) {
        const int y0 = rows.begin[r], y1 = rows.end[r];
        const int n = y1 - y0;
        std::vector<float> factor;
        uchar* dst = out.scanLine(r);
        // A byte counter grows by at most 1 per row, so up to 255 rows cannot carry into the
        // neighbouring counter.
        if (n <= 255) {
            std::fill(acc.begin(), acc.end(), 0);
            for (int y = y0; y < y1; ++y) {
                const uchar* line = mono.constScanLine(y) + firstByte;
                for (int k = 0; k < bytes; ++k)
                    acc[k] += spread[line[k]];
            }
            const auto* counts = reinterpret_cast<const uint8_t*>(acc.data());
            AverageRow(counts, base, cols, n, colours, factor, dst);
        } else {
            // Very small scales: more rows per scaled pixel than a byte counter holds.
            wide.assign(size_t(bytes) * 8, 0);
            // The rows go in batches of at most 255 that are added to the 32-bit counters; 600
            // rows make batches of 255, 255 and 90.
            for (int y = y0; y < y1; y += 255) {
                std::fill(acc.begin(), acc.end(), 0);
                for (int yy = y; yy < std::min(y1, y + 255); ++yy) {
                    const uchar* line = mono.constScanLine(yy) + firstByte;
                    for (int k = 0; k < bytes; ++k)
                        acc[k] += spread[line[k]];
                }
                const auto* counts = reinterpret_cast<const uint8_t*>(acc.data());
                for (size_t k = 0; k < wide.size(); ++k)
                    wide[k] += counts[k];
            }
            AverageRow(wide.data(), base, cols, n, colours, factor, dst);
        }
    }
    return out;
}

QImage ScaleMonoNearestGrey(const QImage& mono, double sx, double sy, const QRect& area) {
    QImage out(area.size(), QImage::Format_Grayscale8);
    if (out.isNull()) return out;
    out.fill(255);
    if (mono.isNull() || mono.depth() != 1 || sx <= 0 || sy <= 0) return out;
    const bool lsb = mono.format() == QImage::Format_MonoLSB;
    const MonoColours c = ColoursOf(mono);
    const uchar g[2] = {uchar(c.grey0), uchar(c.grey1)};
    const int w = mono.width(), h = mono.height();
    std::vector<int> xs(area.width(), -1);
    for (int i = 0; i < area.width(); ++i) {
        // Samples at the pixel centre: at sx = 0.5, pixel 3 reads column 7. The range is tested
        // before the conversion, since int() would turn -0.5 into column 0.
        const double x = (area.left() + i + 0.5) / sx;
        if (x >= 0 && x < w) xs[i] = int(x);
    }
    int lastSource = -1;
    const uchar* lastOut = nullptr;
    for (int r = 0; r < area.height(); ++r) {
        const double y = (area.top() + r + 0.5) / sy;
        if (y < 0 || y >= h) continue;
        const int ys = int(y);
        uchar* dst = out.scanLine(r);
        // Rows with the same source row are identical because xs does not change, so the finished
        // row is copied, white margins included.
        if (ys == lastSource && lastOut) {
            std::memcpy(dst, lastOut, size_t(area.width()));
            continue;
        }
        const uchar* line = mono.constScanLine(ys);
        for (int i = 0; i < area.width(); ++i)
            if (xs[i] >= 0) dst[i] = g[Bit(line, xs[i], lsb)];
        lastSource = ys;
        lastOut = dst;
    }
    return out;
}

QImage ScaleMonoNearest(const QImage& mono, const QRect& source, const QSize& size) {
    const QRect src = source & mono.rect();
    if (mono.isNull() || mono.depth() != 1 || src.isEmpty() || size.isEmpty()) return QImage();
    QImage out(size, QImage::Format_Mono);
    if (out.isNull()) return out;
    QVector<QRgb> ct = mono.colorTable();
    // Pixel values are copied as indices, so the output needs two colours even if the source has
    // no full table.
    if (ct.size() < 2) ct = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    out.setColorTable(ct);
    out.setDotsPerMeterX(mono.dotsPerMeterX());
    out.setDotsPerMeterY(mono.dotsPerMeterY());
    const bool lsb = mono.format() == QImage::Format_MonoLSB;
    // Maps pixel centres onto the source rectangle, clamped to its last column. Ten source columns
    // onto four pixels give columns 1, 3, 6 and 8, relative to the left edge.
    std::vector<int> xs(size.width());
    for (int i = 0; i < size.width(); ++i)
        xs[i] = src.left() + std::min(src.width() - 1, int((i + 0.5) * src.width() / size.width()));
    const qsizetype lineBytes = out.bytesPerLine();
    int lastSource = -1;
    for (int r = 0; r < size.height(); ++r) {
        const int ys =
            src.top() + std::min(src.height() - 1, int((r + 0.5) * src.height() / size.height()));
        uchar* dst = out.scanLine(r);
        if (ys == lastSource) {
            std::memcpy(dst, out.constScanLine(r - 1), size_t(lineBytes));
            continue;
        }
        // A new QImage has undefined contents and the loop below only sets bits, so the row must
        // start at zero.
        std::memset(dst, 0, size_t(lineBytes));
        const uchar* line = mono.constScanLine(ys);
        for (int i = 0; i < size.width(); ++i)
            if (Bit(line, xs[i], lsb)) dst[i >> 3] |= uchar(0x80 >> (i & 7));
        lastSource = ys;
    }
    return out;
}
