// BMP, JPEG, PNG and GIF (first frame) through Qt's image readers and writers.
#include "platform/codecs/backends.h"
#include "platform/codecs/codecutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>

namespace QtFormats {
namespace {

// Qt refuses images above its allocation limit, given in megabytes. A 32-bit image of 10000 by
// 10000 pixels needs about 381 MB; this allows up to 1024. The setting is global, so once is
// enough.
void RaiseAllocationLimit() {
    static bool done = [] {
        QImageReader::setAllocationLimit(1024);
        return true;
    }();
    (void)done;
}

// Undoes the rounding of metric units: 3780 dots per metre is 96.012 dpi and becomes 96, while
// 3800 gives 96.52 and is kept to two decimals. Zero, negative and non-finite values become 0,
// meaning unknown.
double RoundDpi(double dpi) {
    if (dpi <= 0 || !std::isfinite(dpi)) return 0;
    const double whole = std::round(dpi);
    return std::fabs(dpi - whole) < 0.05 ? whole : std::round(dpi * 100) / 100;
}

// The resolution the file itself states (0 when it states none); Qt fills in a
// default for files without one, which must not pass for a real resolution.
void FileResolution(const QByteArray& head, const QString& format, double& x, double& y) {
    x = y = 0;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const qsizetype n = head.size();
    // These readers check no bounds; each use must first make sure that n covers the bytes.
    auto le32 = [&](qsizetype at) {
        return quint32(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | quint32(p[at + 3]) << 24);
    };
    auto be16 = [&](qsizetype at) { return quint32(p[at] << 8 | p[at + 1]); };
    auto be32 = [&](qsizetype at) { return be16(at) << 16 | be16(at + 2); };
    // The vertical field ends at byte 46, hence the size test. A header shorter than 40 bytes has
    // no resolution fields. The values are read as signed, so a negative one ends as 0.
    if (format == QLatin1String("BMP") && n >= 46 && le32(14) >= 40) {
        x = RoundDpi(qint32(le32(38)) * 0.0254);
        y = RoundDpi(qint32(le32(42)) * 0.0254);
    } else if (format == QLatin1String("JPEG")) {
        // Walks the segments after the two-byte start marker. A length counts its own two bytes
        // but not the marker, so a segment at 2 with length 16 is followed by one at 20.
        for (qsizetype at = 2; at + 4 <= n && p[at] == 0xFF;) {
            const uchar marker = p[at + 1];
            const qsizetype len = be16(at + 2);
            if (marker == 0xE0 && at + 16 <= n && head.mid(at + 4, 5) == QByteArray("JFIF\0", 5)) {
                const int unit = p[at + 11];
                // Unit 1 is dots per inch and 2 dots per centimetre (118 gives 299.72 dpi); with
                // any other unit the numbers are only an aspect ratio, and the factor 0 discards
                // them.
                const double f = unit == 1 ? 1.0 : unit == 2 ? 2.54 : 0.0;
                x = RoundDpi(be16(at + 12) * f);
                y = RoundDpi(be16(at + 14) * f);
                return;
            }
            // Scan data follows 0xDA, so no more headers can be walked; a length below 2 cannot
            // even cover itself.
            if (marker == 0xDA || len < 2) break;
            at += 2 + len;
        }
    } else if (format == QLatin1String("PNG")) {
        // Chunks follow the 8-byte signature, each with 12 bytes around its data (length, type,
        // checksum): the 13-byte header chunk at 8 leads to 33.
        for (qsizetype at = 8; at + 12 <= n;) {
            const qsizetype len = be32(at);
            const QByteArray type = head.mid(at + 4, 4);
            if (type == "pHYs" && len == 9 && at + 17 <= n) {
                // Only unit 1, the metre, gives a real resolution.
                if (p[at + 16] == 1) {
                    x = RoundDpi(be32(at + 8) * 0.0254);
                    y = RoundDpi(be32(at + 12) * 0.0254);
                }
                return;
            }
            // pHYs has to stand before the image data, so the search ends there; the length tests
            // stop a jump far outside the head.
            if (type == "IDAT" || len < 0 || len > n) break;
            at += 12 + len;
        }
    }
    if (x <= 0 || y <= 0) x = y = 0;
}

class QtSource : public ImageSource {
public:
    QtSource(const QString& path, const QString& format) : path_(path), format_(format) {}
    QString Format() const override { return format_; }
    int PageCount() const override { return 1; }
    ImagePage ReadPage(int page) override {
        if (page != 0) CodecError::BadPage(path_, page, 1);
        RaiseAllocationLimit();
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) CodecError::Missing(path_);
        // peek leaves the file position at the start for the reader. A resolution stored beyond
        // these 64 KB counts as not stated.
        const QByteArray head = file.peek(65536);
        QImageReader reader(&file, format_.toLatin1().toLower());
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Checked before the read, so an oversized image is refused before its pixels are decoded.
        // The size is invalid when the format handler cannot tell it in advance.
        if (size.isValid()) CodecError::CheckSize(path_, size.width(), size.height());
        QImage img = reader.read();
        if (img.isNull()) {
            if (reader.error() == QImageReader::UnsupportedFormatError)
                CodecError::Unsupported(path_, reader.errorString());
            CodecError::Corrupted(path_, reader.errorString());
        }
        if (format_ == QLatin1String("GIF") && !img.hasAlphaChannel()) {
            // Qt hands GIF frames over as 32-bit; a frame holds at most 256 colours
            QImage indexed =
                img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
            if (indexed.colorCount() <= 256) img = indexed;
            // A two-colour GIF becomes 1-bit only if its colours pass the black and white test;
            // otherwise it stays indexed.
            if (img.format() == QImage::Format_Indexed8 && img.colorCount() <= 2) {
                QImage mono = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
                if (CodecUtil::IsBlackAndWhite(mono)) img = mono;
            }
        }
        ImagePage out;
        if (img.depth() == 1) {
            CodecUtil::NormaliseBilevel(img);
            out.bitsPerPixel = 1;
            out.colorCount = 2;
        } else if (img.format() == QImage::Format_Indexed8) {
            out.bitsPerPixel = 8;
            out.colorCount = int(img.colorCount());
        } else if (img.format() == QImage::Format_Grayscale8) {
            out.bitsPerPixel = 8;
            out.colorCount = 256;
        } else {
            // Whatever else Qt delivers is brought to one of two 32-bit layouts, so callers need
            // not handle its other formats.
            if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
                img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
            out.bitsPerPixel = img.hasAlphaChannel() ? 32 : 24;
            out.colorCount = 16777216;
        }
        // The decoded image can be deeper than the file: a 4-bit BMP arrives as Indexed8. The
        // header's depth is reported instead, here 4 bits and 16 colours.
        if (format_ == QLatin1String("BMP") && head.size() >= 30) {
            const int bits = uchar(head[28]) | uchar(head[29]) << 8;
            if (bits == 4 || bits == 8 || bits == 1) {
                out.bitsPerPixel = bits;
                out.colorCount = 1 << bits;
            }
        }
        FileResolution(head, format_, out.dpiX, out.dpiY);
        out.image = img;
        return out;
    }

private:
    QString path_, format_;
};

} // namespace

