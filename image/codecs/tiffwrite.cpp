// Writing TIFF pages: CCITT Group 4 for bilevel pages, LZW for the rest (with the
// horizontal predictor for grey and colour). Appends go to the end of the file in
// place; a failed append is rolled back to the file's former bytes.
#include "image/codecs/codecutil.h"
#include "image/codecs/tiffcodec.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace TiffCodec {
namespace {

// Restores the bytes an append may have touched: the last directory's next
// field and the file's length.
bool RollBack(const QString& path, const IfdChain& chain, const QByteArray& nextField,
              qint64 size) {
    // The file is opened without O_TRUNC, as the pages already in it must survive.
    int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The link is put back before the tail is cut, so that between the two calls it does not point
    // past the end of the file. A short write counts as a failure.
    bool ok = ::pwrite(fd, nextField.constData(), size_t(nextField.size()),
                       off_t(chain.lastNextField)) == nextField.size();
    // The call stands before "&& ok" so that it runs even when the step before failed; each step
    // restores what it can, and the result tells whether all of them worked.
    ok = ::ftruncate(fd, off_t(size)) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    return ok;
}

// Gives an empty array when the file cannot be opened or positioned, and fewer than count bytes at
// the end of the file. The caller has to compare the size.
QByteArray ReadBytes(const QString& path, quint64 at, int count) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(at))) return {};
    return f.read(count);
}

// The defaults describe a 1-bit page with one sample, packed with LZW and no predictor; Prepare
// changes only what differs from that. The image stays in its own depth, and PackRow narrows it to
// bps when the rows are written.
struct Prepared {
    QImage image;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE, bps = 1, spp = 1, compression = COMPRESSION_LZW;
    uint16_t predictor = PREDICTOR_NONE;
    QList<QRgb> palette;
};

// Chooses the bits of a palette index. Both the table and the stored depth must be small: 16
// colours from a 4-bit page give 4, but the same table from an 8-bit page, or with an unknown
// depth of 0, stays at 8.
int PackedBits(const ImagePage& page, int tableSize) {
    const int bpp = page.bitsPerPixel;
    if (tableSize <= 4 && bpp > 0 && bpp <= 2) return 2;
    if (tableSize <= 16 && bpp > 0 && bpp <= 4) return 4;
    return 8;
}

// Tells whether grey can be stored in fewer bits without loss. The step is 85 for 2 bits and 17
// for 4, so a row of 0, 85, 170 and 255 fits both, while a single 100 makes the page stay at 8
// bits.
bool GreyFitsBits(const QImage& grey, int bits) {
    const int step = 255 / ((1 << bits) - 1);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] % step) return false;
    }
    return true;
}

Prepared Prepare(const ImagePage& page) {
    Prepared p;
    QImage img = page.image;
    // Group 4 carries no colours, so only a black and white page may use it. Other two-colour
    // pages keep their table as a 1-bit palette page under LZW.
    if (img.depth() == 1) {
        CodecUtil::NormaliseBilevel(img);
        p.image = img;
        if (CodecUtil::IsBlackAndWhite(img)) {
            p.photometric = PHOTOMETRIC_MINISWHITE;
            p.compression = COMPRESSION_CCITTFAX4;
        } else {
            p.photometric = PHOTOMETRIC_PALETTE;
            p.palette = img.colorTable();
        }
        return p;
    }
    switch (img.format()) {
    case QImage::Format_Indexed8: {
        // Palette pages get no predictor: neighbouring indices need not stand for similar colours,
        // so their differences would gain little.
        p.photometric = PHOTOMETRIC_PALETTE;
        p.palette = img.colorTable();
        p.bps = uint16_t(PackedBits(page, int(p.palette.size())));
        p.image = img;
        return p;
    }
    case QImage::Format_Grayscale8:
        p.photometric = PHOTOMETRIC_MINISBLACK;
        p.bps = 8;
        if (page.bitsPerPixel == 2 || page.bitsPerPixel == 4)
            if (GreyFitsBits(img, page.bitsPerPixel)) p.bps = uint16_t(page.bitsPerPixel);
        // The predictor is set only at 8 bits, because libtiff's horizontal predictor does not
        // handle samples of 2 or 4 bits.
        if (p.bps == 8) p.predictor = PREDICTOR_HORIZONTAL;
        p.image = img;
        return p;
    case QImage::Format_Grayscale16:
        p.photometric = PHOTOMETRIC_MINISBLACK;
        p.bps = 16;
        p.predictor = PREDICTOR_HORIZONTAL;
        p.image = img;
        return p;
    default:
        p.photometric = PHOTOMETRIC_RGB;
        p.bps = 8;
        p.spp = 3;
        p.predictor = PREDICTOR_HORIZONTAL;
        // The remaining formats become three bytes a pixel, so an alpha channel is not stored.
        p.image = img.convertToFormat(QImage::Format_RGB888);
        return p;
    }
}

