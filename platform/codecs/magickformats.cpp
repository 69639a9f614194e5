// EPS and WMF reading, GIF and EPS writing through GraphicsMagick. Ghostscript,
// which renders EPS for it, runs with -dSAFER (GraphicsMagick's delegate default).
#include "platform/codecs/backends.h"
#include "platform/codecs/codecutil.h"

#include <Magick++.h>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryFile>
#include <cstring>
#include <vector>

namespace MagickFormats {
namespace {

// Drawn pages have no pixels of their own, so this density sets their size: a page 8.5 inches wide
// becomes 1275 pixels.
constexpr double DrawnDpi = 150;

// The static's initialiser runs once, at the first call, even when several threads arrive
// together.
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

ImagePage ReadDrawn(const QString& path, const QString& format) {
    Initialise();
    Magick::Image im;
    // A DOS EPS file wraps the PostScript between a binary header and
    // previews; Ghostscript gets the PostScript alone.
    QTemporaryFile postscript(QDir::tempPath() + QStringLiteral("/filomat-XXXXXX.eps"));
    QString source = path;
    if (format == QLatin1String("EPS")) {
        const QByteArray bytes = CodecUtil::ReadFile(path);
        if (bytes.startsWith("\xC5\xD0\xD3\xC6")) {
            ByteView v(bytes, path);
            // The header holds the start and length of the PostScript part as little-endian
            // numbers. The range goes through need() first because mid() would silently shorten
            // one that runs past the end.
            const qint64 at = v.le32(4), length = v.le32(8);
            v.need(at, length);
            // The flush matters: the file is read again by name, so bytes still in the buffer
            // would be missing. The temporary is declared outside this block so that it still
            // exists during the read.
            if (!postscript.open() || postscript.write(bytes.mid(at, length)) != length ||
                !postscript.flush())
                CodecError::Unsupported(path, postscript.errorString());
            source = postscript.fileName();
        }
    }
    try {
        // Density has to be set before the read, because the drawing is turned into pixels while
        // it is read.
        im.density(Magick::Geometry(unsigned(DrawnDpi), unsigned(DrawnDpi)));
        // The prefix names the coder outright, so the file's own extension does not choose it.
        im.read(format.toStdString() + ":" + QFile::encodeName(source).toStdString());
    } catch (const Magick::Warning&) {
        // a warning still leaves a picture
    } catch (const std::exception& e) {
        CodecError::Unsupported(path, Text(e));
    }
    const qint64 w = im.columns(), h = im.rows();
    // This also catches a read that ended in a warning and left no picture.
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
    // An image without a matte channel gets full alpha, or the painting below would let the white
    // ground show through it.
    for (int y = 0; y < h; ++y) {
        std::memcpy(rgba.scanLine(y), pixels.data() + size_t(y) * w * 4, size_t(w * 4));
        // GraphicsMagick's "A" is opacity for some coders; make it alpha
        if (im.matte() == false)
            for (int x = 0; x < w; ++x)
                rgba.scanLine(y)[4 * x + 3] = 0xFF;
    }
    // Transparent parts come out as white paper, and the result carries no alpha.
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

// The format is captured by value because the function object can outlive this call's argument.
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format) {
    return std::make_unique<CodecUtil::OnePageSource>(
        path, format, [format](const QString& file) { return ReadDrawn(file, format); });
}

QByteArray Encode(const ImagePage& page, const QString& format, const QString& path) {
    Initialise();
    QImage img = page.image.convertToFormat(QImage::Format_RGB888);
    if (img.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    const int w = img.width(), h = img.height();
    // QImage pads its rows to four bytes (5 RGB pixels take 15 bytes but occupy 16), while Magick
    // expects the rows end to end.
    std::vector<uint8_t> packed(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(packed.data() + size_t(y) * w * 3, img.constScanLine(y), size_t(w) * 3);
    try {
        Magick::Image im(unsigned(w), unsigned(h), "RGB", Magick::CharPixel, packed.data());
        if (page.dpiX > 0 && page.dpiY > 0) {
            im.resolutionUnits(Magick::PixelsPerInchResolution);
            // Adding 0.5 rounds to the nearest whole number: 299.7 becomes 300.
            im.density(Magick::Geometry(unsigned(page.dpiX + 0.5), unsigned(page.dpiY + 0.5)));
        }
        // The test looks at the page's own image, since img has been 24-bit since the conversion
        // above.
        if (page.image.depth() == 1)
            im.type(Magick::BilevelType);
        else if (format == QLatin1String("GIF")) {
            // A GIF palette holds at most 256 colours; with dithering off, flat areas stay flat.
            im.quantizeDither(false);
            im.quantizeColors(256);
            im.quantize();
        }
        im.magick(format.toStdString());
        Magick::Blob blob;
        im.write(&blob);
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    } catch (const Magick::Warning&) {
        // A warning counts as failure here, unlike in reading: no bytes are returned from a
        // doubtful write.
        CodecError::WriteFailure(path, QStringLiteral("GraphicsMagick warning"));
    } catch (const std::exception& e) {
        CodecError::WriteFailure(path, Text(e));
    }
}

} // namespace MagickFormats
