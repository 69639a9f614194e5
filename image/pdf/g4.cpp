/*
 * Turns a one-bit page into bare CCITT G4 data and back by having libtiff write and then read a
 * one-strip TIFF held in a string. Encode lets libtiff compress the rows, reopens the bytes and
 * takes the strip out raw; Decode puts the data in raw as the strip, reopens and reads it decoded.
 * Both close the writing handle before they rewind the Memory and open the reading one, since the
 * file is complete only then. A step that fails gives an empty result, and libtiff's messages are
 * silenced meanwhile.
 */
#include "image/pdf/g4.h"

#include <tiffio.h>

#include <cstring>
#include <string>

namespace {
// A TIFF file in a string, for libtiff's client I/O.
struct Memory {
    std::string bytes;
    // The file position shared by the callbacks. It outlives TIFFClose, so it is set back to 0
    // before the bytes are opened again.
    toff_t at = 0;
};
tsize_t readProc(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<Memory*>(h);
    // Also keeps the unsigned subtraction below from wrapping round.
    if (m->at >= m->bytes.size()) return 0;
    const tsize_t k = std::min<tsize_t>(n, tsize_t(m->bytes.size() - m->at));
    std::memcpy(buf, m->bytes.data() + m->at, size_t(k));
    m->at += toff_t(k);
    return k;
}
tsize_t writeProc(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<Memory*>(h);
    // Grows the string only for a write past its end: libtiff goes back to fill in offsets, and
    // those writes must overwrite. With 8 bytes, 4 written at 4 leave the size alone, 2 written at
    // 10 make it 12.
    if (m->bytes.size() < m->at + toff_t(n)) m->bytes.resize(size_t(m->at + toff_t(n)));
    std::memcpy(m->bytes.data() + m->at, buf, size_t(n));
    m->at += toff_t(n);
    return n;
}
toff_t seekProc(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    m->at = base + off;
    return m->at;
}
// Nothing to release: the caller owns the Memory and still needs its bytes after TIFFClose.
int closeProc(thandle_t) { return 0; }
toff_t sizeProc(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
// 0 says the file cannot be mapped, so libtiff reads through readProc.
int mapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void unmapProc(thandle_t, tdata_t, toff_t) {}

TIFF* open(Memory& m, const char* mode) {
    return TIFFClientOpen("memory", mode, &m, readProc, writeProc, seekProc, closeProc, sizeProc,
                          mapProc, unmapProc);
}
void quiet(const char*, const char*, va_list) {}
// The handlers are global to libtiff; the destructor restores the former ones on each return path.
struct QuietLibtiff {
    TIFFErrorHandler e = TIFFSetErrorHandler(quiet), w = TIFFSetWarningHandler(quiet);
    ~QuietLibtiff() {
        TIFFSetErrorHandler(e);
        TIFFSetWarningHandler(w);
    }
};
} // namespace

namespace G4 {

QByteArray Encode(const QImage& page) {
    if (page.format() != QImage::Format_Mono || page.isNull()) return {};
    QuietLibtiff q;
    Memory m;
    TIFF* t = open(m, "w");
    if (!t) return {};
    const int w = page.width(), h = page.height();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip for the whole page, so that strip 0 is the complete G4 data.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    bool ok = true;
    // Rows here are padded to whole bytes, QImage's to four: 10 pixels take 2 bytes here and 4
    // there, hence the copy row by row.
    const tsize_t rowBytes = (w + 7) / 8;
    QByteArray strip(rowBytes * h, '\0');
    // Index 0 is white: with a colour table whose entry 0 is black the bits flip.
    const bool flip = page.colorCount() >= 2 && qGray(page.color(0)) < qGray(page.color(1));
    for (int y = 0; y < h; ++y) {
        char* row = strip.data() + y * rowBytes;
        std::memcpy(row, page.constScanLine(y), size_t(rowBytes));
        if (flip)
            for (tsize_t i = 0; i < rowBytes; ++i)
                row[i] = char(~row[i]);
    }
    ok = TIFFWriteEncodedStrip(t, 0, strip.data(), strip.size()) >= 0 && TIFFWriteDirectory(t);
    TIFFClose(t);
    if (!ok) return {};
    m.at = 0;
    TIFF* r = open(m, "r");
    if (!r) return {};
    toff_t* counts = nullptr;
    QByteArray out;
    if (TIFFGetField(r, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
        out.resize(qsizetype(counts[0]));
        if (TIFFReadRawStrip(r, 0, out.data(), out.size()) != tsize_t(out.size())) out.clear();
    }
    TIFFClose(r);
    return out;
}

QImage Decode(const QByteArray& data, int width, int height) {
    if (width <= 0 || height <= 0 || data.isEmpty()) return {};
    QuietLibtiff q;
    // A one-strip G4 TIFF around the data, then libtiff decodes it.
    Memory m;
    TIFF* t = open(m, "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    // Stored without being decoded; damaged data can only show in the reading below.
    const bool ok = TIFFWriteRawStrip(t, 0, const_cast<char*>(data.constData()), data.size()) >= 0 &&
                    TIFFWriteDirectory(t);
    TIFFClose(t);
    if (!ok) return {};
    m.at = 0;
    TIFF* r = open(m, "r");
    if (!r) return {};
    QImage img(width, height, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const tsize_t rowBytes = (width + 7) / 8;
    QByteArray strip(rowBytes * height, '\0');
    const bool decoded = TIFFReadEncodedStrip(r, 0, strip.data(), strip.size()) == strip.size();
    TIFFClose(r);
    if (!decoded) return {};
    for (int y = 0; y < height; ++y) {
        std::memcpy(img.scanLine(y), strip.constData() + y * rowBytes, size_t(rowBytes));
    }
    return img;
}

} // namespace G4