// One row of the prepared image as the file stores it.
void PackRow(const Prepared& p, int y, uint8_t* out, qint64 rowBytes) {
    const uchar* src = p.image.constScanLine(y);
    const int w = p.image.width();
    // Rows whose layout already matches the file are copied: 1-bit, 16-bit grey, RGB and 8-bit
    // samples. Only rowBytes are taken, as QImage pads its rows to four bytes.
    if (p.image.depth() != 8 || p.bps == 8) {
        std::memcpy(out, src, size_t(rowBytes));
        return;
    }
    std::memset(out, 0, size_t(rowBytes));
    // Palette indices are stored as they are; grey is divided back to its level. For 4 bits the
    // step is 17, so grey 170 is stored as 10.
    const int step = p.photometric == PHOTOMETRIC_PALETTE ? 1 : 255 / ((1 << p.bps) - 1);
    const int perByte = 8 / p.bps;
    for (int x = 0; x < w; ++x) {
        const int v = src[x] / step;
        // The first pixel takes the highest bits: with 4 bits, x = 0 is shifted by 4 and x = 1 by
        // 0. The OR needs the row cleared beforehand.
        out[x / perByte] |= uint8_t(v << (8 - p.bps * (x % perByte + 1)));
    }
}

bool WriteImage(Handle& handle, const ImagePage& page) {
    TIFF* tif = handle.get();
    Prepared p = Prepare(page);
    const int w = p.image.width(), h = p.image.height();
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    if (p.compression == COMPRESSION_LZW && p.predictor != PREDICTOR_NONE)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
    if (page.dpiX > 0 && page.dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(page.dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(page.dpiY));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    std::vector<uint16_t> r, g, b;
    if (p.photometric == PHOTOMETRIC_PALETTE) {
        // The colour map must have 2^bps entries whatever the size of the palette, so unused ones
        // stay black. The factor 257 widens 8 bits to 16 exactly: 255 becomes 65535.
        const int n = 1 << p.bps;
        r.assign(size_t(n), 0), g.assign(size_t(n), 0), b.assign(size_t(n), 0);
        for (int i = 0; i < n && i < p.palette.size(); ++i) {
            r[size_t(i)] = uint16_t(qRed(p.palette[i]) * 257);
            g[size_t(i)] = uint16_t(qGreen(p.palette[i]) * 257);
            b[size_t(i)] = uint16_t(qBlue(p.palette[i]) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "Filomat");
    // Rounded up to whole bytes: 10 pixels of 4 bits take 40 bits, or 5 bytes.
    const qint64 rowBytes = (qint64(w) * p.bps * p.spp + 7) / 8;
    // A bilevel page is one G4 strip; other pages strips of about 64 KB.
    constexpr qint64 StripBytes = 64 * 1024;
    uint32_t rps = p.compression == COMPRESSION_CCITTFAX4
                       ? uint32_t(h)
                       : uint32_t(std::max<qint64>(1, StripBytes / std::max<qint64>(1, rowBytes)));
    // A strip is not made taller than the page. Rows of 300 bytes would give 65536 / 300 = 218
    // rows, which a page of 100 rows reduces to 100.
    if (rps == 0 || rps > uint32_t(h)) rps = uint32_t(h);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
    std::vector<uint8_t> strip(size_t(rowBytes * rps));
    for (uint32_t first = 0, k = 0; first < uint32_t(h); first += rps, ++k) {
        // The last strip may hold fewer rows, and only those are handed to libtiff.
        const uint32_t rows = std::min(rps, uint32_t(h) - first);
        for (uint32_t i = 0; i < rows; ++i)
            PackRow(p, int(first + i), strip.data() + i * rowBytes, rowBytes);
        if (TIFFWriteEncodedStrip(tif, k, strip.data(), tmsize_t(rows * rowBytes)) < 0)
            return false;
    }
    return TIFFWriteDirectory(tif) == 1;
}

} // namespace

void WriteDirectories(const QString& path, bool append, const std::function<bool(Handle&)>& write,
                      const char* newFileMode) {
    QFileInfo info(path);
    // A missing or empty file has no chain to extend, so an append to it goes the way of a new
    // file below.
    if (append && info.isFile() && info.size() > 0) {
        IfdChain chain = WalkIfds(path);
        if (chain.loops)
            CodecError::Corrupted(path,
                                  QStringLiteral("its page chain loops; pages cannot be appended"));
        // The length and the link bytes are taken before libtiff opens the file, since RollBack
        // needs them as they were.
        const qint64 size = info.size();
        QByteArray nextField;
        for (const auto& [at, bytes] : chain.fields)
            if (at == chain.lastNextField && bytes.size() == chain.nextFieldSize) nextField = bytes;
        if (nextField.isEmpty())
            nextField = ReadBytes(path, chain.lastNextField, chain.nextFieldSize);
        // Without the complete old link an append could not be undone, so it is refused before
        // anything is written.
        if (nextField.size() != chain.nextFieldSize) CodecError::Corrupted(path);
        QString detail;
        bool ok = false;
        {
            Handle handle(path, "a");
            if (!handle) {
                detail = handle.TakeMessages();
                if (!QFileInfo(path).isWritable()) detail = QStringLiteral("Permission denied");
                CodecError::WriteFailure(path, detail);
            }
            handle.KnowChain(chain); // libtiff walks the chain again to link the new page
            ok = write(handle);
            // Close runs even after a failed write, and its result counts too, because data may
            // still be flushed there. The messages are taken afterwards to include those of
            // closing.
            ok = handle.Close() && ok;
            detail = handle.TakeMessages();
        }
        // The handle's block has ended here, so libtiff no longer holds the file when RollBack
        // changes it.
        if (!ok) {
            if (!RollBack(path, chain, nextField, size))
                detail += QStringLiteral("; the file could not be restored");
            CodecError::WriteFailure(
                path, detail.isEmpty() ? QString::fromLocal8Bit(strerror(errno)) : detail);
        }
        return;
    }
    // The target is left alone until Commit, which is reached only when both writing and closing
    // succeeded.
    AtomicFile::Pending temp(path, CodecUtil::WriteFailureOf(path));
    Handle handle(temp.path(), newFileMode);
    if (!handle) CodecError::WriteFailure(path, handle.TakeMessages());
    bool ok = write(handle);
    ok = handle.Close() && ok;
    if (!ok) CodecError::WriteFailure(path, handle.TakeMessages());
    temp.Commit();
}

bool WriteImageDirectory(Handle& out, const ImagePage& page) {
    return WriteImage(out, page);
}

void WritePage(const QString& path, const ImagePage& page, bool append) {
    if (page.image.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    WriteDirectories(path, append, [&](Handle& h) { return WriteImage(h, page); });
}

} // namespace TiffCodec
