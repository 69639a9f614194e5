/*
 * Builds test pages from fixed formulas and measures how far two pictures differ. The hash and the
 * difference functions first pass their images through OverWhite(), so they judge the visible
 * colours and not the storage format or the hidden colour under transparency. That step leaves 8
 * bits per channel, so finer differences in 16-bit pages can go unnoticed. LibtiffRgba() supplies
 * an independent decoding in the premultiplied form that OverWhite() also accepts.
 */
#pragma once
// Synthetic pages for the codec tests, one per depth, and pixel comparison over white.
#include "image/imagecodec.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QImage>
#include <QString>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tiffio.h>
#include <vector>

namespace CodecFixtures {

// The pixels depend only on depth and position, so a page is the same on every run. The default
// width of 203 is no multiple of 8: a mono row fills 25 bytes and 3 bits, and a 4-bit row ends in
// half a byte. A depth name that matches no branch gives the 24-bit page.
inline ImagePage Page(const QString& depth, int w = 203, int h = 77) {
    ImagePage p;
    p.dpiX = 300;
    p.dpiY = 200;
    if (depth == QLatin1String("mono")) {
        p.image = QImage(w, h, QImage::Format_Mono);
        // Index 0 is white and 1 is black, so a set bit means black.
        p.image.setColorTable({0xFFFFFFFF, 0xFF000000});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.image.setPixel(x, y, ((x * 7 + y * 3) % 11 < 4) ? 1 : 0);
        p.bitsPerPixel = 1;
        p.colorCount = 2;
    } else if (depth == QLatin1String("indexed4") || depth == QLatin1String("indexed8")) {
        // QImage has no 4-bit format, so both kinds are stored with one byte per pixel and only
        // bitsPerPixel and the table length tell them apart.
        const int n = depth == QLatin1String("indexed4") ? 16 : 256;
        p.image = QImage(w, h, QImage::Format_Indexed8);
        // 37 is odd, so its multiples modulo 256 do not repeat within 256 entries. No two colours
        // are equal, and a wrong index always shows as a wrong colour.
        QList<QRgb> table;
        for (int i = 0; i < n; ++i)
            table.append(qRgb((i * 37) & 255, (i * 91) & 255, (i * 13 + 50) & 255));
        p.image.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.image.setPixel(x, y, uint((x + 3 * y) % n));
        p.bitsPerPixel = n == 16 ? 4 : 8;
        p.colorCount = n;
    } else if (depth == QLatin1String("grey8")) {
        p.image = QImage(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.image.scanLine(y)[x] = uchar((x * 5 + y * 2) & 255);
        p.bitsPerPixel = 8;
        p.colorCount = 256;
    } else if (depth == QLatin1String("grey16")) {
        p.image = QImage(w, h, QImage::Format_Grayscale16);
        // Samples are 16-bit in the machine's byte order. The ramp wraps: x = 66 in row 0 gives
        // 65802, stored as 266.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<quint16*>(p.image.scanLine(y))[x] =
                    quint16((x * 997 + y * 31) & 0xFFFF);
        p.bitsPerPixel = 16;
        p.colorCount = 65536;
    } else {
        p.image = QImage(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p.image.setPixel(x, y, qRgb((x * 3) & 255, (y * 5) & 255, (x * y) & 255));
        // 24 counts the colour bits; in memory RGB32 takes 32 bits per pixel.
        p.bitsPerPixel = 24;
        p.colorCount = 16777216;
    }
    return p;
}

// The picture as it shows and prints: opaque RGB32, any transparency composited
// over white (colour x alpha / 255, rounded, + 255 - alpha).
// A premultiplied image (libtiff's RGBA interface gives one) is colour + 255 - alpha.
inline QImage OverWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32); // opaque
    const bool premultiplied = image.format() == QImage::Format_RGBA8888_Premultiplied ||
                               image.format() == QImage::Format_ARGB32_Premultiplied;
    QImage out(image.size(), QImage::Format_RGB32);
    if (premultiplied) {
        // Both premultiplied formats are brought to the one that QRgb reads directly. The colours
        // stay multiplied by alpha, which avoids the rounding loss of dividing it out and
        // multiplying again.
        const QImage p = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < p.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(p.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < p.width(); ++x) {
                // The clamp matters when a channel exceeds its alpha: red 120 with alpha 100 gives
                // 120 + 155 = 275, which qRgb would cut to 19 instead of 255.
                const int white = 255 - qAlpha(src[x]);
                dst[x] = qRgb(std::min(255, qRed(src[x]) + white),
                              std::min(255, qGreen(src[x]) + white),
                              std::min(255, qBlue(src[x]) + white));
            }
        }
        return out;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Adding 127 before the division rounds to the nearest value: red 200 at alpha 128
            // gives 25727 / 255 = 100, plus 127 of white, 227. No clamp is needed, as a full 255
            // yields exactly alpha and the sum is 255.
            const int a = qAlpha(src[x]), white = 255 - a;
            dst[x] = qRgb((qRed(src[x]) * a + 127) / 255 + white,
                          (qGreen(src[x]) * a + 127) / 255 + white,
                          (qBlue(src[x]) * a + 127) / 255 + white);
        }
    }
    return out;
}

