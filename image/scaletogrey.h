#pragma once
// Scaling of bilevel pages (QImage::Format_Mono or Format_MonoLSB) for display and
// printing. Only the requested part of the scaled page is computed, so showing the
// visible part of a 300-dpi page costs a fraction of scaling the whole page.
//
// Coordinates: a page of W x H pixels scaled by sx, sy is a "scaled page" of
// W*sx x H*sy pixels; `area` names a rectangle of that scaled page. Scaled pixel
// (X, Y) covers the source pixels [X/sx, (X+1)/sx) x [Y/sy, (Y+1)/sy), and at least
// the one source pixel under its top-left corner.
#include <QImage>
#include <QRect>
#include <QSize>

// Area averaging: each scaled pixel is the mean grey of the source pixels it covers,
// so thin strokes stay visible as grey at 50 % and less. Returns an image of area.size()
// in `format` (Format_Grayscale8, or Format_RGB32 to draw on screen without a further
// conversion); parts of `area` outside the scaled page are white. `reuse`, when of that
// size and format, is filled instead of a new image (saves allocating tile after tile).
QImage ScaleMonoToGrey(const QImage& mono, double sx, double sy, const QRect& area,
                       QImage::Format format = QImage::Format_Grayscale8, QImage reuse = QImage());

// Nearest pixel: each scaled pixel takes the source pixel under its centre.
// Returns an image of area.size() in `format` as above.
QImage ScaleMonoNearestGrey(const QImage& mono, double sx, double sy, const QRect& area,
                            QImage::Format format = QImage::Format_Grayscale8,
                            QImage reuse = QImage());

// A bilevel copy of the rectangle `source` of `mono` resized to `size` by nearest
// pixel, with the colour table of `mono` (Format_Mono). Used to draw a page at the
// full resolution of a printer without smoothing.
QImage ScaleMonoNearest(const QImage& mono, const QRect& source, const QSize& size);
