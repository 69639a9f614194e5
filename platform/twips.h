#pragma once
// Places and sizes of windows and controls are given in twips (1440 to the inch).
// This is the one place where they are converted to pixels, with the screen's
// logical dots per inch (15 twips per pixel at 96 dpi).
#include <QPoint>
#include <QRect>
#include <QSize>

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