// SHA-256 (hex) of the pixels over white as R, G, B, 255 bytes, row after row.
inline QByteArray PixelHash(const QImage& image) {
    // RGBA8888 has a fixed byte order, whereas RGB32 follows the machine's, so the hash is the
    // same on any platform. Width and height are not hashed: white images of 2 x 6 and 3 x 4 give
    // the same value, so compare the sizes as well.
    const QImage rgba = OverWhite(image).convertToFormat(QImage::Format_RGBA8888);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int y = 0; y < rgba.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(rgba.constScanLine(y)),
                                    qsizetype(rgba.width()) * 4));
    return hash.result().toHex();
}

// Largest difference of any channel between two images of the same size, both
// over white (-1 when the sizes differ).
inline int MaxDifference(const QImage& a, const QImage& b) {
    // The caller has to rule out -1 itself, because it would pass a plain test against an upper
    // limit.
    if (a.size() != b.size()) return -1;
    const QImage x = OverWhite(a), y = OverWhite(b);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) {
            worst = std::max(worst, std::abs(qRed(p[c]) - qRed(q[c])));
            worst = std::max(worst, std::abs(qGreen(p[c]) - qGreen(q[c])));
            worst = std::max(worst, std::abs(qBlue(p[c]) - qBlue(q[c])));
        }
    }
    return worst;
}

// Mean difference over all channels of two images of the same size.
inline double MeanDifference(const QImage& a, const QImage& b) {
    // Both images must have the same size and not be empty: the loops and the divisor use the
    // first one's size. A single channel off by 6 in a 2 x 1 image gives 6 / 6 = 1.0.
    const QImage x = OverWhite(a), y = OverWhite(b);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// How many pixels differ between two images of the same size.
inline int DifferentPixels(const QImage& a, const QImage& b) {
    const QImage x = OverWhite(a), y = OverWhite(b);
    int n = 0;
    // Only the area common to both is compared, so a difference in size adds nothing to the count.
    for (int r = 0; r < x.height() && r < y.height(); ++r)
        for (int c = 0; c < x.width() && c < y.width(); ++c)
            if (x.pixel(c, r) != y.pixel(c, r)) ++n;
    return n;
}

// libtiff's own RGBA rendering of a page (colour premultiplied by alpha), upright.
inline QImage LibtiffRgba(const QString& path, int page) {
    // These handlers are global to the process, so libtiff stays silent after the return too.
    // Failure shows only as a null image.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    QImage out;
    // Pages count from 0.
    if (TIFFSetDirectory(tif, tdir_t(page))) {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // Widening before the multiplication keeps the product from wrapping at 32 bits.
        std::vector<uint32_t> raster(size_t(w) * h);
        // The top-left orientation puts the top row first, where libtiff's plain RGBA call starts
        // at the bottom. The final 0 tells it to carry on after decoding errors, so a damaged page
        // may still give a picture.
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            out = QImage(int(w), int(h), QImage::Format_RGBA8888_Premultiplied);
            for (uint32_t y = 0; y < h; ++y)
                memcpy(out.scanLine(int(y)), raster.data() + size_t(y) * w, size_t(w) * 4);
        }
    }
    TIFFClose(tif);
    return out;
}

} // namespace CodecFixtures
