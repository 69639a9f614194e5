// Decoding TIFF pages into their native depth: bilevel strips straight into a
// 1-bit image, grey and palette of any depth from 1 to 16 bits, RGB (with alpha
// composited over white) and CMYK from strips or tiles, contiguous or planar;
// other widths and kinds of samples (floating point, signed, 2 to 32 bits) through
// tiffsamples.h; anything else through libtiff's RGBA interface. Orientation applied. Before
// anything large is allocated, the strips' byte counts must be able to hold the
// page the header declares; the buffer is filled as the strips decode.
#include "image/codecs/codecutil.h"
#include "image/codecs/orient.h"
#include "image/codecs/tiffcodec.h"
#include "image/codecs/tiffsamples.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <tiffio.h>
#include <vector>

namespace TiffCodec {
namespace {

constexpr qint64 MaxBufferBytes = qint64(1) << 30;
// Pages up to this size decode whatever their byte counts say (bilevel fax pages
// compress without bound); larger ones must have data to match.
constexpr qint64 FreeBytes = qint64(32) << 20;

// The most bytes one byte of coded data can become.
qint64 MaxRatio(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one up to 128 times
    case COMPRESSION_LZW:
        return 4096; // a code of at least 9 bits yields at most 4096 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
        return 1032;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return 2048;
    default:
        return 1 << 16;
    }
}

// Refuses a page whose strips (or tiles), as far as they lie inside the file,
// cannot decode to `decodedBytes`: a lying header costs nothing.
void CheckStripData(TIFF* tif, const QString& path, uint32_t width, uint32_t height,
                    uint16_t compression, qint64 decodedBytes) {
    if (decodedBytes <= FreeBytes) return;
    const qint64 fileSize = QFileInfo(path).size();
    const uint32_t n = TIFFNumberOfStrips(tif);
    qint64 data = 0;
    for (uint32_t i = 0; i < n && data < fileSize; ++i) {
        const quint64 at = TIFFGetStrileOffset(tif, i), count = TIFFGetStrileByteCount(tif, i);
        if (at >= quint64(fileSize)) continue;
        data += qint64(std::min<quint64>(count, quint64(fileSize) - at));
    }
    CodecError::CheckData(path, width, height, decodedBytes, data, MaxRatio(compression));
}

// A buffer of the decoded planes, not cleared: its memory is taken up only as
// the strips are written into it.
std::unique_ptr<uint8_t[]> Buffer(const QString& path, qint64 bytes, uint32_t w, uint32_t h) {
    if (bytes > MaxBufferBytes) CodecError::TooLarge(path, w, h);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!buf) CodecError::TooLarge(path, w, h);
    return buf;
}

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
    bool tiled = false;
};

