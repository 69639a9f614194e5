// Copying a TIFF page into another TIFF file without decoding it: the tags are
// copied and the compressed strips or tiles moved as they are.
#include "image/codecs/codecutil.h"
#include "image/codecs/tiffcodec.h"

#include <QFile>
#include <QFileInfo>
#include <tiffio.h>
#include <vector>

namespace TiffCodec {

namespace {

bool RawCopyable(TIFF* tif) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!KnownLossless(compression)) return false;
    uint32_t w = 0, h = 0;
    return TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
           TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && w && h;
}

// The tags libtiff keeps in fields of its own, copied by name.
void CopyCoreTags(TIFF* in, TIFF* out) {
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH,
                       TIFFTAG_ROWSPERSTRIP, TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH,
                       TIFFTAG_IMAGEDEPTH, TIFFTAG_TILEDEPTH, TIFFTAG_T4OPTIONS,
                       TIFFTAG_T6OPTIONS}) {
        uint32_t v;
        if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
    }
    for (ttag_t tag :
         {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC,
          TIFFTAG_FILLORDER, TIFFTAG_ORIENTATION, TIFFTAG_PLANARCONFIG, TIFFTAG_RESOLUTIONUNIT,
          TIFFTAG_PREDICTOR, TIFFTAG_THRESHHOLDING, TIFFTAG_INKSET, TIFFTAG_SAMPLEFORMAT,
          TIFFTAG_YCBCRPOSITIONING, TIFFTAG_MINSAMPLEVALUE, TIFFTAG_MAXSAMPLEVALUE}) {
        uint16_t v;
        if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
    }
    for (ttag_t tag :
         {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION, TIFFTAG_XPOSITION, TIFFTAG_YPOSITION}) {
        float v;
        if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
    }
    for (ttag_t tag : {TIFFTAG_SMINSAMPLEVALUE, TIFFTAG_SMAXSAMPLEVALUE}) {
        double v;
        if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
    }
    uint16_t *r, *g, *b;
    if (TIFFGetField(in, TIFFTAG_COLORMAP, &r, &g, &b))
        TIFFSetField(out, TIFFTAG_COLORMAP, r, g, b);
    uint16_t count = 0, *extra = nullptr;
    if (TIFFGetField(in, TIFFTAG_EXTRASAMPLES, &count, &extra) && extra)
        TIFFSetField(out, TIFFTAG_EXTRASAMPLES, count, extra);
    uint16_t spp = 1;
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &spp);
    if (TIFFGetField(in, TIFFTAG_TRANSFERFUNCTION, &r, &g, &b)) {
        if (spp - count > 1)
            TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, r, g, b);
        else
            TIFFSetField(out, TIFFTAG_TRANSFERFUNCTION, r);
    }
    for (ttag_t tag : {TIFFTAG_YCBCRSUBSAMPLING, TIFFTAG_HALFTONEHINTS, TIFFTAG_PAGENUMBER}) {
        uint16_t one = 0, two = 0;
        if (TIFFGetField(in, tag, &one, &two)) TIFFSetField(out, tag, one, two);
    }
}

// Every other tag the directory has (libtiff's custom values: ICC profile, WhitePoint,
// XMP, text tags, private tags it read without knowing them), by the field's own shape.
void CopyCustomTags(TIFF* in, TIFF* out) {
    const int n = TIFFGetTagListCount(in);
    for (int i = 0; i < n; ++i) {
        const uint32_t tag = TIFFGetTagListEntry(in, i);
        const TIFFField* f = TIFFFieldWithTag(in, tag);
        if (!f) continue;
        const TIFFDataType type = TIFFFieldDataType(f);
        // Offsets of other directories mean nothing in the new file.
        if (type == TIFF_IFD || type == TIFF_IFD8 || tag == TIFFTAG_EXIFIFD ||
            tag == TIFFTAG_GPSIFD || tag == TIFFTAG_INTEROPERABILITYIFD || tag == TIFFTAG_SUBIFD)
            continue;
        const int readCount = TIFFFieldReadCount(f);
        if (tag == TIFFTAG_DOTRANGE) { // libtiff hands it out as two values
            uint16_t one = 0, two = 0;
            if (TIFFGetField(in, tag, &one, &two)) TIFFSetField(out, tag, one, two);
        } else if (TIFFFieldPassCount(f)) {
            void* data = nullptr;
            if (readCount == TIFF_VARIABLE2) {
                uint32_t c = 0;
                if (TIFFGetField(in, tag, &c, &data) && data) TIFFSetField(out, tag, c, data);
            } else {
                uint16_t c = 0;
                if (TIFFGetField(in, tag, &c, &data) && data) TIFFSetField(out, tag, c, data);
            }
        } else if (type == TIFF_ASCII || readCount > 1 || readCount == TIFF_SPP) {
            void* data = nullptr;
            if (TIFFGetField(in, tag, &data) && data) TIFFSetField(out, tag, data);
        } else if (readCount == 1) {
            switch (TIFFFieldSetGetSize(f)) {
            case 1: {
                uint8_t v = 0;
                if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, int(v));
                break;
            }
            case 2: {
                uint16_t v = 0;
                if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, int(v));
                break;
            }
            case 4:
                if (type == TIFF_FLOAT || type == TIFF_RATIONAL || type == TIFF_SRATIONAL) {
                    float v = 0;
                    if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, double(v));
                } else {
                    uint32_t v = 0;
                    if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
                }
                break;
            case 8:
                if (type == TIFF_DOUBLE || type == TIFF_RATIONAL || type == TIFF_SRATIONAL) {
                    double v = 0;
                    if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
                } else {
                    uint64_t v = 0;
                    if (TIFFGetField(in, tag, &v)) TIFFSetField(out, tag, v);
                }
                break;
            default:
                break;
            }
        }
    }
}

} // namespace

