#pragma once
// Comparing a page drawn by us with one drawn by another program (poppler's pdftoppm, say)
// allowing for anti-aliasing: the tests and the benchmarks that check their output.
#include <QImage>
#include <algorithm>
#include <cstdlib>

// Share of pixels of `a` whose grey differs by more than `by` from every pixel of `b`
// within `reach` pixels of the same place; 1 when the sizes differ.
inline double Differing(const QImage& a, const QImage& b, int by, int reach) {
    if (a.size() != b.size() || a.isNull()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8),
                 y = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int yr = std::clamp(r + dy, 0, y.height() - 1),
                              xc = std::clamp(c + dx, 0, y.width() - 1);
                    near =
                        std::abs(int(x.constScanLine(r)[c]) - int(y.constScanLine(yr)[xc])) <= by;
                }
            n += !near;
        }
    return double(n) / (double(x.width()) * x.height());
}
