// The bare side of showing a bilevel page: the visible part scaled to grey by area
// averaging in a plain loop, and a measure of how far two shown pictures are apart.
#pragma once

#include <QImage>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace bench {

// The bare scaling of a decoded min-is-white page (packed rows, 1 black) for showing the
// part `visible` of it scaled by `scale`: each shown pixel the mean grey of the page
// pixels it covers (area averaging, as ours), in one plain loop over those pixels.
inline QImage BareScale(const std::vector<uint8_t>& bits, uint32_t w, uint32_t h, double scale,
                 const QSize& visible) {
    const int ow = visible.width(), oh = visible.height(), stride = int((w + 7) / 8);
    const int sw = std::min(int(w), int(std::ceil(ow / scale)));
    std::vector<int> column(static_cast<size_t>(sw));
    for (int x = 0; x < sw; ++x)
        column[size_t(x)] = std::min(ow - 1, int(x * scale));
    QImage out(visible, QImage::Format_Grayscale8);
    std::vector<uint32_t> black(static_cast<size_t>(ow)), count(static_cast<size_t>(ow));
    for (int oy = 0; oy < oh; ++oy) {
        const int y0 = std::min(int(h) - 1, int(oy / scale));
        const int y1 = std::min(int(h), std::max(y0 + 1, int((oy + 1) / scale)));
        std::fill(black.begin(), black.end(), 0);
        std::fill(count.begin(), count.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = bits.data() + size_t(y) * size_t(stride);
            for (int x = 0; x < sw; ++x) {
                black[size_t(column[size_t(x)])] += (row[x >> 3] >> (7 - (x & 7))) & 1;
                ++count[size_t(column[size_t(x)])];
            }
        }
        uchar* line = out.scanLine(oy);
        for (int x = 0; x < ow; ++x)
            line[x] = uchar(count[size_t(x)] ? 255 - 255 * black[size_t(x)] / count[size_t(x)] : 255);
    }
    return out;
}

// The mean grey difference of two images of the same size (255 when they differ in size).
inline double MeanGreyDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8),
                 y = b.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            sum += std::abs(int(x.constScanLine(r)[c]) - int(y.constScanLine(r)[c]));
    return sum / (double(x.width()) * x.height());
}

} // namespace bench
