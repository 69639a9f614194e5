// WMF reading, GIF and EPS writing through GraphicsMagick; EPS reading goes to
// PostScript::Render.
#include "image/codecs/backends.h"
#include "image/codecs/codecutil.h"

#include <Magick++.h>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace MagickFormats {
namespace {

using namespace MagickLib; // the resource limits of GraphicsMagick's C interface

constexpr double DrawnDpi = 150;
// The largest drawing rendered: 4000 x 4000 pixels, 26 inches square at 150 dpi.
constexpr magick_int64_t MaxDrawnPixels = 16'000'000;

void Initialise() {
    static bool done = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)done;
}

QString Text(const std::exception& e) {
    return QString::fromLocal8Bit(e.what()).trimmed();
}

// Limits on what GraphicsMagick may take while it draws a file, restored after.
class DrawLimits {
public:
    DrawLimits() {
        for (const auto& [type, limit] : Limits) {
            saved_.append(GetMagickResourceLimit(type));
            SetMagickResourceLimit(type, limit);
        }
    }
    ~DrawLimits() {
        for (qsizetype i = 0; i < saved_.size(); ++i)
            SetMagickResourceLimit(Limits[i].first, magick_int64_t(saved_[i]));
    }

private:
    static constexpr std::pair<ResourceType, magick_int64_t> Limits[] = {
        {PixelsResource, MaxDrawnPixels}, {WidthResource, 20000},
        {HeightResource, 20000},          {MemoryResource, magick_int64_t(256) << 20},
        {MapResource, magick_int64_t(256) << 20}, {DiskResource, magick_int64_t(256) << 20}};
    QList<magick_uint64_t> saved_;
};

// A placeable WMF gives its size in its header: refused before drawing when too large.
void CheckPlaceableSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Missing(path);
    const QByteArray head = f.read(22);
    if (head.size() < 22 || !head.startsWith("\xD7\xCD\xC6\x9A")) return;
    ByteView v(head, path);
    const int left = qint16(v.le16(6)), top = qint16(v.le16(8)), right = qint16(v.le16(10)),
              bottom = qint16(v.le16(12)), inch = v.le16(14);
    if (inch == 0) CodecError::Corrupted(path, QStringLiteral("no units per inch"));
    const qint64 w = qint64(std::abs(right - left)) * qint64(DrawnDpi) / inch + 1,
                 h = qint64(std::abs(bottom - top)) * qint64(DrawnDpi) / inch + 1;
    CodecError::CheckSize(path, w, h);
    if (w * h > MaxDrawnPixels) CodecError::TooLarge(path, w, h);
}

ImagePage ReadDrawn(const QString& path, const QString& format) {
    if (format == QLatin1String("EPS")) return PostScript::Render(path, DrawnDpi);
    Initialise();
    CheckPlaceableSize(path);
    const DrawLimits limits;
    Magick::Image im;
    try {
        im.density(Magick::Geometry(unsigned(DrawnDpi), unsigned(DrawnDpi)));
        im.read(format.toStdString() + ":" + QFile::encodeName(path).toStdString());
    } catch (const Magick::Warning&) {
        // a warning still leaves a picture
    } catch (const std::exception& e) {
        CodecError::Unsupported(path, Text(e));
    }
    const qint64 w = im.columns(), h = im.rows();
    if (w == 0 || h == 0) CodecError::Corrupted(path, QStringLiteral("nothing drawn"));
    CodecError::CheckSize(path, w, h);
    QImage rgba(int(w), int(h), QImage::Format_RGBA8888);
    if (rgba.isNull()) CodecError::TooLarge(path, w, h);
    std::vector<uint8_t> pixels(size_t(w * h * 4));
    try {
        im.write(0, 0, unsigned(w), unsigned(h), "RGBA", Magick::CharPixel, pixels.data());
    } catch (const Magick::Warning&) {
    } catch (const std::exception& e) {
        CodecError::Corrupted(path, Text(e));
    }
    for (int y = 0; y < h; ++y) {
        std::memcpy(rgba.scanLine(y), pixels.data() + size_t(y) * w * 4, size_t(w * 4));
        // GraphicsMagick's "A" is opacity for some coders; make it alpha
        if (im.matte() == false)
            for (int x = 0; x < w; ++x)
                rgba.scanLine(y)[4 * x + 3] = 0xFF;
    }
    QImage flat(int(w), int(h), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, rgba);
    painter.end();
    ImagePage out;
    out.image = flat;
    out.drawn = true;
    out.dpiX = out.dpiY = DrawnDpi;
    out.bitsPerPixel = 24;
    out.colorCount = 16777216;
    return out;
}

} // namespace

std::unique_ptr<ImageSource> Open(const QString& path, const QString& format) {
    return std::make_unique<CodecUtil::OnePageSource>(
        path, format, [format](const QString& file) { return ReadDrawn(file, format); });
}

QByteArray Encode(const ImagePage& page, const QString& format, const QString& path) {
    Initialise();
    QImage img = page.image.convertToFormat(QImage::Format_RGB888);
    if (img.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    const int w = img.width(), h = img.height();
    std::vector<uint8_t> packed(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(packed.data() + size_t(y) * w * 3, img.constScanLine(y), size_t(w) * 3);
    try {
        Magick::Image im(unsigned(w), unsigned(h), "RGB", Magick::CharPixel, packed.data());
        if (page.dpiX > 0 && page.dpiY > 0) {
            im.resolutionUnits(Magick::PixelsPerInchResolution);
            im.density(Magick::Geometry(unsigned(page.dpiX + 0.5), unsigned(page.dpiY + 0.5)));
        }
        if (page.image.depth() == 1)
            im.type(Magick::BilevelType);
        else if (format == QLatin1String("GIF")) {
            im.quantizeDither(false);
            im.quantizeColors(256);
            im.quantize();
        }
        im.magick(format.toStdString());
        Magick::Blob blob;
        im.write(&blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    } catch (const Magick::Warning&) {
        CodecError::WriteFailure(path, QStringLiteral("GraphicsMagick warning"));
    } catch (const std::exception& e) {
        CodecError::WriteFailure(path, Text(e));
    }
}

} // namespace MagickFormats
