#pragma once
// The format backends behind Codecs::Open and Codecs::WritePage.
#include "platform/imagecodec.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace QtFormats {
// format: "BMP", "JPEG", "PNG" or "GIF".
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format);
// format: "BMP", "JPEG" or "PNG"; returns the encoded file.
QByteArray Encode(const ImagePage& page, const QString& format, const QString& path);
} // namespace QtFormats

namespace OwnFormats {
// "PCX", "DCX", "TGA" or "IMG".
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format);
void Write(const QString& path, const ImagePage& page, bool append, const QString& format);
} // namespace OwnFormats

namespace MagickFormats {
// "EPS" or "WMF": one drawn page rendered by GraphicsMagick.
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format);
// "GIF" or "EPS".
QByteArray Encode(const ImagePage& page, const QString& format, const QString& path);
} // namespace MagickFormats