[[noreturn]] void Fail(const QString& path, Handle& handle, const QString& what) {
    QString detail = handle.TakeMessages();
    CodecError::Corrupted(path, detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

bool IsFax(uint16_t compression) {
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
           compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
}

// Decodes one fax strip of `rows` rows into dst, which is made white first: when
// the data ends early (libtiff warns and reports success, or fails part way),
// the rows it decoded are kept and the rest stay white. Returns how many rows
// were not decoded (all when libtiff's message names no line), with what libtiff
// said in `said`.
uint32_t ReadFaxStrip(TIFF* tif, uint32_t strip, uint8_t* dst, uint32_t rows, qint64 rowBytes,
                      uint8_t white, Handle& handle, QString* said) {
    std::memset(dst, white, size_t(rows * rowBytes));
    handle.TakeWarnings();
    handle.TakeMessages();
    const bool failed = TIFFReadEncodedStrip(tif, strip, dst, rows * rowBytes) < 0;
    QStringList lines = handle.TakeWarnings();
    lines << handle.TakeMessages();
    bool early = failed;
    for (const QString& line : lines)
        early = early || line.contains(QLatin1String("Premature"), Qt::CaseInsensitive);
    if (!early) return 0;
    *said = lines.join(QStringLiteral("; "));
    static const QRegularExpression atLine(QStringLiteral("at line (\\d+)"));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = atLine.match(line);
        if (m.hasMatch()) {
            const uint32_t good = m.captured(1).toUInt();
            return good < rows ? rows - good : 1;
        }
    }
    std::memset(dst, white, size_t(rows * rowBytes));
    return rows;
}

// Reads every plane of the directory into one buffer: plane p starts at
// p * height * rowBytes. Returns false when the layout is not one we read natively.
// A fax page whose data ends early is read as far as it goes; `damage` says how far.
bool ReadPlanes(TIFF* tif, const Layout& l, qint64 rowBytes, int planes, uint8_t* out,
                const QString& path, Handle& handle, QString* damage) {
    const qint64 planeBytes = rowBytes * l.height;
    const int bitsPerPixel = l.bps * (planes == 1 ? l.spp : 1);
    if (l.tiled) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        if (tw == 0 || th == 0 || (qint64(tw) * bitsPerPixel) % 8 != 0) return false;
        const qint64 tileRow = TIFFTileRowSize64(tif), tileSize = TIFFTileSize64(tif);
        if (tileRow <= 0 || tileSize < tileRow * th) return false;
        if (tileSize > std::max(FreeBytes, planeBytes * planes))
            Fail(path, handle, QStringLiteral("tiles of %1 x %2 pixels").arg(tw).arg(th));
        std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < l.height; y += th)
                for (uint32_t x = 0; x < l.width; x += tw) {
                    uint32_t t = TIFFComputeTile(tif, x, y, 0, uint16_t(p));
                    if (TIFFReadEncodedTile(tif, t, tile.data(), tileSize) < 0)
                        Fail(path, handle, QStringLiteral("tile %1 unreadable").arg(t));
                    const qint64 xByte = qint64(x) * bitsPerPixel / 8;
                    const qint64 n = std::min(tileRow, rowBytes - xByte);
                    const uint32_t rows = std::min(th, l.height - y);
                    for (uint32_t r = 0; r < rows; ++r)
                        std::memcpy(out + p * planeBytes + (y + r) * rowBytes + xByte,
                                    tile.data() + r * tileRow, size_t(n));
                }
        return true;
    }
    uint32_t rps = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > l.height) rps = l.height;
    if (TIFFScanlineSize64(tif) != rowBytes) return false;
    const uint32_t stripsPerPlane = (l.height + rps - 1) / rps;
    if (TIFFNumberOfStrips(tif) < stripsPerPlane * uint32_t(planes))
        Fail(path, handle, QStringLiteral("too few strips"));
    const bool fax = IsFax(l.compression) && l.bps == 1 && planes == 1;
    const uint8_t white = l.photometric == PHOTOMETRIC_MINISBLACK ? 0xFF : 0x00;
    qint64 lost = 0;
    QString said;
    for (int p = 0; p < planes; ++p)
        for (uint32_t k = 0; k < stripsPerPlane; ++k) {
            const uint32_t rows = std::min(rps, l.height - k * rps);
            uint8_t* dst = out + p * planeBytes + qint64(k) * rps * rowBytes;
            if (fax)
                lost += ReadFaxStrip(tif, p * stripsPerPlane + k, dst, rows, rowBytes, white,
                                     handle, &said);
            else if (TIFFReadEncodedStrip(tif, p * stripsPerPlane + k, dst, rows * rowBytes) < 0)
                Fail(path, handle, QStringLiteral("strip %1 unreadable").arg(k));
        }
    // a page of which no row decodes is not shown as a white page
    if (lost >= qint64(l.height))
        CodecError::Corrupted(path, QStringLiteral("no row could be decoded: ") + said);
    if (lost > 0 && damage)
        *damage = QStringLiteral("the page's data ends early: %1 of its %2 rows could not be "
                                 "decoded and are left white")
                      .arg(lost)
                      .arg(l.height);
    return true;
}

