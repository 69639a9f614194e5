// BMP, JPEG, PNG and GIF (first frame) through Qt's image readers and writers.
#include "image/codecs/backends.h"
#include "image/codecs/codecutil.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <cstring>

namespace QtFormats {
namespace {

// The limit is in megabytes and holds for the whole process, not for one reader; the static makes
// the call happen once.
void RaiseAllocationLimit() {
    static bool done = [] {
        QImageReader::setAllocationLimit(1024);
        return true;
    }();
    (void)done;
}

// Whatever the coding, a page of up to 64 MB may come from any file; beyond
// that a file must hold at least one byte per 2048 bytes of page (no real
// BMP, GIF, PNG or JPEG compresses further).
constexpr qint64 MaxQtFloor = qint64(64) << 20;
// A 20000 x 20000 page at 4 bytes a pixel takes 1,600,000,000 bytes, so at this ratio its file
// needs at least 781,250 bytes.
constexpr qint64 MaxQtRatio = 2048;

// Undoes the rounding of metric units: 11811 dots per metre times 0.0254 is 299.9994 and becomes
// 300, while 3800 gives 96.52 and is kept to two decimals. Zero, negative and non-finite values
// become 0, meaning unknown.
double RoundDpi(double dpi) {
    if (dpi <= 0 || !std::isfinite(dpi)) return 0;
    const double whole = std::round(dpi);
    return std::fabs(dpi - whole) < 0.05 ? whole : std::round(dpi * 100) / 100;
}

// X and Y resolution from the first directory of an EXIF block (a small TIFF
// structure); false when it gives none.
bool ExifResolution(const uchar* t, qsizetype n, double& x, double& y) {
    // n can arrive negative when the segment is cut short, and this test stops that before any
    // byte is read. The two equal letters give the byte order.
    if (n < 8 || (t[0] != 'I' && t[0] != 'M') || t[0] != t[1]) return false;
    const bool big = t[0] == 'M';
    const ByteView v(t, n, QString());
    auto u16 = [&](qsizetype at) -> quint32 { return big ? v.be16(at) : v.le16(at); };
    auto u32 = [&](qsizetype at) -> quint32 { return big ? v.be32(at) : v.le32(at); };
    const qsizetype ifd = u32(4);
    if (ifd < 8 || ifd + 2 > n) return false;
    const int count = int(u16(ifd));
    double rx = 0, ry = 0, factor = 1;
    // Entries of 12 bytes are read only while they lie wholly inside the block, whatever count
    // claims.
    for (int i = 0; i < count && ifd + 2 + 12 * (i + 1) <= n; ++i) {
        const qsizetype e = ifd + 2 + 12 * i;
        const quint32 tag = u16(e), type = u16(e + 2);
        if ((tag == 0x011A || tag == 0x011B) && type == 5) {
            const qsizetype at = u32(e + 8);
            // The entry holds an offset to a numerator and a denominator; a pair outside the block
            // or with a zero denominator is passed over.
            if (at < 0 || at + 8 > n || u32(at + 4) == 0) continue;
            (tag == 0x011A ? rx : ry) = double(u32(at)) / u32(at + 4);
        } else if (tag == 0x0128 && type == 3) {
            const quint32 unit = u16(e + 8);
            // Unit 3 is the centimetre: 118110/1000 times 2.54 gives 299.9994, rounded to 300. An
            // unknown unit makes the factor 0, so the function reports no resolution. The factor
            // is applied after the loop because the unit's entry may follow the values.
            factor = unit == 3 ? 2.54 : unit == 2 ? 1.0 : 0.0;
        }
    }
    x = RoundDpi(rx * factor);
    y = RoundDpi(ry * factor);
    return x > 0 && y > 0;
}

// Resolution info (resource 0x03ED) among Photoshop's image resources.
bool PhotoshopResolution(const uchar* t, qsizetype n, double& x, double& y) {
    const ByteView v(t, n, QString());
    for (qsizetype at = 0; at + 12 <= n && memcmp(t + at, "8BIM", 4) == 0;) {
        const quint32 id = v.be16(at + 4);
        // The name is a length byte plus its characters, padded to an even total: an empty name
        // takes 2 bytes, one of four characters takes 6.
        qsizetype name = 1 + t[at + 6];
        name += name & 1;
        const qsizetype data = at + 6 + name + 4;
        if (data > n) return false;
        const qsizetype size = v.be32(data - 4);
        if (id == 0x03ED && size >= 16 && data + 16 <= n) {
            const double fx = v.be16(data + 4) == 2 ? 2.54 : 1.0,
                         fy = v.be16(data + 12) == 2 ? 2.54 : 1.0;
            // The value is fixed point with 16 fractional bits: 0x012C0000 / 65536 is 300.
            x = RoundDpi(v.be32(data) / 65536.0 * fx);
            y = RoundDpi(v.be32(data + 8) / 65536.0 * fy);
            return x > 0 && y > 0;
        }
        // Data of odd length is followed by a padding byte, so a size of 5 moves on by 6.
        at = data + size + (size & 1);
    }
    return false;
}

// The resolution the file itself states (0 when it states none); Qt fills in a
// default for files without one, which must not pass for a real resolution.
void FileResolution(const QByteArray& head, const QString& format, double& x, double& y) {
    x = y = 0;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const qsizetype n = head.size();
    const ByteView v(head, QString());
    // The info header starts at byte 14 with its own size; only one of 40 bytes or more has the
    // resolution fields at 38 and 42. They are signed, and RoundDpi turns a negative one into 0.
    if (format == QLatin1String("BMP") && n >= 46 && v.le32(14) >= 40) {
        x = RoundDpi(qint32(v.le32(38)) * 0.0254);
        y = RoundDpi(qint32(v.le32(42)) * 0.0254);
    } else if (format == QLatin1String("JPEG")) {
        // JFIF density first, then EXIF, then Photoshop's resolution resource.
        double ex = 0, ey = 0, px = 0, py = 0;
        // Starts after the two-byte start marker. A segment's length counts its own two bytes but
        // not the marker, so one of length 16 at offset 2 is followed by the next at 20.
        for (qsizetype at = 2; at + 4 <= n && p[at] == 0xFF;) {
            const uchar marker = p[at + 1];
            const qsizetype len = v.be16(at + 2), end = std::min(n, at + 2 + len);
            const QByteArray tag = head.mid(at + 4, 14);
            if (marker == 0xE0 && at + 16 <= n && tag.startsWith(QByteArray("JFIF\0", 5))) {
                const int unit = p[at + 11];
                // Unit 0 states only a pixel ratio, so the factor 0 rejects it and the search goes
                // on. A usable JFIF density returns at once, even after an EXIF block; EXIF and
                // Photoshop values wait until the loop ends.
                const double f = unit == 1 ? 1.0 : unit == 2 ? 2.54 : 0.0;
                x = RoundDpi(v.be16(at + 12) * f);
                y = RoundDpi(v.be16(at + 14) * f);
                if (x > 0 && y > 0) return;
            } else if (marker == 0xE1 && tag.startsWith(QByteArray("Exif\0\0", 6)) && !(ex > 0)) {
                ExifResolution(p + at + 10, end - (at + 10), ex, ey);
            } else if (marker == 0xED && tag.startsWith("Photoshop 3.0") && !(px > 0)) {
                PhotoshopResolution(p + at + 18, end - (at + 18), px, py);
            }
            // Marker 0xDA begins the coded image data, where segments can no longer be followed; a
            // length below 2 cannot even cover itself.
            if (marker == 0xDA || len < 2) break;
            at += 2 + len;
        }
        x = ex > 0 ? ex : px;
        y = ex > 0 ? ey : py;
    } else if (format == QLatin1String("PNG")) {
        for (qsizetype at = 8; at + 12 <= n;) {
            const qsizetype len = v.be32(at);
            const QByteArray type = head.mid(at + 4, 4);
            if (type == "pHYs" && len == 9 && at + 17 <= n) {
                // Unit 1 is the metre. With any other unit the chunk gives only a pixel ratio, and
                // the resolution stays 0.
                if (p[at + 16] == 1) {
                    x = RoundDpi(v.be32(at + 8) * 0.0254);
                    y = RoundDpi(v.be32(at + 12) * 0.0254);
                }
                return;
            }
            // pHYs must come before the image data, so the search can end at IDAT.
            if (type == "IDAT" || len < 0 || len > n) break;
            at += 12 + len;
        }
    }
    if (x <= 0 || y <= 0) x = y = 0;
}

ImagePage ReadQt(const QString& path, const QString& format) {
    RaiseAllocationLimit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) CodecError::Missing(path);
    // peek leaves the file position at the start, where the reader has to begin.
    const QByteArray head = file.peek(65536);
    QImageReader reader(&file, format.toLatin1().toLower());
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        CodecError::CheckSize(path, size.width(), size.height());
        // Qt allocates the whole page before it reads the data: a header that
        // promises far more than the file holds is refused first.
        const qint64 pageBytes = qint64(size.width()) * size.height() * 4;
        CodecError::CheckData(path, size.width(), size.height(), pageBytes, file.size(),
                              MaxQtRatio, MaxQtFloor);
    }
    QImage img = reader.read();
    if (img.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            CodecError::Unsupported(path, reader.errorString());
        CodecError::Corrupted(path, reader.errorString());
    }
    // A frame with transparency skips this step and stays 32-bit, since the palette path is meant
    // for opaque frames.
    if (format == QLatin1String("GIF") && !img.hasAlphaChannel()) {
        // Qt hands GIF frames over as 32-bit; a frame holds at most 256 colours
        QImage indexed =
            img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
        if (indexed.colorCount() <= 256) img = indexed;
        // Bilevel only when the two colours are black and white; any other pair
        // keeps its palette.
        if (img.format() == QImage::Format_Indexed8 && img.colorCount() == 2 &&
            CodecUtil::IsBlackAndWhiteTable(img.colorTable())) {
            QImage mono(img.size(), QImage::Format_Mono);
            if (mono.isNull()) CodecError::TooLarge(path, img.width(), img.height());
            mono.setColorTable(img.colorTable());
            for (int y = 0; y < img.height(); ++y) {
                const uchar* src = img.constScanLine(y);
                uchar* dst = mono.scanLine(y);
                // A new QImage is not cleared and the loop only sets bits, so the row is zeroed
                // first. Index 1 at x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
                std::memset(dst, 0, size_t(mono.bytesPerLine()));
                for (int x = 0; x < img.width(); ++x)
                    if (src[x]) dst[x >> 3] |= uchar(0x80 >> (x & 7));
            }
            img = mono;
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
    } else if (img.format() == QImage::Format_Grayscale16) {
        out.bitsPerPixel = 16;
        out.colorCount = 65536;
    } else {
        if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32)
            img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32
                                                            : QImage::Format_RGB32);
        out.bitsPerPixel = img.hasAlphaChannel() ? 32 : 24;
        out.colorCount = 16777216;
    }
    if (format == QLatin1String("BMP") && head.size() >= 30) {
        // Reports the depth the file states rather than the one Qt decodes to: a 4-bit BMP arrives
        // as Indexed8 but is given as 4 bits and 16 colours.
        const int bits = uchar(head[28]) | uchar(head[29]) << 8;
        if (bits == 4 || bits == 8 || bits == 1) {
            out.bitsPerPixel = bits;
            out.colorCount = 1 << bits;
        }
    }
    FileResolution(head, format, out.dpiX, out.dpiY);
    out.image = img;
    return out;
}

} // namespace

