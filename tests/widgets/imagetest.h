/*
 * Builds small test pictures with known pixels, hands them to an ImageMan through the clipboard,
 * and reads back what a test compares: scroll bar sizes, error numbers and pixels. A typical test
 * makes a picture, perhaps gives it a resolution, pastes it into a shown component and checks the
 * result. The clipboard is shared by the whole application, so each paste replaces what was there.
 */
#pragma once
// Helpers shared by the tests of the image component.
#include "system/error.h"
#include "widgets/imageman.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

namespace ImageTest {
// A white bilevel page (0 white, 1 black) with its left `black` columns black.
inline QImage Mono(int w, int h, int black = 0) {
    // In this format a pixel is an index into the colour table, so the table must be set before
    // index 0 can mean white and 1 black.
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < black && x < w; ++x)
            img.setPixel(x, y, 1);
    return img;
}

inline QImage Colour(int w, int h, int red = 0) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < red && x < w; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    return img;
}

inline QImage WithDpi(QImage img, double x, double y) {
    img.setDotsPerMeterX(int(std::lround(x / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(y / 0.0254)));
    return img;
}

inline void Paste(ImageMan& m, const QImage& img) {
    QGuiApplication::clipboard()->setImage(img);
    m.PasteClipboard();
}

// A shown component of the given size.
inline std::unique_ptr<ImageMan> Shown(QSize size) {
    auto m = std::make_unique<ImageMan>();
    m->resize(size);
    m->show();
    if (!QTest::qWaitForWindowExposed(m.get())) qWarning("window not exposed");
    return m;
}

// The size hint does not depend on whether the bar is shown at the moment. The bar is found by its
// object name, which must stay VScroll.
inline int BarWidth(const ImageMan& m) {
    return m.findChild<QScrollBar*>("VScroll")->sizeHint().width();
}
inline int BarHeight(const ImageMan& m) {
    return m.findChild<QScrollBar*>("HScroll")->sizeHint().height();
}

inline int ErrorNumberOf(const std::function<void()>& step) {
    return CatchError(step).number();
}

// Compares colours, not stored bytes, so a bilevel and an RGB picture with the same colours are
// equal. Resolution is not compared.
inline bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}
} // namespace ImageTest
