// Text-heavy scanned pages for the image benchmarks: A4 at 300 dpi, bilevel, some
// 400 words of rendered text each (a letter's worth), written as Group 4 TIFF with
// libtiff alone. Needs a QGuiApplication (fonts).
#pragma once

#include "bench/baretiff.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace bench {

constexpr int A4Width = 2480, A4Height = 3508;

// Page `seed` of a text document: a heading and paragraphs of 10-point text, in the
// packed rows libtiff takes (min-is-white, 1 = black).
inline QImage TextPage(int seed) {
    static const QStringList words = QStringLiteral(
        "the archive holds every letter filed since the office opened and each record names "
        "its scan by number so that a clerk finds any page within seconds invoice order "
        "delivery payment reminder contract account customer supplier meeting minutes report "
        "quarter balance statement insurance claim policy department signature received dated "
        "reference enclosed copy regards sincerely attached schedule amount total due")
                                         .split(QLatin1Char(' '));
    QImage grey(A4Width, A4Height, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter p(&grey);
        p.setPen(Qt::black);
        QFont heading(QStringLiteral("Liberation Serif"));
        heading.setPixelSize(70);
        heading.setBold(true);
        p.setFont(heading);
        p.drawText(200, 300, QStringLiteral("Letter %1").arg(seed + 1));
        QFont body(QStringLiteral("Liberation Serif"));
        body.setPixelSize(42); // 10 pt at 300 dpi
        p.setFont(body);
        quint32 r = 2654435761u * quint32(seed + 1);
        int y = 450;
        for (int line = 0; line < 40 && y < A4Height - 250; ++line, y += 62) {
            QString text;
            for (int w = 0; w < 11; ++w) {
                r = r * 1664525u + 1013904223u;
                text += words[int((r >> 8) % quint32(words.size()))] + QLatin1Char(' ');
            }
            if (line % 9 == 8) {
                y += 40; // a paragraph break
                continue;
            }
            p.drawText(200, y, text);
        }
    }
    QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    // Index 1 black, as the rows of a min-is-white page.
    if (qGray(mono.color(1)) > qGray(mono.color(0))) {
        mono.invertPixels();
        mono.setColorTable({0xFFFFFFFF, 0xFF000000});
    }
    return mono;
}

// Writes `pages` text pages (cycling through `distinct` different ones) as a G4 TIFF,
// through one libtiff handle.
inline void WriteTextTiff(const QString& path, int pages, int distinct = 10) {
    std::vector<QImage> made;
    for (int i = 0; i < std::min(pages, distinct); ++i)
        made.push_back(TextPage(i));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return;
    const int row = (A4Width + 7) / 8;
    std::vector<uint8_t> bits(size_t(row) * A4Height);
    for (int i = 0; i < pages; ++i) {
        const QImage& m = made[size_t(i) % made.size()];
        for (int y = 0; y < A4Height; ++y)
            memcpy(bits.data() + size_t(y) * row, m.constScanLine(y), size_t(row));
        G4Directory(tif, bits.data(), A4Width, A4Height, 300.0f);
    }
    TIFFClose(tif);
}

} // namespace bench