QList<QRgb> ColorMap(TIFF* tif, int bps) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    QList<QRgb> table;
    const int n = 1 << bps;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) {
        for (int i = 0; i < n; ++i)
            table.append(qRgb(i * 255 / (n - 1), i * 255 / (n - 1), i * 255 / (n - 1)));
        return table;
    }
    bool eightBit = true; // some old writers store 8-bit entries
    for (int i = 0; i < n; ++i)
        if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256) eightBit = false;
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < n; ++i)
        table.append(qRgb(r[i] >> shift, g[i] >> shift, b[i] >> shift));
    return table;
}

// Sample `index` of a row of packed samples of 1 to 16 bits (16-bit samples
// are in the machine's byte order, libtiff having swapped them).
inline int Sample(const uint8_t* row, qint64 index, int bps) {
    switch (bps) {
    case 8:
        return row[index];
    case 16:
        return reinterpret_cast<const uint16_t*>(row)[index];
    case 1:
        return (row[index >> 3] >> (7 - (index & 7))) & 0x01;
    default: {
        const qint64 bit = index * bps;
        const uint8_t* p = row + (bit >> 3);
        const int first = int(bit & 7), bytes = (first + bps + 7) / 8;
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | p[i];
        return int((v >> (bytes * 8 - first - bps)) & ((1u << bps) - 1));
    }
    }
}

// A sample of `bps` bits scaled to 0..255 or 0..65535, rounded.
inline int Scale(int v, int bps, int max) {
    const int top = (1 << bps) - 1;
    return top == max ? v : int((qint64(v) * max + top / 2) / top);
}
inline uint8_t To8(int v, int bps) {
    return bps == 16 ? uint8_t((v + 128) / 257) : uint8_t(Scale(v, bps, 255));
}

// The RGBA interface for what we do not read natively, in stored row order.
QImage ReadViaRgba(TIFF* tif, const Layout& l, const QString& path, Handle& handle) {
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg)) CodecError::Unsupported(path, QString::fromLocal8Bit(emsg));
    CheckStripData(tif, path, l.width, l.height, l.compression, qint64(l.width) * l.height * 4);
    if (qint64(l.width) * l.height * 4 > MaxBufferBytes)
        CodecError::TooLarge(path, l.width, l.height);
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, emsg))
        CodecError::Unsupported(path, QString::fromLocal8Bit(emsg));
    img.req_orientation = img.orientation;
    QImage out(int(l.width), int(l.height), QImage::Format_RGB32);
    if (out.isNull()) {
        TIFFRGBAImageEnd(&img);
        CodecError::TooLarge(path, l.width, l.height);
    }
    auto* raster = reinterpret_cast<uint32_t*>(out.bits());
    int ok = TIFFRGBAImageGet(&img, raster, l.width, l.height);
    TIFFRGBAImageEnd(&img);
    if (!ok) Fail(path, handle, QStringLiteral("image data unreadable"));
    // libtiff gives R, G, B, A with the colour multiplied by alpha: over white
    // each becomes colour + (255 - alpha).
    const qint64 n = qint64(l.width) * l.height;
    for (qint64 i = 0; i < n; ++i) {
        const uint32_t p = raster[i];
        const int white = 255 - int(TIFFGetA(p));
        raster[i] = qRgb(std::min(255, int(TIFFGetR(p)) + white),
                         std::min(255, int(TIFFGetG(p)) + white),
                         std::min(255, int(TIFFGetB(p)) + white));
    }
    return out;
}

// Which of the extra samples (after the colour channels) is alpha: 0 none,
// 1 associated (colour premultiplied), 2 unassociated.
int AlphaKind(TIFF* tif) {
    uint16_t count = 0;
    uint16_t* types = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &types) || count == 0 || !types) return 0;
    if (types[0] == EXTRASAMPLE_ASSOCALPHA) return 1;
    if (types[0] == EXTRASAMPLE_UNASSALPHA) return 2;
    return 0;
}

} // namespace

