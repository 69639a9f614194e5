#pragma once
// Turns a page stored in one of the eight TIFF/EXIF orientations into its
// upright form, keeping the image's format (1-bit pages stay 1-bit).
#include <QImage>

namespace Orient {
// orientation 1..8 as in the TIFF Orientation tag; other values leave the image as it is.
QImage Apply(const QImage& stored, int orientation);
// Swaps rows and columns: pixel (x, y) of the result is pixel (y, x) of image.
QImage Transpose(const QImage& image);
} // namespace Orient
