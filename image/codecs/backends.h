#pragma once
// The format backends behind Codecs::Open and Codecs::WritePage.
#include "image/imagecodec.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace QtFormats {
// format: "BMP", "JPEG", "PNG" or "GIF".
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format);
// format: "BMP" or "PNG"; returns the encoded file (JPEG: JpegFormat::Write).
QByteArray Encode(const ImagePage& page, const QString& format, const QString& path);
} // namespace QtFormats

namespace JpegFormat {
// Writes the page as a JPEG file beside path, renamed over it, in bounded memory.
void Write(const QString& path, const ImagePage& page);
} // namespace JpegFormat

namespace OwnFormats {
// "PCX", "DCX", "TGA" or "IMG".
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format);
void Write(const QString& path, const ImagePage& page, bool append, const QString& format);
} // namespace OwnFormats

namespace PostScript {
// Ghostscript's limits: how long it may draw, and how much memory it may take.
constexpr int TimeLimitMs = 4000;
constexpr qint64 MemoryLimit = qint64(512) << 20;
// Renders an EPS file at dpi dots per inch on white. Throws Error: 7 when the
// bounding box is beyond the size limit, 321 when Ghostscript fails or reaches a limit.
ImagePage Render(const QString& path, double dpi);
} // namespace PostScript

namespace MagickFormats {
// "EPS" (through PostScript::Render) or "WMF" (GraphicsMagick, under its resource
// limits): one drawn page.
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format);
// "GIF" or "EPS".
QByteArray Encode(const ImagePage& page, const QString& format, const QString& path);
} // namespace MagickFormats
