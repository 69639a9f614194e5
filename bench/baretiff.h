// libtiff alone: the page-writing baseline the benchmarks measure themselves against.
#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <tiffio.h>

namespace bench {

// Writes one bilevel page of packed rows (min-is-white, (w + 7) / 8 bytes a row) as a
// single G4 strip; mode "w" starts the file, "a" appends the page to it.
inline void BareG4Write(const QString& path, const char* mode, const uint8_t* rows, uint32_t w,
                        uint32_t h, float dpi = 300.0f) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    if (!tif) return;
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
    TIFFClose(tif);
}

} // namespace bench
