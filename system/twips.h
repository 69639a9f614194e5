#pragma once
// Places and sizes of windows and controls are given in twips (1440 to the inch).
// This is the one place where they are converted to pixels, with the screen's
// logical dots per inch (15 twips per pixel at 96 dpi).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace Twips {
double LogicalDpi();             // the primary screen's logical dots per inch (96 when none)
double TwipsPerPixel();          // 1440 / LogicalDpi()
int ToPixels(double twips);      // rounded to the nearest pixel
double FromPixels(double pixels);
QRect Rect(double left, double top, double width, double height); // twips -> pixel rect
QSize Size(double width, double height);
QPoint Point(double left, double top);
double ScreenWidth();            // the screen's width in twips
double ScreenHeight();           // the screen's height in twips
void SetDpiForTests(double dpi); // 0 restores the screen's value
} // namespace Twips

// Names a control and puts it at its place and size in twips.
template <typename W>
W* Place(W* w, const char* name, double left, double top, double width, double height) {
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(Twips::Rect(left, top, width, height));
    return w;
}

// Names a control whose size is its own (a label, a check box) and puts it at its place.
template <typename W>
W* PlaceAt(W* w, const char* name, double left, double top) {
    w->setObjectName(QString::fromLatin1(name));
    w->adjustSize();
    w->move(Twips::Point(left, top));
    return w;
}
