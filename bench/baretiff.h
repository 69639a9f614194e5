// libtiff alone: the baselines the benchmarks measure themselves against.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Writes one bilevel page of packed rows (min-is-white, (w + 7) / 8 bytes a row) as a
// single G4 strip into the next directory of tif.
inline void G4Directory(TIFF* tif, const uint8_t* rows, uint32_t w, uint32_t h, float dpi) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(rows), tmsize_t((w + 7) / 8) * h);
    TIFFWriteDirectory(tif);
}

// Writes one bilevel page as a single G4 strip; mode "w" starts the file, "a" appends
// the page to it.
inline void BareG4Write(const QString& path, const char* mode, const uint8_t* rows, uint32_t w,
                        uint32_t h, float dpi = 300.0f) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    if (!tif) return;
    G4Directory(tif, rows, w, h, dpi);
    TIFFClose(tif);
}

// The current directory of in, its main tags and its compressed strips as they are,
// written as the next directory of out.
inline void RawStripDirectory(TIFF* in, TIFF* out, std::vector<char>& buf) {
    uint32_t w = 0, h = 0, rps = 0;
    uint16_t bps = 1, spp = 1, comp = 1, photo = 0, unit = RESUNIT_INCH;
    float xr = 0, yr = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(in, TIFFTAG_ROWSPERSTRIP, &rps);
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &comp);
    TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photo);
    TIFFGetField(in, TIFFTAG_XRESOLUTION, &xr);
    TIFFGetField(in, TIFFTAG_YRESOLUTION, &yr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rps);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(out, TIFFTAG_COMPRESSION, comp);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photo);
    if (xr > 0 && yr > 0) {
        TIFFSetField(out, TIFFTAG_XRESOLUTION, xr);
        TIFFSetField(out, TIFFTAG_YRESOLUTION, yr);
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
    }
    for (uint32_t s = 0; s < TIFFNumberOfStrips(in); ++s) {
        buf.resize(size_t(TIFFRawStripSize(in, s)));
        const tmsize_t n = TIFFReadRawStrip(in, s, buf.data(), tmsize_t(buf.size()));
        TIFFWriteRawStrip(out, s, buf.data(), n);
    }
    TIFFWriteDirectory(out);
}

// Flushes a file to the disk, as every file the program writes is before it is used.
inline void FlushFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Page `page` of src appended to dst with its compressed strips as they are.
inline void BareRawAppend(const QString& src, int page, const QString& dst) {
    TIFF* in = TIFFOpen(QFile::encodeName(src).constData(), "r");
    TIFF* out = TIFFOpen(QFile::encodeName(dst).constData(), "a");
    if (in && out && TIFFSetDirectory(in, tdir_t(page))) {
        std::vector<char> buf;
        RawStripDirectory(in, out, buf);
    }
    if (out) TIFFClose(out);
    if (in) TIFFClose(in);
}

// The pages of src in the given order, their compressed strips copied into a new file
// dst, the source's directories read once (their offsets noted on the way), then flushed
// with its folder, as a file that replaces another is.
inline void BareRawRewrite(const QString& src, const QString& dst, const std::vector<int>& order) {
    TIFF* in = TIFFOpen(QFile::encodeName(src).constData(), "r");
    TIFF* out = TIFFOpen(QFile::encodeName(dst).constData(), "w");
    if (in && out) {
        std::vector<toff_t> offsets;
        do
            offsets.push_back(TIFFCurrentDirOffset(in));
        while (TIFFReadDirectory(in));
        std::vector<char> buf;
        for (int page : order)
            if (TIFFSetSubDirectory(in, offsets[size_t(page)])) RawStripDirectory(in, out, buf);
    }
    if (out) TIFFClose(out);
    if (in) TIFFClose(in);
    FlushFile(dst);
    FlushFile(QFileInfo(dst).absolutePath());
}

} // namespace bench