ImagePage DecodeDirectory(TIFF* tif, const QString& path, Handle& handle) {
    Layout l;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        Fail(path, handle, QStringLiteral("no image size"));
    CodecError::CheckSize(path, l.width, l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkSet);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    l.tiled = TIFFIsTiled(tif);
    if (l.spp == 0 || l.spp > 16 || l.bps == 0 ||
        l.bps > (l.sampleFormat == SAMPLEFORMAT_IEEEFP ? 64 : 32))
        Fail(path, handle, QStringLiteral("%1 samples of %2 bits").arg(l.spp).arg(l.bps));

    ImagePage page;
    page.bitsPerPixel = l.bps * l.spp;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) && std::isfinite(xr) && std::isfinite(yr) &&
        xr > 0 && yr > 0 && unit != RESUNIT_NONE) {
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        page.dpiX = std::round(xr * f * 100.0) / 100.0;
        page.dpiY = std::round(yr * f * 100.0) / 100.0;
    }

    int photometric = l.photometric;
    if (l.compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    const bool grey =
        photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    const bool palette = photometric == PHOTOMETRIC_PALETTE;
    const bool uintSamples = l.sampleFormat == SAMPLEFORMAT_UINT;
    const bool colourBits = l.bps == 8 || l.bps == 16;
    const int alpha = photometric == PHOTOMETRIC_RGB && l.spp >= 4 ? AlphaKind(tif) : 0;
    const bool common =
        uintSamples && l.compression != COMPRESSION_OJPEG &&
        (((grey || palette) && l.spp == 1 && l.bps <= 16) ||
         (photometric == PHOTOMETRIC_RGB && l.spp >= 3 && colourBits) ||
         (photometric == PHOTOMETRIC_SEPARATED && l.inkSet == INKSET_CMYK && l.spp >= 4 &&
          l.bps == 8));
    // other widths and kinds of samples (tiffsamples.h), read into the same buffer
    const bool samples = !common && l.compression != COMPRESSION_OJPEG &&
                         ReadsSamples(photometric, l.bps, l.spp, l.sampleFormat, l.inkSet);
    bool native = common || samples;
    const int planes = l.planar == PLANARCONFIG_SEPARATE && l.spp > 1 ? l.spp : 1;
    const qint64 rowBytes = (qint64(l.width) * l.bps * (planes == 1 ? l.spp : 1) + 7) / 8;
    const int w = int(l.width), h = int(l.height);
    if (native) CheckStripData(tif, path, l.width, l.height, l.compression, rowBytes * h * planes);
    QImage img;
    std::unique_ptr<uint8_t[]> buf;
    if (native && grey && l.bps == 1 && planes == 1 && !l.tiled) {
        // The common scanned page: strips straight into the image when the rows line up.
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        if (img.bytesPerLine() == rowBytes) {
            native = ReadPlanes(tif, l, rowBytes, 1, img.bits(), path, handle, &page.damage);
            if (native) {
                if (photometric == PHOTOMETRIC_MINISBLACK) img.invertPixels();
                img.setColorTable({0xFFFFFFFF, 0xFF000000});
                page.colorCount = 2;
                page.image = Orient::Apply(img, l.orientation);
                if (l.orientation >= 5 && l.orientation <= 8) std::swap(page.dpiX, page.dpiY);
                return page;
            }
        }
        img = QImage();
    }
    if (native) {
        buf = Buffer(path, rowBytes * l.height * planes, l.width, l.height);
        native = ReadPlanes(tif, l, rowBytes, planes, buf.get(), path, handle, &page.damage);
    }
    const auto row = [&](int y) { return buf.get() + qint64(y) * rowBytes; };
    if (!native) {
        buf.reset();
        img = ReadViaRgba(tif, l, path, handle);
        page.colorCount = 16777216;
    } else if (samples) {
        SampleLayout sl;
        sl.width = w, sl.height = h, sl.bps = l.bps, sl.spp = l.spp;
        sl.sampleFormat = l.sampleFormat, sl.photometric = photometric, sl.planes = planes;
        sl.alpha = photometric == PHOTOMETRIC_RGB && l.spp >= 4 ? AlphaKind(tif) : 0;
        sl.rowBytes = rowBytes;
        img = ReadSamples(tif, sl, buf.get(), &page.colorCount);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
    } else if ((grey || palette) && l.bps == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        const uint8_t flip = photometric == PHOTOMETRIC_MINISBLACK ? 0xFF : 0x00;
        for (int y = 0; y < h; ++y) {
            uint8_t* dst = img.scanLine(y);
            for (qint64 i = 0; i < rowBytes; ++i)
                dst[i] = row(y)[i] ^ flip;
        }
        if (palette) {
            img.setColorTable(ColorMap(tif, 1));
            CodecUtil::NormaliseBilevel(img);
        } else {
            img.setColorTable({0xFFFFFFFF, 0xFF000000});
        }
        page.colorCount = 2;
    } else if (grey && l.bps > 8) {
        // 9 to 16 bits of grey: kept at 16 bits, scaled to the full range
        img = QImage(w, h, QImage::Format_Grayscale16);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<uint16_t*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int v = Scale(Sample(row(y), x, l.bps), l.bps, 65535);
                dst[x] = uint16_t(invert ? 65535 - v : v);
            }
        }
        page.colorCount = 65536;
    } else if (grey || (palette && l.bps <= 8)) {
        img = QImage(w, h, palette ? QImage::Format_Indexed8 : QImage::Format_Grayscale8);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        const int maxValue = (1 << l.bps) - 1;
        uint8_t map[256];
        for (int v = 0; v <= maxValue; ++v) {
            int g = palette ? v : Scale(v, l.bps, 255);
            map[v] = uint8_t(photometric == PHOTOMETRIC_MINISWHITE ? 255 - g : g);
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = map[Sample(row(y), x, l.bps)];
        }
        if (palette) img.setColorTable(ColorMap(tif, l.bps));
        page.colorCount = 1 << l.bps;
    } else if (palette) {
        // 9 to 16 bits of palette index: more colours than an indexed page holds
        const QList<QRgb> table = ColorMap(tif, l.bps);
        img = QImage(w, h, QImage::Format_RGB32);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        for (int y = 0; y < h; ++y) {
            auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                dst[x] = table[Sample(row(y), x, l.bps)];
        }
        page.colorCount = 16777216;
    } else {
        img = QImage(w, h, QImage::Format_RGB888);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        const qint64 planeBytes = rowBytes * h;
        const bool cmyk = photometric == PHOTOMETRIC_SEPARATED;
        const int channels = cmyk ? 4 : alpha ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            uint8_t* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x) {
                int v[4];
                for (int c = 0; c < channels; ++c) {
                    const uint8_t* plane = buf.get() + (planes > 1 ? c * planeBytes : 0);
                    const qint64 index = planes > 1 ? x : qint64(x) * l.spp + c;
                    v[c] = To8(Sample(plane + qint64(y) * rowBytes, index, l.bps), l.bps);
                }
                if (cmyk) {
                    const int k = 255 - v[3];
                    for (int c = 0; c < 3; ++c)
                        dst[3 * x + c] = uint8_t((255 - v[c]) * k / 255);
                } else if (alpha) {
                    // over white: unassociated colour is first multiplied by alpha
                    const int a = v[3];
                    for (int c = 0; c < 3; ++c) {
                        const int premultiplied = alpha == 2 ? (v[c] * a + 127) / 255 : v[c];
                        dst[3 * x + c] = uint8_t(std::min(255, premultiplied + 255 - a));
                    }
                } else {
                    for (int c = 0; c < 3; ++c)
                        dst[3 * x + c] = uint8_t(v[c]);
                }
            }
        }
        page.colorCount = 16777216;
    }
    page.image = Orient::Apply(img, l.orientation);
    if (l.orientation >= 5 && l.orientation <= 8) std::swap(page.dpiX, page.dpiY);
    return page;
}

