/*
 * Converts between twips and pixels, with every conversion going through LogicalDpi, so a forced
 * value there changes all results at once.
 */
#include "system/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
// Zero or less means not forced; the screen is then asked on each call.
double g_forcedDpi = 0;
QScreen* screen() { return QGuiApplication::primaryScreen(); }
} // namespace

namespace Twips {
double LogicalDpi() {
    if (g_forcedDpi > 0) return g_forcedDpi;
    QScreen* s = screen();
    double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}
double TwipsPerPixel() { return 1440.0 / LogicalDpi(); }
// At 96 dpi 22 twips are 1.47 pixels and give 1; halves round away from zero.
int ToPixels(double twips) { return int(std::lround(twips / TwipsPerPixel())); }
double FromPixels(double pixels) { return pixels * TwipsPerPixel(); }
QRect Rect(double left, double top, double width, double height) {
    // Each number is rounded by itself, so a size does not depend on its position.
    return QRect(ToPixels(left), ToPixels(top), ToPixels(width), ToPixels(height));
}
QSize Size(double width, double height) { return QSize(ToPixels(width), ToPixels(height)); }
QPoint Point(double left, double top) { return QPoint(ToPixels(left), ToPixels(top)); }
double ScreenWidth() {
    QScreen* s = screen();
    return FromPixels(s ? s->geometry().width() : 1024);
}
double ScreenHeight() {
    QScreen* s = screen();
    return FromPixels(s ? s->geometry().height() : 768);
}
void SetDpiForTests(double dpi) { g_forcedDpi = dpi; }
} // namespace Twips