// Nothing is opened yet; a missing file is reported by ReadPage.
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format) {
    return std::make_unique<QtSource>(path, format);
}

QByteArray Encode(const ImagePage& page, const QString& format, const QString& path) {
    // A shared copy: the conversions and settings below detach it and leave the page's image as it
    // was.
    QImage img = page.image;
    if (img.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    if (img.format() == QImage::Format_Grayscale16)
        img = img.convertToFormat(QImage::Format_Grayscale8);
    if (format == QLatin1String("BMP")) {
        if (img.depth() == 1)
            CodecUtil::NormaliseBilevel(img);
        else if (img.format() == QImage::Format_Grayscale8) {
            // Index and grey level are equal in this table, so the BMP keeps 8 bits per pixel
            // instead of growing to 24.
            QList<QRgb> grey;
            for (int i = 0; i < 256; ++i)
                grey.append(qRgb(i, i, i));
            img = img.convertToFormat(QImage::Format_Indexed8, grey);
        } else if (img.format() != QImage::Format_Indexed8)
            img = img.convertToFormat(QImage::Format_RGB32);
    } else if (format == QLatin1String("JPEG")) {
        // JPEG has neither palettes nor 1-bit pixels. Images known to be grey are written with a
        // single channel, the others as RGB.
        const bool grey =
            img.format() == QImage::Format_Grayscale8 || img.depth() == 1 ||
            (img.format() == QImage::Format_Indexed8 && CodecUtil::IsGreyTable(img.colorTable()));
        img = img.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    }
    // Set after the conversions, on the image that is written, and taken from the page rather than
    // from the image's own values.
    img.setDotsPerMeterX(CodecUtil::DpmFromDpi(page.dpiX));
    img.setDotsPerMeterY(CodecUtil::DpmFromDpi(page.dpiY));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1().toLower());
    if (format == QLatin1String("JPEG")) writer.setQuality(90);
    if (!writer.write(img)) CodecError::WriteFailure(path, writer.errorString());
    return bytes;
}

} // namespace QtFormats
