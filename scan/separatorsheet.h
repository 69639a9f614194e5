#pragma once
// Separator sheets: a sheet laid between two documents in the feeder, carrying a QR code
// of a fixed text. Only that exact text makes a separator, so that the QR codes
// documents carry of their own (invoices, parcel labels) are pages like any other.
#include <QImage>
#include <QString>

namespace SeparatorSheet {
// The text of the separator's QR code unless another is asked for: upper-case letters
// and a space, which a QR code holds in its smallest size (21 x 21 modules), so that its
// modules come out large and read at any usual resolution.
inline constexpr const char* DefaultText = "FILOMAT SEPARATOR";
} // namespace SeparatorSheet

// True when the page (bilevel, grey or colour) carries a QR code whose text is exactly
// text, in any of the four orientations; other codes on the page do not count.
bool IsSeparatorPage(const QImage& page, const QString& text);

// A separator sheet to print: an A4 page at dpi, bilevel, with the QR code of text about
// 6 cm wide in its middle (a module of about 3 mm, read at 75 dpi and more) and a line
// saying what the sheet is above and below it. Drawing the words needs a
// QGuiApplication. Throws Error when text cannot be held by a QR code.
QImage MakeSeparatorSheet(const QString& text, int dpi);
