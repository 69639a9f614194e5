#pragma once
// TIFF samples of the widths and kinds the common paths do not read: unsigned
// samples of 2 to 32 bits in colour (and of 17 to 32 bits in grey), signed
// integers, and floating point of 16, 32 and 64 bits; grey, RGB (alpha
// composited over white) and CMYK. Converted to what the image component holds:
// grey of more than 8 bits as 16-bit grey, everything else at 8 bits a channel.
#include <QImage>
#include <cstdint>

typedef struct tiff TIFF;

namespace TiffCodec {

struct SampleLayout {
    int width = 0, height = 0;
    int bps = 8, spp = 1;
    int sampleFormat = 1; // SAMPLEFORMAT_*
    int photometric = 1;  // as read (MINISWHITE, MINISBLACK, RGB or SEPARATED)
    int planes = 1;       // 1 contiguous, spp when planar
    int alpha = 0;        // 0 none, 1 associated, 2 unassociated
    qint64 rowBytes = 0;  // of one row of one plane
};

// Whether ReadSamples reads this kind of sample in this colour space.
bool ReadsSamples(int photometric, int bps, int spp, int sampleFormat, int inkSet);

// The page of the decoded planes in buf (plane p at p * height * rowBytes).
// colorCount is set to what the page holds. Returns a null image when out of memory.
QImage ReadSamples(TIFF* tif, const SampleLayout& l, const uint8_t* buf, int* colorCount);

} // namespace TiffCodec
