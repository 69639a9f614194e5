// JPEG writing through libjpeg, a row at a time: each row of the page is turned
// into grey or RGB samples as it is compressed, and the compressed data goes
// straight to the file beside the target, so that memory stays bounded whatever
// the page's size (a whole-page conversion of a 20,000 x 20,000 page would take
// gigabytes).
#include "image/codecs/backends.h"
#include "image/codecs/codecutil.h"
#include "system/atomicfile.h"

#include <QImage>
#include <QFile>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace JpegFormat {
namespace {

// mgr must stay the first member: libjpeg knows only its address, and OnError casts that back to
// the whole struct.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's own handler would end the process. This one keeps the text and jumps back into
// Compress; it must not return, as libjpeg does not expect to go on after an error.
void OnError(j_common_ptr c) {
    auto* trap = reinterpret_cast<ErrorTrap*>(c->err);
    (*c->err->format_message)(c, trap->message);
    std::longjmp(trap->jump, 1);
}
// Drops warnings and trace messages, which libjpeg would otherwise print to stderr.
void OnMessage(j_common_ptr, int) {}

bool IsGreyPage(const QImage& img) {
    return img.format() == QImage::Format_Grayscale8 ||
           img.format() == QImage::Format_Grayscale16 || img.depth() == 1 ||
           (img.format() == QImage::Format_Indexed8 && CodecUtil::IsGreyTable(img.colorTable()));
}

// Row y of the page as 8-bit grey (channels 1) or RGB (channels 3) samples.
void Row(const QImage& img, int y, int channels, uint8_t* out) {
    const int w = img.width();
    const uchar* src = img.constScanLine(y);
    // Stores one pixel as one or three samples. Grey is Qt's weighted mean, so pure red gives 255
    // * 11 / 32 = 87. Alpha is ignored.
    const auto put = [&](int x, QRgb c) {
        if (channels == 1)
            out[x] = uint8_t(qGray(c));
        else
            out[3 * x] = uint8_t(qRed(c)), out[3 * x + 1] = uint8_t(qGreen(c)),
                    out[3 * x + 2] = uint8_t(qBlue(c));
    };
    switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
        const QList<QRgb> table = img.colorTable();
        // Entries missing from the table default to white for 0 and black for 1.
        const QRgb c0 = table.value(0, 0xFFFFFFFF), c1 = table.value(1, 0xFF000000);
        const bool lsb = img.format() == QImage::Format_MonoLSB;
        for (int x = 0; x < w; ++x) {
            // Pixel 10 lies in byte 1: shifted down by 2 for MonoLSB, by 5 for Mono.
            const int bit = lsb ? (src[x >> 3] >> (x & 7)) & 1 : (src[x >> 3] >> (7 - (x & 7))) & 1;
            put(x, bit ? c1 : c0);
        }
        return;
    }
    case QImage::Format_Indexed8: {
        const QList<QRgb> table = img.colorTable();
        for (int x = 0; x < w; ++x)
            put(x, table.value(src[x], 0xFF000000));
        return;
    }
    case QImage::Format_Grayscale8:
        // Writing one sample a pixel is right because IsGreyPage gives both greyscale formats a
        // single channel.
        for (int x = 0; x < w; ++x)
            out[x] = src[x];
        return;
    case QImage::Format_Grayscale16: {
        const auto* s = reinterpret_cast<const quint16*>(src);
        // 65535 / 255 is 257, and adding 128 rounds to the nearest level: 65535 gives 255 and
        // 32768 gives 128.
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t((s[x] + 128) / 257);
        return;
    }
    case QImage::Format_RGB888:
        for (int x = 0; x < w; ++x)
            put(x, qRgb(src[3 * x], src[3 * x + 1], src[3 * x + 2]));
        return;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: {
        const auto* s = reinterpret_cast<const QRgb*>(src);
        for (int x = 0; x < w; ++x)
            put(x, s[x]);
        return;
    }
    default: {
        // Converts this row alone. The copy has to stay alive through the loop, since s points
        // into it.
        const QImage one = img.copy(0, y, w, 1).convertToFormat(QImage::Format_RGB32);
        const auto* s = reinterpret_cast<const QRgb*>(one.constScanLine(0));
        for (int x = 0; x < w; ++x)
            put(x, s[x]);
        return;
    }
    }
}

// Compresses the page into file; false with trap->message set on failure.
bool Compress(const ImagePage& page, std::FILE* file, ErrorTrap* trap) {
    const QImage& img = page.image;
    const int channels = IsGreyPage(img) ? 1 : 3;
    // Made before setjmp, so a jump back does not skip its destructor. Row makes no libjpeg calls,
    // so no jump can cut through its Qt objects either.
    std::vector<uint8_t> row(size_t(img.width()) * size_t(channels));
    jpeg_compress_struct c;
    // The error manager has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    c.err = jpeg_std_error(&trap->mgr);
    trap->mgr.error_exit = OnError;
    trap->mgr.emit_message = OnMessage;
    // Returns 0 when the trap is set, and nonzero when OnError jumps here from one of the libjpeg
    // calls below.
    if (setjmp(trap->jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = JDIMENSION(img.width());
    c.image_height = JDIMENSION(img.height());
    c.input_components = channels;
    c.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Picks its settings from in_color_space, so that must be set before; quality and density come
    // after, or the defaults would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    // The density fields have 16 bits, and the upper limit keeps the rounded value within them.
    // Without a usable resolution libjpeg's default stays.
    if (page.dpiX > 0 && page.dpiY > 0 && page.dpiX < 65535 && page.dpiY < 65535) {
        c.density_unit = 1; // dots per inch
        c.X_density = UINT16(page.dpiX + 0.5);
        c.Y_density = UINT16(page.dpiY + 0.5);
    }
    jpeg_start_compress(&c, TRUE);
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < img.height(); ++y) {
        Row(img, y, channels, row.data());
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Writes out what libjpeg still buffers, so a failure here also goes through the trap.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

} // namespace

// Compresses into the pending file and replaces the target only at Commit, so a failure before
// that leaves the old file as it was.
void Write(const QString& path, const ImagePage& page) {
    if (page.image.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    if (page.image.width() > JPEG_MAX_DIMENSION || page.image.height() > JPEG_MAX_DIMENSION)
        CodecError::WriteFailure(path, QStringLiteral("a JPEG page is at most %1 pixels a side")
                                           .arg(JPEG_MAX_DIMENSION));
    AtomicFile::Pending temp(path, CodecUtil::WriteFailureOf(path));
    std::FILE* file = std::fopen(QFile::encodeName(temp.path()).constData(), "wb");
    if (!file) CodecError::WriteFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
    ErrorTrap trap{};
    const bool compressed = Compress(page, file, &trap);
    // Data may still sit in the stdio buffer, and a full disk may show only when it is flushed.
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    // Saved at once because fclose may change errno.
    const int error = errno;
    std::fclose(file);
    // Both failures are raised only after fclose, since a throw before it would leave the file
    // open. libjpeg's message comes first, as it names the cause more closely.
    if (!compressed) CodecError::WriteFailure(path, QString::fromLocal8Bit(trap.message));
    if (!written) CodecError::WriteFailure(path, QString::fromLocal8Bit(std::strerror(error)));
    temp.Commit();
}

} // namespace JpegFormat
