/*
 * Turns one-bit pages into grey or one-bit images at another scale. Both grey entry points go
 * through Scaled, which prepares a white image and picks the averaging or nearest-pixel routine
 * for its pixel type. Averaging finds the source columns and rows under each output pixel, counts
 * the 1 bits per column over those rows, and turns each box's sum into grey, through a table where
 * one fits. ScaleMonoNearest works apart from these and writes bits into a new one-bit image.
 */
#include "image/scaletogrey.h"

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

// Spans move right as i grows, so the pixels inside the page form one unbroken range and the loop
// may stop at the limit. At scale 0.4 pixel 0 gets [0, 2) and pixel 1 gets [2, 5). With no pixel
// inside, first and last stay -1.
Spans MakeSpans(int start, int count, double scale, int limit) {
    Spans s;
    s.begin.assign(count, -1);
    s.end.assign(count, -1);
    for (int i = 0; i < count; ++i) {
        const int x = start + i;
        if (x < 0) continue;
        // The small addend lifts a quotient that rounding left just below a whole number; without
        // it a box could begin one source pixel too early.
        int b = int(std::floor(x / scale + 1e-9));
        if (b >= limit) break;
        int e = std::min(limit, int(std::floor((x + 1) / scale + 1e-9)));
        // When enlarging, both bounds can fall in one source pixel: at scale 2 pixel 0 yields 0
        // and 0, which becomes [0, 1). A box must not be empty, as its area is a divisor in Grey.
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
        // Copying through memory keeps pixel k at byte k whatever the machine's byte order;
        // AverageInto reads the counters back as bytes.
        std::memcpy(&t[b], bytes, 8);
    }
    return t;
}

const SpreadTable& Spread(bool lsbFirst) {
    static const SpreadTable msb = MakeSpreadTable(false);
    static const SpreadTable lsb = MakeSpreadTable(true);
    return lsbFirst ? lsb : msb;
}

// Pixel 10 is in byte 1 with x & 7 = 2, so the shift is 2 with lsbFirst and 5 without.
inline int Bit(const uchar* line, int x, bool lsbFirst) {
    return lsbFirst ? (line[x >> 3] >> (x & 7)) & 1 : (line[x >> 3] >> (7 - (x & 7))) & 1;
}

struct MonoColours {
    int grey0, grey1; // grey of pixel value 0 and 1
};

// A missing colour entry counts as black for value 0 and white for value 1.
MonoColours ColoursOf(const QImage& mono) {
    const QVector<QRgb> ct = mono.colorTable();
    return {ct.size() > 0 ? qGray(ct[0]) : 0, ct.size() > 1 ? qGray(ct[1]) : 255};
}

// Output pixels: one byte of grey (Format_Grayscale8) or opaque RGB32 grey.
template <typename Pixel> Pixel FromGrey(int g);
template <> inline uchar FromGrey<uchar>(int g) {
    return uchar(g);
}
template <> inline uint32_t FromGrey<uint32_t>(int g) {
    return 0xff000000u | uint32_t(g) * 0x010101u;
}

// Grey of a scaled pixel by the number of its source pixels and how many are 1.
// Tables per box height, since a scaling has at most two of them.
template <typename Pixel> class GreyTable {
public:
    GreyTable(MonoColours c, int maxWidth) : colours_(c), maxWidth_(maxWidth) {}

    // Table for boxes `rows` high: entry [width * stride + ones].
    const Pixel* For(int rows, int& stride) {
        // One more than the largest count, so that one width's entries never run into the next.
        // With 3 rows and maxWidth_ 3 the stride is 10, and 4 ones in a box 2 wide are at entry
        // 24.
        stride = rows * maxWidth_ + 1;
        if (qint64(stride) * (maxWidth_ + 1) > 1 << 20)
            return nullptr; // huge boxes: computed directly
        if (rows >= int(tables_.size())) tables_.resize(rows + 1);
        std::vector<Pixel>& t = tables_[rows];
        if (t.empty()) {
            t.resize(size_t(stride) * (maxWidth_ + 1));
            for (int w = 1; w <= maxWidth_; ++w)
                for (int ones = 0; ones <= rows * w; ++ones)
                    t[size_t(w) * stride + ones] = Grey(ones, w * rows);
        }
        return t.data();
    }
    // Adding half the area rounds to nearest: with greys 0 and 255, 4 ones of 6 give (1020 + 3) /
    // 6 = 170.
    Pixel Grey(qint64 ones, qint64 area) const {
        return FromGrey<Pixel>(
            int((colours_.grey0 * (area - ones) + colours_.grey1 * ones + area / 2) / area));
    }

private:
    MonoColours colours_;
    int maxWidth_;
    std::vector<std::vector<Pixel>> tables_;
};

