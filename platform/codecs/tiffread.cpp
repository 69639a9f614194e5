// Decoding TIFF pages into their native depth: bilevel strips straight into a
// 1-bit image, grey, palette, RGB and CMYK from strips or tiles, contiguous or
// planar; anything else through libtiff's RGBA interface. Orientation applied.
#include "platform/codecs/codecutil.h"
#include "platform/codecs/orient.h"
#include "platform/codecs/tiffcodec.h"

#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <tiffio.h>
#include <vector>

namespace TiffCodec {
namespace {

// One GiB, the ceiling for a single tile, for the planes together and for the RGBA raster.
constexpr qint64 MaxBufferBytes = qint64(1) << 30;

// What decides how a directory's samples are laid out. The initial values stand for tags that are
// absent.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, orientation = ORIENTATION_TOPLEFT;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
    bool tiled = false;
};

// Adds libtiff's pending messages to the reason and takes them off the handle in doing so.
[[noreturn]] void Fail(const QString& path, Handle& handle, const QString& what) {
    QString detail = handle.TakeMessages();
    CodecError::Corrupted(path, detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

// Reads every plane of the directory into one buffer: plane p starts at
// p * height * rowBytes. Returns false when the layout is not one we read natively.
bool ReadPlanes(TIFF* tif, const Layout& l, qint64 rowBytes, int planes, uint8_t* out,
                const QString& path, Handle& handle) {
    const qint64 planeBytes = rowBytes * l.height;
    // Counts the bits of one pixel within one plane: all samples when they are stored together, a
    // single one when each has its own plane.
    const int bitsPerPixel = l.bps * (planes == 1 ? l.spp : 1);
    if (l.tiled) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        // Tiles are copied by whole bytes, so each must begin on a byte boundary. A 1-bit tile 16
        // pixels wide takes 2 bytes and passes; one 20 pixels wide is left to the RGBA interface.
        if (tw == 0 || th == 0 || (qint64(tw) * bitsPerPixel) % 8 != 0) return false;
        const qint64 tileRow = TIFFTileRowSize64(tif), tileSize = TIFFTileSize64(tif);
        // These sizes come from the file, so they are bounded before the tile is allocated.
        if (tileRow <= 0 || tileSize < tileRow * th || tileSize > MaxBufferBytes) return false;
        std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
        for (int p = 0; p < planes; ++p)
            for (uint32_t y = 0; y < l.height; y += th)
                for (uint32_t x = 0; x < l.width; x += tw) {
                    uint32_t t = TIFFComputeTile(tif, x, y, 0, uint16_t(p));
                    if (TIFFReadEncodedTile(tif, t, tile.data(), tileSize) < 0)
                        Fail(path, handle, QStringLiteral("tile %1 unreadable").arg(t));
                    const qint64 xByte = qint64(x) * bitsPerPixel / 8;
                    // Tiles at the right and bottom edges reach beyond the image and are clipped.
                    // With 8-bit grey, width 100 and tiles of 64, the second tile starts at byte
                    // 64 and gives only 36 bytes per row.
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
    // Without the tag libtiff reports a huge default, meaning one strip for the whole image; zero
    // is treated the same way.
    if (rps == 0 || rps > l.height) rps = l.height;
    // Strips are decoded straight into the caller's rows, so libtiff's idea of a row must match
    // ours to the byte.
    if (TIFFScanlineSize64(tif) != rowBytes) return false;
    // Rounded up: 1000 rows in strips of 64 make 16 strips, the last holding 40 rows.
    const uint32_t stripsPerPlane = (l.height + rps - 1) / rps;
    if (TIFFNumberOfStrips(tif) < stripsPerPlane * uint32_t(planes))
        Fail(path, handle, QStringLiteral("too few strips"));
    for (int p = 0; p < planes; ++p)
        for (uint32_t k = 0; k < stripsPerPlane; ++k) {
            const uint32_t rows = std::min(rps, l.height - k * rps);
            uint8_t* dst = out + p * planeBytes + qint64(k) * rps * rowBytes;
            // With separate planes, the strips of one plane follow all those of the plane before.
            // The size passed stops a strip from writing past its own rows.
            if (TIFFReadEncodedStrip(tif, p * stripsPerPlane + k, dst, rows * rowBytes) < 0)
                Fail(path, handle, QStringLiteral("strip %1 unreadable").arg(k));
        }
    return true;
}

QList<QRgb> ColorMap(TIFF* tif, int bps) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    QList<QRgb> table;
    const int n = 1 << bps;
    // Without a colour map the indices are read as an even grey ramp: with 4 bits, entry 5 becomes
    // 85.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) {
        for (int i = 0; i < n; ++i)
            table.append(qRgb(i * 255 / (n - 1), i * 255 / (n - 1), i * 255 / (n - 1)));
        return table;
    }
    // Entries are normally 16-bit, and the high byte is used (65535 gives 255). If none reaches
    // 256, shifting would turn the whole table black, so the values are taken as they are.
    bool eightBit = true; // some old writers store 8-bit entries
    for (int i = 0; i < n; ++i)
        if (r[i] >= 256 || g[i] >= 256 || b[i] >= 256) eightBit = false;
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < n; ++i)
        table.append(qRgb(r[i] >> shift, g[i] >> shift, b[i] >> shift));
    return table;
}

// Returns one sample from a packed row, with the leftmost pixel in the highest bits. For 2 bits,
// index 5 lies in byte 1, shifted down by 4.
int Sample(const uint8_t* row, qint64 index, int bps) {
    switch (bps) {
    case 8:
        return row[index];
    case 4:
        return (row[index >> 1] >> (index & 1 ? 0 : 4)) & 0x0F;
    case 2:
        return (row[index >> 2] >> (6 - 2 * (index & 3))) & 0x03;
    case 1:
        return (row[index >> 3] >> (7 - (index & 7))) & 0x01;
    default:
        return 0;
    }
}

// The RGBA interface for what we do not read natively, in stored row order.
QImage ReadViaRgba(TIFF* tif, const Layout& l, const QString& path, Handle& handle, bool& alpha) {
    char emsg[1024] = "";
    // Asks first whether libtiff can convert this layout; if not, its own reason goes into the
    // error.
    if (!TIFFRGBAImageOK(tif, emsg)) CodecError::Unsupported(path, QString::fromLocal8Bit(emsg));
    if (qint64(l.width) * l.height * 4 > MaxBufferBytes)
        CodecError::TooLarge(path, l.width, l.height);
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, emsg))
        CodecError::Unsupported(path, QString::fromLocal8Bit(emsg));
    // Requesting the stored orientation keeps libtiff from flipping rows; the turning is done
    // once, by Orient::Apply, for native and RGBA pages alike.
    img.req_orientation = img.orientation;
    QImage out(int(l.width), int(l.height), QImage::Format_RGBA8888);
    if (out.isNull()) {
        TIFFRGBAImageEnd(&img);
        CodecError::TooLarge(path, l.width, l.height);
    }
    // Starts as opaque white, so pixels libtiff does not write look like blank paper.
    std::vector<uint32_t> raster(size_t(l.width) * l.height, 0xFFFFFFFFu);
    int ok = TIFFRGBAImageGet(&img, raster.data(), l.width, l.height);
    alpha = img.alpha != 0;
    TIFFRGBAImageEnd(&img);
    if (!ok) Fail(path, handle, QStringLiteral("image data unreadable"));
    for (uint32_t y = 0; y < l.height; ++y)
        std::memcpy(out.scanLine(int(y)), raster.data() + size_t(y) * l.width, size_t(l.width) * 4);
    // Without an alpha channel in the file the fourth byte is dropped.
    return out.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