namespace {
// The facts of the current directory from its tags, for the common layouts whose decode
// is certain: bilevel, 8-bit grey, 4- and 8-bit palette, 8-bit RGB, uncompressed or with
// a lossless compression. False for anything else (decode it to know).
bool TagFacts(TIFF* tif, PageFacts* f) {
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = 0, compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t unit = RESUNIT_INCH, extra = 0, *extraTypes = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || w == 0 || h == 0 ||
        qint64(w) * h > Codecs::MaxPixels)
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    if (!KnownLossless(compression)) return false;
    const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    int colours = 0;
    if (sampleFormat != SAMPLEFORMAT_UINT || extra != 0) return false;
    if (grey && spp == 1 && (bps == 1 || bps == 8))
        colours = 1 << bps;
    else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && (bps == 4 || bps == 8))
        colours = 1 << bps;
    else if (photometric == PHOTOMETRIC_RGB && spp == 3 && bps == 8)
        colours = 16777216;
    else
        return false;
    f->width = int(w);
    f->height = int(h);
    f->colorCount = colours;
    f->bitsPerPixel = bps * spp;
    float xr = 0, yr = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) &&
        std::isfinite(xr) && std::isfinite(yr) && xr > 0 && yr > 0 && unit != RESUNIT_NONE) {
        const double k = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        f->dpiX = std::round(xr * k * 100.0) / 100.0;
        f->dpiY = std::round(yr * k * 100.0) / 100.0;
    }
    if (orientation >= 5 && orientation <= 8) {
        std::swap(f->width, f->height);
        std::swap(f->dpiX, f->dpiY);
    }
    return true;
}