// The lambda copies format because the source outlives this call; path arrives again as its
// argument.
std::unique_ptr<ImageSource> Open(const QString& path, const QString& format) {
    return std::make_unique<CodecUtil::OnePageSource>(
        path, format, [format](const QString& file) { return ReadQt(file, format); });
}

QByteArray Encode(const ImagePage& page, const QString& format, const QString& path) {
    QImage img = page.image;
    if (img.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    // Applies to every format here, PNG included, so 16-bit grey is saved with 8 bits.
    if (img.format() == QImage::Format_Grayscale16)
        img = img.convertToFormat(QImage::Format_Grayscale8);
    if (format == QLatin1String("BMP")) {
        if (img.depth() == 1)
            CodecUtil::NormaliseBilevel(img);
        else if (img.format() == QImage::Format_Grayscale8) {
            // Entry i of the palette is grey i, so each grey keeps its value as its index and the
            // BMP stays at 8 bits a pixel.
            QList<QRgb> grey;
            for (int i = 0; i < 256; ++i)
                grey.append(qRgb(i, i, i));
            img = img.convertToFormat(QImage::Format_Indexed8, grey);
        } else if (img.format() != QImage::Format_Indexed8)
            img = img.convertToFormat(QImage::Format_RGB32);
        CodecUtil::ClearPadding(img); // BMP rows are stored whole, padding and all
    }
    // Set after the conversions, on the image that is really written; page.image keeps its own
    // values because QImage copies on write.
    img.setDotsPerMeterX(CodecUtil::DpmFromDpi(page.dpiX));
    img.setDotsPerMeterY(CodecUtil::DpmFromDpi(page.dpiY));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1().toLower());
    if (!writer.write(img)) CodecError::WriteFailure(path, writer.errorString());
    return bytes;
}

} // namespace QtFormats