// Decodes whichever directory is current, so the caller must select the page first. Tags settle
// the layout, the samples are read natively or through RGBA, then converted to a QImage and turned
// upright last.
ImagePage DecodeDirectory(TIFF* tif, const QString& path, Handle& handle) {
    Layout l;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        Fail(path, handle, QStringLiteral("no image size"));
    // The size is checked before anything is allocated from it.
    CodecError::CheckSize(path, l.width, l.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkSet);
    // A file without this tag is taken as RGB when it has three samples or more, else as a
    // bilevel-style page where 0 is white.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    l.tiled = TIFFIsTiled(tif);
    // These bounds keep the row sizes and bit shifts further down within range.
    if (l.spp == 0 || l.spp > 16 || l.bps == 0 || l.bps > 32)
        Fail(path, handle, QStringLiteral("%1 samples of %2 bits").arg(l.spp).arg(l.bps));

    ImagePage page;
    page.bitsPerPixel = l.bps * l.spp;
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) && std::isfinite(xr) && std::isfinite(yr) &&
        xr > 0 && yr > 0 && unit != RESUNIT_NONE) {
        // Centimetre values become dots per inch: 118.11 times 2.54 is 299.9994, rounded to 300. A
        // missing, non-positive or unitless resolution leaves the page's own initial values.
        const double f = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        page.dpiX = std::round(xr * f * 100.0) / 100.0;
        page.dpiY = std::round(yr * f * 100.0) / 100.0;
    }

    int photometric = l.photometric;
    // libtiff is told to hand over RGB, undoing any reduced colour resolution itself. This has to
    // come before the row and strip sizes are asked for, because they depend on it.
    if (l.compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    const bool grey =
        photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    const bool uintSamples = l.sampleFormat == SAMPLEFORMAT_UINT;
    const bool bitsOk = l.bps == 1 || l.bps == 2 || l.bps == 4 || l.bps == 8 || l.bps == 16;
    // The layouts the code below can convert itself. Others, such as 4-bit RGB, 16-bit CMYK or
    // signed samples, go through the RGBA interface.
    bool native =
        uintSamples && bitsOk && l.compression != COMPRESSION_OJPEG &&
        ((grey && l.spp == 1) || (photometric == PHOTOMETRIC_PALETTE && l.spp == 1 && l.bps <= 8) ||
         (photometric == PHOTOMETRIC_RGB && l.spp >= 3 && l.bps >= 8) ||
         (photometric == PHOTOMETRIC_SEPARATED && l.inkSet == INKSET_CMYK && l.spp >= 4 &&
          l.bps == 8));
    // A single sample stored "separately" is laid out like a contiguous one and counts as one
    // plane.
    const int planes = l.planar == PLANARCONFIG_SEPARATE && l.spp > 1 ? l.spp : 1;
    // Rows are padded to whole bytes: 2550 pixels of 1 bit take 319.
    const qint64 rowBytes = (qint64(l.width) * l.bps * (planes == 1 ? l.spp : 1) + 7) / 8;
    const int w = int(l.width), h = int(l.height);
    QImage img;
    std::vector<uint8_t> buf;
    if (native && grey && l.bps == 1 && planes == 1 && !l.tiled) {
        // The common scanned page: strips straight into the image when the rows line up.
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        // QImage rows are multiples of four bytes. A width of 2560 gives 320 on both sides and is
        // read in place; 2550 gives 319 against 320 and goes through the buffer below.
        if (img.bytesPerLine() == rowBytes) {
            // A refusal here clears native, which skips the buffered attempt and leads to the RGBA
            // path.
            native = ReadPlanes(tif, l, rowBytes, 1, img.bits(), path, handle);
            if (native) {
                // The image uses 0 for white and 1 for black; files where 0 is black are inverted
                // to match.
                if (photometric == PHOTOMETRIC_MINISBLACK) img.invertPixels();
                img.setColorTable({0xFFFFFFFF, 0xFF000000});
                page.colorCount = 2;
                page.image = Orient::Apply(img, l.orientation);
                // Orientations 5 to 8 exchange rows and columns, so the two resolutions change
                // places too.
                if (l.orientation >= 5 && l.orientation <= 8) std::swap(page.dpiX, page.dpiY);
                return page;
            }
        }
    }
    if (native) {
        if (rowBytes * l.height * planes > MaxBufferBytes)
            CodecError::TooLarge(path, l.width, l.height);
        buf.assign(size_t(rowBytes * l.height * planes), 0);
        // Can turn native false again, which is why it is tested afresh just below.
        native = ReadPlanes(tif, l, rowBytes, planes, buf.data(), path, handle);
    }
    if (!native) {
        bool alpha = false;
        img = ReadViaRgba(tif, l, path, handle, alpha);
        page.colorCount = 16777216;
    } else if (grey && l.bps == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        // The same white-is-0 rule as in the direct path, applied while copying out of the buffer.
        // The padding bits at a row's end are flipped too, but lie outside the width.
        const uint8_t flip = photometric == PHOTOMETRIC_MINISBLACK ? 0xFF : 0x00;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = buf.data() + qint64(y) * rowBytes;
            uint8_t* dst = img.scanLine(y);
            if (flip)
                for (qint64 i = 0; i < rowBytes; ++i)
                    dst[i] = src[i] ^ flip;
            else
                std::memcpy(dst, src, size_t(rowBytes));
        }
        img.setColorTable({0xFFFFFFFF, 0xFF000000});
        page.colorCount = 2;
    } else if (photometric == PHOTOMETRIC_PALETTE && l.bps == 1) {
        img = QImage(w, h, QImage::Format_Mono);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        for (int y = 0; y < h; ++y)
            std::memcpy(img.scanLine(y), buf.data() + qint64(y) * rowBytes, size_t(rowBytes));
        img.setColorTable(ColorMap(tif, 1));
        // The file's map may hold its two colours in either order, so the image is normalised
        // after the table is set.
        CodecUtil::NormaliseBilevel(img);
        page.colorCount = 2;
    } else if (grey && l.bps == 16) {
        img = QImage(w, h, QImage::Format_Grayscale16);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        // Full 16-bit depth is kept. Where 0 means white the scale is reversed, so 0 becomes
        // 65535; libtiff has already put the samples into the machine's byte order.
        const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
        for (int y = 0; y < h; ++y) {
            const auto* src = reinterpret_cast<const uint16_t*>(buf.data() + qint64(y) * rowBytes);
            auto* dst = reinterpret_cast<uint16_t*>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                dst[x] = invert ? uint16_t(65535 - src[x]) : src[x];
        }
        page.colorCount = 65536;
    } else if (grey || photometric == PHOTOMETRIC_PALETTE) {
        const bool palette = photometric == PHOTOMETRIC_PALETTE;
        img = QImage(w, h, palette ? QImage::Format_Indexed8 : QImage::Format_Grayscale8);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        const int maxValue = (1 << l.bps) - 1;
        // At most 8 bits reach this branch, so 256 entries are enough. Palette indices pass
        // unchanged; grey is stretched to 0..255, so a 4-bit 5 becomes 85, or 170 when 0 is white.
        uint8_t map[256];
        for (int v = 0; v <= maxValue; ++v) {
            int g = palette ? v : v * 255 / maxValue;
            map[v] = uint8_t(photometric == PHOTOMETRIC_MINISWHITE ? 255 - g : g);
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = buf.data() + qint64(y) * rowBytes;
            uint8_t* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x)
                dst[x] = map[Sample(src, x, l.bps)];
        }
        if (palette) img.setColorTable(ColorMap(tif, l.bps));
        // Reports what the file's depth allows, not the colours in use: 16 for 4 bits.
        page.colorCount = 1 << l.bps;
    } else {
        img = QImage(w, h, QImage::Format_RGB888);
        if (img.isNull()) CodecError::TooLarge(path, w, h);
        const int bytes = l.bps / 8;
        const qint64 planeBytes = rowBytes * h;
        const bool cmyk = photometric == PHOTOMETRIC_SEPARATED;
        // Only the first three or four samples are used. Further ones, such as alpha, are stepped
        // over by the spp stride or left in their own planes.
        const int channels = cmyk ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            uint8_t* dst = img.scanLine(y);
            for (int x = 0; x < w; ++x) {
                int v[4];
                for (int c = 0; c < channels; ++c) {
                    const uint8_t* s =
                        planes > 1
                            ? buf.data() + c * planeBytes + qint64(y) * rowBytes + qint64(x) * bytes
                            : buf.data() + qint64(y) * rowBytes + (qint64(x) * l.spp + c) * bytes;
                    // Of a 16-bit sample only the high byte is kept: 0xABCD becomes 0xAB.
                    v[c] = bytes == 2 ? (*reinterpret_cast<const uint16_t*>(s) >> 8) : *s;
                }
                if (cmyk) {
                    // Ink values are amounts of darkness, so each is inverted and scaled by what
                    // black leaves. Cyan 0 with black 51 gives k = 204 and red 255 * 204 / 255 =
                    // 204.
                    const int k = 255 - v[3];
                    for (int c = 0; c < 3; ++c)
                        dst[3 * x + c] = uint8_t((255 - v[c]) * k / 255);
                } else {
                    for (int c = 0; c < 3; ++c)
                        dst[3 * x + c] = uint8_t(v[c]);
                }
            }
        }
        page.colorCount = 16777216;
    }
    // The buffered and RGBA paths meet here with rows still in stored order.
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
    // False is no error here: the caller then decodes the page, and that path reports what is
    // wrong with it.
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
    // Signed or floating samples and extra channels are left to the decoder.
    if (sampleFormat != SAMPLEFORMAT_UINT || extra != 0) return false;
    // The counts and depths must agree with what DecodeDirectory reports for the same page.
    // Layouts such as 2- or 16-bit grey, which it also reads natively, are not answered from tags.
    if (grey && spp == 1 && (bps == 1 || bps == 8))
        colours = 1 << bps;
    else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && (bps == 4 || bps == 8))
        colours = 1 << bps;
    else if (photometric == PHOTOMETRIC_RGB && spp == 3 && bps == 8)
        colours = 16777216;
    else
        return false;
    // Written only after the last refusal, so a false result leaves *f untouched.
    f->width = int(w);
    f->height = int(h);
    f->colorCount = colours;
    f->bitsPerPixel = bps * spp;
    float xr = 0, yr = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) &&
        std::isfinite(xr) && std::isfinite(yr) && xr > 0 && yr > 0 && unit != RESUNIT_NONE) {
        // Follows the conversion and rounding in DecodeDirectory; a change to one has to be made
        // in the other, or a page's facts would differ from its image.
        const double k = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        f->dpiX = std::round(xr * k * 100.0) / 100.0;
        f->dpiY = std::round(yr * k * 100.0) / 100.0;
    }
    if (orientation >= 5 && orientation <= 8) {
        // The decoder turns the image itself; here the size has to be swapped by hand along with
        // the resolution.
        std::swap(f->width, f->height);
        std::swap(f->dpiX, f->dpiY);
    }
    return true;
}

// Keeps one libtiff handle open for its lifetime and finds pages through the offsets of the walked
// chain. Each read moves the handle's current directory, so calls on one source must not overlap.
class TiffSource : public ImageSource {
public:
    // The "m" in the mode turns off memory mapping of the file.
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
        return DecodeDirectory(handle_.get(), path_, handle_);
    }
    PageFacts Facts(int page) override {
        Select(page);
        PageFacts f;
        // Tags are tried first because they spare reading the pixels; only unusual layouts pay for
        // a full decode.
        if (TagFacts(handle_.get(), &f)) return f;
        return FactsOf(DecodeDirectory(handle_.get(), path_, handle_));
    }

private:
    // Makes page the current directory (read by its offset).
    void Select(int page) {
        if (page < 0 || page >= PageCount()) CodecError::BadPage(path_, page, PageCount());
        // Discards messages left from earlier pages, so a failure quotes only its own.
        handle_.TakeMessages();
        // A directory that is already current is not read again.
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
    // The walk comes first, so a missing file or one that is not TIFF is refused before libtiff
    // opens it.
    IfdChain chain = WalkIfds(path);
    return std::make_unique<TiffSource>(path, std::move(chain));
}

} // namespace TiffCodec