// The spans must already be relative to counts, and none may be wider than the maxWidth given to
// greys, or the lookup would leave its part of the table. Pixels outside [first, last) are not
// written and keep the white fill.
template <typename Count, typename Pixel>
void AverageRow(const Count* __restrict counts, const int* __restrict begin,
                const int* __restrict end, int first, int last, int rows, GreyTable<Pixel>& greys,
                Pixel* __restrict out) {
    int stride = 0;
    const Pixel* table = greys.For(rows, stride);
    for (int i = first; i < last; ++i) {
        const int b = begin[i], e = end[i];
        int ones = 0;
        for (int x = b; x < e; ++x)
            ones += counts[x];
        out[i] = table ? table[(e - b) * stride + ones] : greys.Grey(ones, qint64(e - b) * rows);
    }
}

// Formats other than RGB32 become Grayscale8. The image is moved along because QImage shares its
// data: while another handle exists, fill makes a deep copy and the reuse saves nothing.
QImage WhiteImage(const QSize& size, QImage::Format format, QImage reuse) {
    const QImage::Format f = format == QImage::Format_RGB32 ? format : QImage::Format_Grayscale8;
    QImage out = reuse.size() == size && reuse.format() == f ? std::move(reuse) : QImage(size, f);
    if (!out.isNull()) out.fill(f == QImage::Format_RGB32 ? 0xffffffffu : 255u);
    return out;
}

template <typename Pixel>
void AverageInto(QImage& out, const QImage& mono, double sx, double sy, const QRect& area) {
    const bool lsb = mono.format() == QImage::Format_MonoLSB;
    const Spans cols = MakeSpans(area.left(), area.width(), sx, mono.width());
    const Spans rows = MakeSpans(area.top(), area.height(), sy, mono.height());
    if (cols.first < 0 || rows.first < 0) return;
    const SpreadTable& spread = Spread(lsb);

    int maxWidth = 1;
    for (int i = cols.first; i < cols.last; ++i)
        maxWidth = std::max(maxWidth, cols.end[i] - cols.begin[i]);
    GreyTable<Pixel> greys(ColoursOf(mono), maxWidth);

    // Counting starts at a byte boundary and covers just the bytes the area touches. Columns 21 to
    // 39 need bytes 2 to 4, so base is 16 and column 21 uses counter 5.
    const int firstByte = cols.begin[cols.first] >> 3;
    const int endByte = (cols.end[cols.last - 1] + 7) >> 3;
    const int bytes = endByte - firstByte;
    const int base = firstByte * 8;
    std::vector<uint64_t> acc(bytes);
    std::vector<uint32_t> wide;
    // Column spans relative to the first counter.
    std::vector<int> begin(cols.begin), end(cols.end);
    for (int i = cols.first; i < cols.last; ++i) {
        begin[i] -= base;
        end[i] -= base;
    }
    // Takes at most 255 lines, since one more could carry into the neighbouring column's counter.
    // The returned pointer looks into acc, so its counts last until the next call.
    auto accumulate = [&](int y0, int y1) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uchar* line = mono.constScanLine(y) + firstByte;
            for (int k = 0; k < bytes; ++k)
                acc[k] += spread[line[k]];
        }
        return reinterpret_cast<const uint8_t*>(acc.data());
    };

    const Pixel* lastOut = nullptr; // the previous row, copied when enlarging repeats it
    for (int r = rows.first; r < rows.last; ++r) {
        const int y0 = rows.begin[r], y1 = rows.end[r];
        const int n = y1 - y0;
        auto* dst = reinterpret_cast<Pixel*>(out.scanLine(r));
        if (lastOut && y0 == rows.begin[r - 1] && y1 == rows.end[r - 1]) {
            std::memcpy(dst + cols.first, lastOut + cols.first,
                        size_t(cols.last - cols.first) * sizeof(Pixel));
            lastOut = dst;
            continue;
        }
        lastOut = dst;
        if (n <= 255) {
            AverageRow(accumulate(y0, y1), begin.data(), end.data(), cols.first, cols.last, n,
                       greys, dst);
        } else {
            // Very small scales: more rows per scaled pixel than a byte counter holds.
            wide.assign(size_t(bytes) * 8, 0);
            // Each batch is added to the 32-bit counters before the next overwrites it: 600 rows
            // go as 255, 255 and 90.
            for (int y = y0; y < y1; y += 255) {
                const uint8_t* counts = accumulate(y, std::min(y1, y + 255));
                for (size_t k = 0; k < wide.size(); ++k)
                    wide[k] += counts[k];
            }
            AverageRow(wide.data(), begin.data(), end.data(), cols.first, cols.last, n, greys, dst);
        }
    }
}

