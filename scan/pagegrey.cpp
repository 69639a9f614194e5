#include "scan/pagegrey.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {
bool Bilevel(const QImage& page) {
    return page.format() == QImage::Format_Mono || page.format() == QImage::Format_MonoLSB;
}

// The byte of a bilevel row whose bits are set where the pixel is dark: the bits as
// stored, inverted when colour 1 is the light one.
inline uint8_t DarkBits(uint8_t stored, bool oneIsDark) {
    return oneIsDark ? stored : uint8_t(~stored);
}

// Whether colour 1 of a bilevel page is darker than the grey limit (and colour 0 not):
// the usual tables are white-black and black-white; a table of two dark or two light
// colours is taken through the general path.
int DarkIndex(const QImage& page, int darkBelow) {
    const QList<QRgb> table = page.colorTable();
    const bool dark0 = table.size() > 0 && qGray(table[0]) < darkBelow;
    const bool dark1 = table.size() > 1 && qGray(table[1]) < darkBelow;
    if (dark0 == dark1) return -1;
    return dark1 ? 1 : 0;
}

// Bit x of a bilevel row in the page's own bit order, as a mask over its byte.
inline uint8_t Bit(const QImage& page, int x) {
    return page.format() == QImage::Format_Mono ? uint8_t(0x80 >> (x & 7)) : uint8_t(1 << (x & 7));
}

// Dark pixels of row `row` from x0 to x1 (exclusive).
int DarkInRow(const QImage& page, const uchar* row, int x0, int x1, bool oneIsDark) {
    int n = 0, x = x0;
    for (; x < x1 && (x & 7); ++x)
        n += (DarkBits(row[x >> 3], oneIsDark) & Bit(page, x)) != 0;
    for (; x + 8 <= x1; x += 8)
        n += std::popcount(DarkBits(row[x >> 3], oneIsDark));
    for (; x < x1; ++x)
        n += (DarkBits(row[x >> 3], oneIsDark) & Bit(page, x)) != 0;
    return n;
}
} // namespace

qint64 CountDarkPixels(const QImage& page, const QRect& area, int darkBelow, qint64 stopAbove) {
    const QRect a = area & page.rect();
    if (a.isEmpty()) return 0;
    qint64 dark = 0;
    const int darkIndex = Bilevel(page) ? DarkIndex(page, darkBelow) : -1;
    if (darkIndex >= 0) {
        for (int y = a.top(); y <= a.bottom() && dark <= stopAbove; ++y)
            dark += DarkInRow(page, page.constScanLine(y), a.left(), a.right() + 1, darkIndex == 1);
        return std::min(dark, stopAbove + 1);
    }
    // Qt's own conversion reads every other format into grey by luminance.
    const QImage grey = page.format() == QImage::Format_Grayscale8
                            ? page.copy(a)
                            : page.copy(a).convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height() && dark <= stopAbove; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark += row[x] < darkBelow;
    }
    return std::min(dark, stopAbove + 1);
}

QImage GreyAtMost(const QImage& page, int maxSide) {
    const int step = std::max(1, (std::max(page.width(), page.height()) + maxSide - 1) / maxSide);
    const int darkIndex = Bilevel(page) ? DarkIndex(page, 128) : -1;
    if (darkIndex < 0) {
        QImage grey = page.format() == QImage::Format_Grayscale8
                          ? page
                          : page.convertToFormat(QImage::Format_Grayscale8);
        if (step == 1) return grey;
        return grey.scaled(grey.width() / step, grey.height() / step, Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    // Bilevel: each grey pixel from the count of dark pixels in its block, the two
    // colours' own greys mixed by it.
    const QList<QRgb> table = page.colorTable();
    const int darkGrey = qGray(table[darkIndex]), lightGrey = qGray(table[1 - darkIndex]);
    const int w = page.width() / step, h = page.height() / step;
    QImage grey(w, h, QImage::Format_Grayscale8);
    if (grey.isNull()) return grey;
    const int block = step * step;
    std::vector<int> counts(size_t(w), 0);
    for (int gy = 0; gy < h; ++gy) {
        std::fill(counts.begin(), counts.end(), 0);
        for (int dy = 0; dy < step; ++dy) {
            const uchar* row = page.constScanLine(gy * step + dy);
            for (int gx = 0; gx < w; ++gx)
                counts[size_t(gx)] +=
                    DarkInRow(page, row, gx * step, gx * step + step, darkIndex == 1);
        }
        uchar* out = grey.scanLine(gy);
        for (int gx = 0; gx < w; ++gx) {
            const int dark = counts[size_t(gx)];
            out[gx] = uchar((dark * darkGrey + (block - dark) * lightGrey) / block);
        }
    }
    return grey;
}
