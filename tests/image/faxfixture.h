#pragma once
// Fax pages for the tests of damaged files: written whole or with their data cut short.
#include <QFile>
#include <QImage>
#include <QString>
#include <tiffio.h>
#include <vector>

namespace FaxFixture {
// A page of diagonal stripes: every row holds black and white.
inline QImage Stripes(int w, int h) {
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({0xFFFFFFFF, 0xFF000000});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, ((x / 7 + y / 5) % 3) == 0 ? 1 : 0);
    return img;
}

// Writes img as one fax strip of the compression, whole or cut to `keep` of its bytes.
inline bool WriteFax(const QString& path, const QImage& img, uint16_t compression, uint32_t t4,
                     double keep) {
    // encode once into memory, then write the strip's raw bytes, cut
    QByteArray coded;
    {
        const QString whole = path + QStringLiteral(".whole");
        TIFF* tif = TIFFOpen(QFile::encodeName(whole).constData(), "w");
        if (!tif) return false;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, t4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(img.height()));
        std::vector<uint8_t> rows;
        const int rowBytes = (img.width() + 7) / 8;
        for (int y = 0; y < img.height(); ++y)
            rows.insert(rows.end(), img.constScanLine(y), img.constScanLine(y) + rowBytes);
        const bool ok = TIFFWriteEncodedStrip(tif, 0, rows.data(), tmsize_t(rows.size())) >= 0;
        TIFFClose(tif);
        if (!ok) return false;
        tif = TIFFOpen(QFile::encodeName(whole).constData(), "r");
        if (!tif) return false;
        coded.resize(qsizetype(TIFFGetStrileByteCount(tif, 0)));
        TIFFReadRawStrip(tif, 0, coded.data(), coded.size());
        TIFFClose(tif);
        QFile::remove(whole);
    }
    coded.truncate(qsizetype(coded.size() * keep));
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, t4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(img.height()));
    const bool ok = TIFFWriteRawStrip(tif, 0, coded.data(), coded.size()) >= 0;
    TIFFClose(tif);
    return ok;
}

} // namespace FaxFixture