template <typename Pixel>
void NearestInto(QImage& out, const QImage& mono, double sx, double sy, const QRect& area) {
    const bool lsb = mono.format() == QImage::Format_MonoLSB;
    const MonoColours c = ColoursOf(mono);
    const Pixel g[2] = {FromGrey<Pixel>(c.grey0), FromGrey<Pixel>(c.grey1)};
    const int w = mono.width(), h = mono.height();
    std::vector<int> xs(area.width(), -1);
    for (int i = 0; i < area.width(); ++i) {
        const double x = (area.left() + i + 0.5) / sx;
        // The range is tested before the conversion, since int() would turn -0.5 into 0 and repeat
        // the page's edge outside it. At scale 0.5 pixel 0 has its centre at 1.0 and takes source
        // pixel 1.
        if (x >= 0 && x < w) xs[i] = int(x);
    }
    int lastSource = -1;
    const Pixel* lastOut = nullptr;
    for (int r = 0; r < area.height(); ++r) {
        const double y = (area.top() + r + 0.5) / sy;
        if (y < 0 || y >= h) continue;
        const int ys = int(y);
        auto* dst = reinterpret_cast<Pixel*>(out.scanLine(r));
        // The whole row can be copied, white margins included, because xs is the same for every
        // row.
        if (ys == lastSource && lastOut) {
            std::memcpy(dst, lastOut, size_t(area.width()) * sizeof(Pixel));
            continue;
        }
        const uchar* line = mono.constScanLine(ys);
        for (int i = 0; i < area.width(); ++i)
            if (xs[i] >= 0) dst[i] = g[Bit(line, xs[i], lsb)];
        lastSource = ys;
        lastOut = dst;
    }
}

} // namespace

namespace {
using Fill = void (*)(QImage&, const QImage&, double, double, const QRect&);

QImage Scaled(const QImage& mono, double sx, double sy, const QRect& area, QImage::Format format,
              QImage reuse, Fill rgb, Fill grey) {
    QImage out = WhiteImage(area.size(), format, std::move(reuse));
    // Input that cannot be scaled gives the white image; a scale of zero or less must stop here
    // because the routines divide by it.
    if (out.isNull() || mono.isNull() || mono.depth() != 1 || sx <= 0 || sy <= 0) return out;
    (out.format() == QImage::Format_RGB32 ? rgb : grey)(out, mono, sx, sy, area);
    return out;
}
} // namespace

QImage ScaleMonoToGrey(const QImage& mono, double sx, double sy, const QRect& area,
                       QImage::Format format, QImage reuse) {
    return Scaled(mono, sx, sy, area, format, std::move(reuse), AverageInto<uint32_t>,
                  AverageInto<uchar>);
}

QImage ScaleMonoNearestGrey(const QImage& mono, double sx, double sy, const QRect& area,
                            QImage::Format format, QImage reuse) {
    return Scaled(mono, sx, sy, area, format, std::move(reuse), NearestInto<uint32_t>,
                  NearestInto<uchar>);
}

QImage ScaleMonoNearest(const QImage& mono, const QRect& source, const QSize& size) {
    // The clipped rectangle, not the requested one, is stretched over the full size.
    const QRect src = source & mono.rect();
    if (mono.isNull() || mono.depth() != 1 || src.isEmpty() || size.isEmpty()) return QImage();
    QImage out(size, QImage::Format_Mono);
    if (out.isNull()) return out;
    QVector<QRgb> ct = mono.colorTable();
    if (ct.size() < 2) ct = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    out.setColorTable(ct);
    out.setDotsPerMeterX(mono.dotsPerMeterX());
    out.setDotsPerMeterY(mono.dotsPerMeterY());
    const bool lsb = mono.format() == QImage::Format_MonoLSB;
    std::vector<int> xs(size.width());
    // Sampling at centres, 10 source columns reduced to 4 give offsets 1, 3, 6 and 8.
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
        // The loop below writes just the 1 bits, high bit first whatever the source order, so the
        // line must start as zeros.
        std::memset(dst, 0, size_t(lineBytes));
        const uchar* line = mono.constScanLine(ys);
        for (int i = 0; i < size.width(); ++i)
            if (Bit(line, xs[i], lsb)) dst[i >> 3] |= uchar(0x80 >> (i & 7));
        lastSource = ys;
    }
    return out;
}
