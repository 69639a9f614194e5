// Samples of any width and kind into grey or RGB (see tiffsamples.h).
#include "image/codecs/tiffsamples.h"

#include <QtNumeric>
#include <QFloat16>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tiffio.h>

namespace TiffCodec {
namespace {

// Sample `index` of a row as a number. libtiff leaves 16-, 24-, 32- and 64-bit
// samples in the machine's byte order; other widths are packed, first bit first.
double RawSample(const uint8_t* row, qint64 index, int bps, int format) {
    // memcpy is used because a row need not be aligned for the wider types. The default case
    // stands for 64 bits, the one other float width that ReadsSamples accepts.
    if (format == SAMPLEFORMAT_IEEEFP) {
        switch (bps) {
        case 16: {
            qfloat16 h;
            std::memcpy(&h, row + index * 2, 2);
            return double(float(h));
        }
        case 32: {
            float f;
            std::memcpy(&f, row + index * 4, 4);
            return double(f);
        }
        default: {
            double d;
            std::memcpy(&d, row + index * 8, 8);
            return d;
        }
        }
    }
    uint64_t v = 0;
    switch (bps) {
    case 8:
        v = row[index];
        break;
    case 16: {
        uint16_t s;
        std::memcpy(&s, row + index * 2, 2);
        v = s;
        break;
    }
    case 24: {
        const uint8_t* p = row + index * 3;
        // The first byte is the lowest: bytes 01 02 03 give 0x030201.
        v = uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16;
        break;
    }
    case 32: {
        uint32_t s;
        std::memcpy(&s, row + index * 4, 4);
        v = s;
        break;
    }
    default: {
        // With 12-bit samples, index 1 begins at bit 12: p is one byte into the row, first is 4,
        // and the two bytes gathered need no shift, just the mask 0xFFF. For the widths
        // ReadsSamples accepts at most five bytes are gathered, so v does not overflow.
        const qint64 bit = index * bps;
        const uint8_t* p = row + (bit >> 3);
        const int first = int(bit & 7), bytes = (first + bps + 7) / 8;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | p[i];
        v = (v >> (bytes * 8 - first - bps)) & ((uint64_t(1) << bps) - 1);
    }
    }
    if (format == SAMPLEFORMAT_INT) {
        // Flipping the sign bit and then subtracting its weight extends the sign: the 8-bit value
        // 0xFF becomes 0x7F, and 127 - 128 is -1.
        const uint64_t sign = uint64_t(1) << (bps - 1);
        return double(int64_t(v ^ sign) - int64_t(sign)); // sign-extended
    }
    return double(v);
}

// Maps raw samples to 0..1: unsigned and signed integers over their full range,
// floating point from the file's SMin/SMaxSampleValue, else 0..1 when the page
// stays within it, else the page's own lowest to highest value.
struct Scale {
    // span is a divisor and must stay above zero; each branch of ScaleOf sees to that.
    double low = 0, span = 1;
    double operator()(double v) const {
        // Infinity maps to 1, minus infinity and NaN to 0. Without this a NaN would pass through
        // clamp and reach lround.
        if (!std::isfinite(v)) return v > 0 ? 1.0 : 0.0;
        return std::clamp((v - low) / span, 0.0, 1.0);
    }
};

// colourChannels leaves alpha out, so that alpha values cannot stretch the range of the colours.
Scale ScaleOf(TIFF* tif, const SampleLayout& l, const uint8_t* buf, int colourChannels) {
    Scale s;
    if (l.sampleFormat == SAMPLEFORMAT_UINT) {
        s.span = double((uint64_t(1) << l.bps) - 1);
        return s;
    }
    if (l.sampleFormat == SAMPLEFORMAT_INT) {
        // For 8 bits, low is -128 and span 255, so -128 maps to 0 and 127 to 1.
        s.low = -std::ldexp(1.0, l.bps - 1);
        s.span = std::ldexp(1.0, l.bps) - 1;
        return s;
    }
    double lo = 0, hi = 0;
    if (TIFFGetField(tif, TIFFTAG_SMINSAMPLEVALUE, &lo) &&
        TIFFGetField(tif, TIFFTAG_SMAXSAMPLEVALUE, &hi) && std::isfinite(lo) &&
        std::isfinite(hi) && hi > lo) {
        s.low = lo, s.span = hi - lo;
        return s;
    }
    // Reset, since a failed or unusable tag pair may have left values here. The range starts at
    // 0..1 and can only widen: samples from 0.2 to 5 are scaled over 0..5, samples from -2 to 0.5
    // over -2..1.
    lo = 0, hi = 1;
    const qint64 planeBytes = l.rowBytes * l.height;
    for (int y = 0; y < l.height; ++y)
        for (int c = 0; c < colourChannels; ++c) {
            const uint8_t* row = buf + (l.planes > 1 ? c * planeBytes : 0) + y * l.rowBytes;
            for (int x = 0; x < l.width; ++x) {
                const double v = RawSample(row, l.planes > 1 ? x : qint64(x) * l.spp + c,
                                           l.bps, l.sampleFormat);
                if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
            }
        }
    s.low = lo, s.span = hi - lo;
    return s;
}

} // namespace

// The other functions rely on these limits: RawSample on the float widths, ScaleOf on shifts of at
// most 32. One signed bit is refused, and grey is taken only without extra samples.
bool ReadsSamples(int photometric, int bps, int spp, int sampleFormat, int inkSet) {
    const bool kind = (sampleFormat == SAMPLEFORMAT_UINT && bps >= 1 && bps <= 32) ||
                      (sampleFormat == SAMPLEFORMAT_INT && bps >= 2 && bps <= 32) ||
                      (sampleFormat == SAMPLEFORMAT_IEEEFP && (bps == 16 || bps == 32 || bps == 64));
    if (!kind) return false;
    if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK)
        return spp == 1;
    if (photometric == PHOTOMETRIC_RGB) return spp >= 3;
    return photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && spp >= 4;
}

