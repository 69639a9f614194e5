#pragma once
// Scanned pages looked at in grey, fast for the bilevel pages of a feeder batch, so that
// looking at a page (is it blank, is it a separator) costs a few milliseconds beside the
// scanner's own time for it instead of the tens Qt's general conversions take on a
// 300-dpi page of line art.
#include <QImage>
#include <QRect>

// The share of the pixels of area (inside the page) darker than the grey darkBelow
// (0 black, 255 white), counted until more than `stopAbove` are found; returns the count
// (stopAbove + 1 at most).
qint64 CountDarkPixels(const QImage& page, const QRect& area, int darkBelow, qint64 stopAbove);

// The page in grey (Format_Grayscale8) by luminance, its longer side brought down to at
// most maxSide pixels by whole steps, each pixel the average of the block it stands for.
QImage GreyAtMost(const QImage& page, int maxSide);