bool ReadRawPieces(TIFF* tif, const QString& src, std::vector<QByteArray>* pieces, Handle& in) {
    pieces->clear();
    if (!RawCopyable(tif)) return false;
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t* counts = nullptr;
    if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) ||
        !counts)
        CodecError::Corrupted(src, QStringLiteral("no strip sizes"));
    const qint64 fileSize = qint64(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
    qint64 total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (counts[i] == 0 || qint64(counts[i]) > fileSize - total) {
            pieces->clear();
            return false;
        }
        total += qint64(counts[i]);
        QByteArray piece(qsizetype(counts[i]), Qt::Uninitialized);
        tmsize_t n = tiled ? TIFFReadRawTile(tif, i, piece.data(), piece.size())
                           : TIFFReadRawStrip(tif, i, piece.data(), piece.size());
        if (n < 0) CodecError::Corrupted(src, in.TakeMessages());
        piece.truncate(qsizetype(n));
        pieces->push_back(piece);
    }
    return true;
}

// The EXIF directory of the current directory of in, written into out ahead of the page
// that points at it; its offset in out, 0 when the page has none (or it does not read).
// in is back on its page afterwards; out starts a new directory for the page.
uint64_t CopyExifDirectory(TIFF* in, TIFF* out) {
    uint64_t exif = 0;
    if (!TIFFGetField(in, TIFFTAG_EXIFIFD, &exif) || exif == 0) return 0;
    const uint64_t page = TIFFCurrentDirOffset(in);
    uint64_t at = 0;
    if (TIFFReadEXIFDirectory(in, exif)) {
        TIFFCreateEXIFDirectory(out);
        CopyCustomTags(in, out);
        if (!TIFFWriteCustomDirectory(out, &at)) at = 0;
        TIFFCreateDirectory(out);
    }
    TIFFSetSubDirectory(in, page);
    return at;
}

bool WriteRawDirectory(TIFF* in, TIFF* out, const std::vector<QByteArray>& pieces,
                       std::optional<PageNumber> number) {
    const uint64_t exif = CopyExifDirectory(in, out);
    CopyCoreTags(in, out);
    CopyCustomTags(in, out);
    if (exif) TIFFSetField(out, TIFFTAG_EXIFIFD, exif);
    TIFFSetField(out, TIFFTAG_SUBFILETYPE, 0);
    if (number) TIFFSetField(out, TIFFTAG_PAGENUMBER, number->index, number->count);
    const bool tiled = TIFFIsTiled(in);
    for (uint32_t i = 0; i < uint32_t(pieces.size()); ++i) {
        // libtiff writes raw data as it is given; it only takes it through a non-const pointer.
        void* data = const_cast<char*>(pieces[i].constData());
        const tmsize_t size = pieces[i].size();
        tmsize_t n = tiled ? TIFFWriteRawTile(out, i, data, size) : TIFFWriteRawStrip(out, i, data, size);
        if (n != size) return false;
    }
    return TIFFWriteDirectory(out) == 1;
}

namespace {
// Whether the existing file path stores its numbers big-endian.
bool BigEndianFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(1) == "M";
}
} // namespace

void CopyPage(const QString& src, int page, const QString& dst, bool append) {
    IfdChain chain = WalkIfds(src);
    if (page < 0 || page >= chain.offsets.size())
        CodecError::BadPage(src, page, int(chain.offsets.size()));
    Handle in(src, "rm");
    if (!in) CodecError::Corrupted(src, in.TakeMessages());
    if (!TIFFSetSubDirectory(in.get(), chain.offsets[page]))
        CodecError::Corrupted(src, in.TakeMessages());
    TIFF* tif = in.get();
    // Samples wider than a byte are stored in their file's byte order: raw, they go only
    // into a file of the same order (a new file takes the source's).
    const bool big = TIFFIsBigEndian(tif);
    const QFileInfo target(dst);
    uint16_t bits = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    const bool otherOrder =
        append && target.isFile() && target.size() > 0 && BigEndianFile(dst) != big;
    // Read all compressed pieces first, so a bad source leaves the target untouched.
    std::vector<QByteArray> data;
    if ((bits > 8 && otherOrder) || !ReadRawPieces(tif, src, &data, in)) {
        ImagePage decoded = DecodeDirectory(tif, src, in);
        WritePage(dst, decoded, append);
        return;
    }
    WriteDirectories(
        dst, append, [&](Handle& out) { return WriteRawDirectory(tif, out.get(), data); },
        big ? "wb" : "wl");
}

} // namespace TiffCodec