class TiffSource : public ImageSource {
public:
    TiffSource(const QString& path, IfdChain chain)
        : path_(path), chain_(std::move(chain)), handle_(path, "rm") {
        if (!handle_) {
            QString detail = handle_.TakeMessages();
            CodecError::Corrupted(path, detail);
        }
    }
    QString Format() const override { return QStringLiteral("TIFF"); }
    int PageCount() const override { return int(chain_.offsets.size()); }
    ImagePage ReadPage(int page) override {
        Select(page);
        try {
            return DecodeDirectory(handle_.get(), path_, handle_);
        } catch (const std::bad_alloc&) {
            throw Error(CodecError::OutOfMemory,
                        QStringLiteral("Not enough memory to load image: %1").arg(path_));
        }
    }
    PageFacts Facts(int page) override {
        Select(page);
        PageFacts f;
        if (TagFacts(handle_.get(), &f)) return f;
        return FactsOf(DecodeDirectory(handle_.get(), path_, handle_));
    }

private:
    // Makes page the current directory (read by its offset).
    void Select(int page) {
        if (page < 0 || page >= PageCount()) CodecError::BadPage(path_, page, PageCount());
        handle_.TakeMessages();
        if (TIFFCurrentDirOffset(handle_.get()) != chain_.offsets[page] &&
            !TIFFSetSubDirectory(handle_.get(), chain_.offsets[page]))
            Fail(path_, handle_, QStringLiteral("page %1 unreadable").arg(page));
    }

    QString path_;
    IfdChain chain_;
    Handle handle_;
};
} // namespace

std::unique_ptr<ImageSource> Open(const QString& path) {
    IfdChain chain = WalkIfds(path);
    return std::make_unique<TiffSource>(path, std::move(chain));
}

} // namespace TiffCodec
