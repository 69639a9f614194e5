#pragma once
// Text pages made for the full-text tests and benchmark: known words rendered at 300 dpi
// in a serif face, tilted and turned as asked, thresholded to a bilevel page. Each word's
// place on the finished page is kept, so that word boxes can be checked. Needs a
// QGuiApplication (fonts).
#include "image/imagecodec.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTransform>

namespace TextPages {

inline const QStringList& Vocabulary() {
    static const QStringList words = QStringLiteral(
        "archive letter invoice order delivery payment reminder contract account customer "
        "supplier meeting minutes report quarter balance statement insurance claim policy "
        "department signature received dated reference enclosed copy regards sincerely "
        "attached schedule amount total office number record clerk page within seconds "
        "building garden window kitchen summer winter morning evening yellow purple orange "
        "silver golden market station harbour bridge mountain river forest village castle "
        "doctor teacher farmer baker driver captain painter writer reader student")
                                         .split(QLatin1Char(' '));
    return words;
}

struct Placed {
    QString word;
    QRect box; // on the finished page
};

struct Page {
    ImagePage image;
    QList<Placed> words;
};

// A page of `lines` lines of `perLine` words (drawn from the vocabulary by `seed`),
// tilted clockwise by `tilt` degrees and then turned clockwise by `turn` (0, 90, 180, 270).
inline Page Make(int seed, double tilt = 0, int turn = 0, int lines = 12, int perLine = 7) {
    const int w = 1800, h = 1400;
    QImage upright(w, h, QImage::Format_Grayscale8);
    upright.fill(255);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(50); // 12 pt at 300 dpi
    const QFontMetrics fm(font);
    QList<Placed> placed;
    {
        QPainter p(&upright);
        p.setFont(font);
        p.setPen(Qt::black);
        quint32 r = 2654435761u * quint32(seed + 7);
        int y = 180;
        for (int line = 0; line < lines; ++line, y += 85) {
            int x = 160;
            for (int i = 0; i < perLine; ++i) {
                r = r * 1664525u + 1013904223u;
                const QString word = Vocabulary()[int((r >> 8) % quint32(Vocabulary().size()))];
                p.drawText(x, y, word);
                placed.append({word, QRect(x, y - fm.ascent(), fm.horizontalAdvance(word),
                                           fm.ascent())});
                x += fm.horizontalAdvance(word + QLatin1Char(' '));
            }
        }
    }
    // Tilt about the centre, then turn: the finished page's size follows the turn.
    QTransform tilted;
    tilted.translate(w / 2.0, h / 2.0);
    tilted.rotate(tilt);
    tilted.translate(-w / 2.0, -h / 2.0);
    QTransform turned;
    int fw = w, fh = h;
    switch (turn) {
    case 90: turned = QTransform(0, 1, -1, 0, h, 0); fw = h; fh = w; break;
    case 180: turned = QTransform(-1, 0, 0, -1, w, h); break;
    case 270: turned = QTransform(0, -1, 1, 0, 0, w); fw = h; fh = w; break;
    default: break;
    }
    const QTransform all = tilted * turned;
    QImage grey(fw, fh, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter p(&grey);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(all);
        p.drawImage(0, 0, upright);
    }
    Page page;
    for (Placed& pl : placed)
        page.words.append({pl.word, all.mapRect(pl.box)});
    QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (qGray(mono.color(1)) > qGray(mono.color(0))) {
        mono.invertPixels();
        mono.setColorTable({0xFFFFFFFF, 0xFF000000});
    }
    page.image.image = mono;
    page.image.dpiX = page.image.dpiY = 300;
    page.image.colorCount = 2;
    page.image.bitsPerPixel = 1;
    return page;
}

} // namespace TextPages
