/*
 * Raises the codecs' errors and does the file and image chores they share. The error helpers build
 * a message and throw, so a codec can check its input and go straight on. CheckSize and CheckData
 * return when the header's claims are believable, and are meant to run before buffers of that size
 * are allocated. The bilevel helpers work together: NormaliseBilevel leaves a black and white page
 * with 1 as black, and IsBlackAndWhite tells whether a page's two colours are such a pair.
 */
#include "image/codecs/codecutil.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CodecError {
void Missing(const QString& path) {
    throw Error(FileNotFound, QStringLiteral("File not found: %1").arg(path));
}
void Unsupported(const QString& path, const QString& detail) {
    QString text = QStringLiteral("Unsupported or unreadable image file: %1").arg(path);
    if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
    throw Error(BadFormat, text);
}
void Corrupted(const QString& path, const QString& detail) {
    QString text = QStringLiteral("Corrupt or truncated image file: %1").arg(path);
    if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
    throw Error(Corrupt, text);
}
void TooLarge(const QString& path, qint64 width, qint64 height) {
    throw Error(OutOfMemory, QStringLiteral("Image too large to load: %1 (%2 x %3 pixels)")
                                 .arg(path)
                                 .arg(width)
                                 .arg(height));
}
void WriteFailure(const QString& path, const QString& detail) {
    QString text = QStringLiteral("Cannot write image file: %1").arg(path);
    if (!detail.isEmpty()) text += QStringLiteral(" (%1)").arg(detail);
    throw Error(WriteFailed, text);
}
void BadPage(const QString& path, int page, int count) {
    throw Error(
        InvalidPage,
        QStringLiteral("Invalid page number %1: %2 has %3 page(s)").arg(page).arg(path).arg(count));
}
void CheckSize(const QString& path, qint64 width, qint64 height) {
    if (width <= 0 || height <= 0)
        Corrupted(path, QStringLiteral("image size %1 x %2").arg(width).arg(height));
    // Dividing the limit by height, which is positive by now, avoids the overflow that width *
    // height could cause. The separate limit on each side stops a page that is very long but only
    // a few pixels across.
    if (width > Codecs::MaxPixels / height || width > 0x7FFFFF || height > 0x7FFFFF)
        TooLarge(path, width, height);
}
void CheckData(const QString& path, qint64 width, qint64 height, qint64 decodedBytes,
               qint64 dataBytes, qint64 maxRatio, qint64 floorBytes) {
    if (decodedBytes <= floorBytes) return;
    // A caller may have subtracted a header longer than the file; that counts as no data.
    if (dataBytes < 0) dataBytes = 0;
    // The division rounds up: 1000 decoded bytes at 255 to one need (1000 + 254) / 255 = 4 bytes
    // of data, and 3 are refused.
    if (dataBytes >= (decodedBytes + maxRatio - 1) / maxRatio) return;
    Corrupted(path, QStringLiteral("%1 bytes of image data cannot hold %2 x %3 pixels")
                        .arg(dataBytes)
                        .arg(width)
                        .arg(height));
}
} // namespace CodecError

namespace CodecUtil {
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A directory is not a file here, so it too is reported as missing.
    if (!QFileInfo(path).isFile()) CodecError::Missing(path);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Unsupported(path, f.errorString());
    QByteArray bytes = f.readAll();
    // readAll returns what it got before a failure, so without this test a partial read would pass
    // for the whole file.
    if (f.error() != QFileDevice::NoError) CodecError::Unsupported(path, f.errorString());
    return bytes;
}

AtomicFile::Failure WriteFailureOf(const QString& path) {
    return [path](int, const QString& reason) { CodecError::WriteFailure(path, reason); };
}