QImage ReadSamples(TIFF* tif, const SampleLayout& l, const uint8_t* buf, int* colorCount) {
    const bool grey =
        l.photometric == PHOTOMETRIC_MINISWHITE || l.photometric == PHOTOMETRIC_MINISBLACK;
    const bool cmyk = l.photometric == PHOTOMETRIC_SEPARATED;
    const int channels = grey ? 1 : cmyk ? 4 : l.alpha ? 4 : 3;
    const Scale scale = ScaleOf(tif, l, buf, grey ? 1 : cmyk ? 4 : 3);
    const qint64 planeBytes = l.rowBytes * l.height;
    // Sample c of pixel x is found at x in plane c, or at x * spp + c when the samples are
    // interleaved. Samples beyond the channels read are skipped.
    const auto value = [&](int x, int y, int c) {
        const uint8_t* row = buf + (l.planes > 1 ? c * planeBytes : 0) + y * l.rowBytes;
        const double raw =
            RawSample(row, l.planes > 1 ? x : qint64(x) * l.spp + c, l.bps, l.sampleFormat);
        // alpha is an unsigned fraction of its full range whatever the colour's scale
        if (c == 3 && l.alpha && !cmyk)
            return l.sampleFormat == SAMPLEFORMAT_IEEEFP
                       ? std::clamp(raw, 0.0, 1.0)
                       : Scale{l.sampleFormat == SAMPLEFORMAT_INT ? scale.low : 0, scale.span}(raw);
        return scale(raw);
    };
    if (grey) {
        const bool wide = l.bps > 8;
        QImage img(l.width, l.height, wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
        if (img.isNull()) return img;
        const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
        for (int y = 0; y < l.height; ++y) {
            uchar* dst = img.scanLine(y);
            for (int x = 0; x < l.width; ++x) {
                double v = value(x, y, 0);
                // Inverting after scaling works alike for every sample kind, because v is already
                // within 0..1.
                if (invert) v = 1 - v;
                if (wide)
                    reinterpret_cast<quint16*>(dst)[x] = quint16(std::lround(v * 65535));
                else
                    dst[x] = uchar(std::lround(v * 255));
            }
        }
        *colorCount = wide ? 65536 : 256;
        return img;
    }
    QImage img(l.width, l.height, QImage::Format_RGB888);
    if (img.isNull()) return img;
    for (int y = 0; y < l.height; ++y) {
        uchar* dst = img.scanLine(y);
        for (int x = 0; x < l.width; ++x) {
            double v[4] = {0, 0, 0, 1};
            for (int c = 0; c < channels; ++c)
                v[c] = value(x, y, c);
            // CMYK: ink 0.2 with black 0.5 gives 0.8 * 0.5 = 0.4, stored as 102. Unassociated
            // colour 0.5 with alpha 0.4 gives 0.2 + 0.6 = 0.8, stored as 204. The cap at 1 is for
            // associated colour that exceeds its alpha.
            for (int c = 0; c < 3; ++c) {
                double out;
                if (cmyk)
                    out = (1 - v[c]) * (1 - v[3]);
                else if (l.alpha)
                    // over white: unassociated colour is first multiplied by alpha
                    out = std::min(1.0, (l.alpha == 2 ? v[c] * v[3] : v[c]) + 1 - v[3]);
                else
                    out = v[c];
                dst[3 * x + c] = uchar(std::lround(out * 255));
            }
        }
    }
    *colorCount = 16777216;
    return img;
}

} // namespace TiffCodec