void ClearPadding(QImage& image) {
    if (image.isNull()) return;
    const qint64 bits = qint64(image.width()) * image.depth();
    const qint64 full = bits / 8, line = image.bytesPerLine();
    const int used = int(bits % 8);
    // Rows that end exactly at the width have nothing to clear; leaving here also avoids scanLine,
    // which would detach a shared image.
    if (full + (used ? 1 : 0) >= line && used == 0) return;
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    // A row 10 pixels wide at 1 bit has full = 1 and used = 2: keep is 0xC0 with the leftmost
    // pixel in the high bit, or 0x03 for MonoLSB. Byte 1 is masked and the bytes from 2 on are
    // zeroed.
    const uchar keep = lsb ? uchar((1u << used) - 1) : uchar(0xFF00u >> used);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        qint64 from = full;
        if (used) row[from++] &= keep;
        if (from < line) std::memset(row + from, 0, size_t(line - from));
    }
}

void ReplaceFile(const QString& path, const QByteArray& bytes) {
    AtomicFile::ReplaceWithBytes(path, bytes, WriteFailureOf(path));
}

bool TruncateFile(const QString& path, qint64 size) {
    return ::truncate(QFile::encodeName(path).constData(), off_t(size)) == 0;
}

bool IsBlackAndWhiteTable(const QList<QRgb>& table) {
    if (table.size() != 2) return false;
    // Alpha is forced to opaque so that only the colours are compared.
    QRgb a = table[0] | 0xFF000000, b = table[1] | 0xFF000000;
    return (a == 0xFFFFFFFF && b == 0xFF000000) || (a == 0xFF000000 && b == 0xFFFFFFFF);
}

bool IsBlackAndWhite(const QImage& mono) {
    return mono.depth() == 1 && IsBlackAndWhiteTable(mono.colorTable());
}

void NormaliseBilevel(QImage& image) {
    if (image.format() == QImage::Format_MonoLSB)
        image = image.convertToFormat(QImage::Format_Mono);
    if (image.format() != QImage::Format_Mono) return;
    // Without a table of two colours the bits are taken as 0 white, 1 black, and stay as they are.
    if (image.colorCount() != 2) image.setColorTable({0xFFFFFFFF, 0xFF000000});
    if (IsBlackAndWhite(image) && (image.color(0) | 0xFF000000) == 0xFF000000) {
        // Pixels and table are flipped together, so the picture looks the same. Tables of other
        // colours are left alone.
        image.invertPixels();
        image.setColorTable({0xFFFFFFFF, 0xFF000000});
    }
}

bool IsGreyTable(const QList<QRgb>& table) {
    // An empty table counts as grey.
    for (QRgb c : table)
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

const QList<QRgb>& Ega16() {
    static const QList<QRgb> table = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA,
                                      0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
                                      0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                      0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
    return table;
}

double DpiFromDpm(int dotsPerMeter) {
    if (dotsPerMeter <= 0) return 0;
    // 11811 dots per metre is 299.9994 dpi, which rounds to 300; DpmFromDpi turns 300 back into
    // 11811. Zero means unknown in both directions.
    return std::round(dotsPerMeter * 0.0254 * 100.0) / 100.0;
}
int DpmFromDpi(double dpi) {
    return dpi > 0 ? int(std::lround(dpi / 0.0254)) : 0;
}
ImagePage DrawnPageFromPpm(const QString& path, const QString& ppm, double dpi) {
    QImageReader reader(ppm, "ppm");
    const QSize size = reader.size();
    // A PPM that is absent or has no readable header gives an invalid size, which is how a drawing
    // that produced nothing shows up.
    if (!size.isValid()) CodecError::Corrupted(path, QStringLiteral("nothing drawn"));
    CodecError::CheckSize(path, size.width(), size.height());
    const QImage image = reader.read();
    if (image.isNull()) CodecError::Corrupted(path, reader.errorString());
    ImagePage out;
    out.image = image.convertToFormat(QImage::Format_RGB32);
    out.drawn = true;
    out.dpiX = out.dpiY = dpi;
    out.bitsPerPixel = 24;
    out.colorCount = 16777216;
    return out;
}

} // namespace CodecUtil
