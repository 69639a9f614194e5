#pragma once
// Helpers shared by the codecs: the errors they raise, bounds-checked reading of
// a byte buffer, whole-file replacement through a temporary file beside the
// target, and small image utilities.
#include "system/atomicfile.h"
#include "system/error.h"
#include "image/imagecodec.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

namespace CodecError {
constexpr int OutOfMemory = 7;
constexpr int FileNotFound = 53;
constexpr int WriteFailed = 75;
constexpr int BadFormat = 321;
constexpr int InvalidPage = 380;
constexpr int Corrupt = 31036;

[[noreturn]] void Missing(const QString& path);
[[noreturn]] void Unsupported(const QString& path, const QString& detail = QString());
[[noreturn]] void Corrupted(const QString& path, const QString& detail = QString());
[[noreturn]] void TooLarge(const QString& path, qint64 width, qint64 height);
[[noreturn]] void WriteFailure(const QString& path, const QString& detail = QString());
[[noreturn]] void BadPage(const QString& path, int page, int count);
// Refuses a page whose size is zero, negative or beyond Codecs::MaxPixels.
void CheckSize(const QString& path, qint64 width, qint64 height);
// Refuses a page whose header promises more than its data can hold: a page of
// `decodedBytes` from `dataBytes` of data coded at most `maxRatio` to one. Pages
// up to `floorBytes` pass whatever their data (for codings without a useful bound).
void CheckData(const QString& path, qint64 width, qint64 height, qint64 decodedBytes,
               qint64 dataBytes, qint64 maxRatio, qint64 floorBytes = 0);
} // namespace CodecError

// Reads little- and big-endian numbers from a buffer; every read outside the
// buffer throws a corrupt-file error naming the file.
class ByteView {
public:
    ByteView(const QByteArray& data, const QString& name)
        : p_(reinterpret_cast<const uint8_t*>(data.constData())), n_(data.size()), name_(name) {}
    ByteView(const uint8_t* data, qint64 size, const QString& name)
        : p_(data), n_(size), name_(name) {}
    qint64 size() const { return n_; }
    const uint8_t* data() const { return p_; }
    const QString& name() const { return name_; }
    uint8_t u8(qint64 at) const {
        need(at, 1);
        return p_[at];
    }
    uint16_t le16(qint64 at) const {
        need(at, 2);
        return uint16_t(p_[at] | p_[at + 1] << 8);
    }
    uint32_t le32(qint64 at) const {
        need(at, 4);
        return uint32_t(p_[at]) | uint32_t(p_[at + 1]) << 8 | uint32_t(p_[at + 2]) << 16 |
               uint32_t(p_[at + 3]) << 24;
    }
    uint16_t be16(qint64 at) const {
        need(at, 2);
        return uint16_t(p_[at] << 8 | p_[at + 1]);
    }
    uint32_t be32(qint64 at) const {
        need(at, 4);
        return uint32_t(p_[at]) << 24 | uint32_t(p_[at + 1]) << 16 | uint32_t(p_[at + 2]) << 8 |
               uint32_t(p_[at + 3]);
    }
    void need(qint64 at, qint64 count) const {
        if (at < 0 || count < 0 || at > n_ || count > n_ - at)
            CodecError::Corrupted(name_, QStringLiteral("unexpected end of data"));
    }

private:
    const uint8_t* p_;
    qint64 n_;
    QString name_;
};

// Appends little- and big-endian numbers to a buffer.
inline void PutLe16(QByteArray& out, unsigned v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void PutLe32(QByteArray& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}
inline void PutBe16(QByteArray& out, unsigned v) {
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

namespace CodecUtil {
// A file of one page, decoded on demand by `decode` (given the path).
class OnePageSource : public ImageSource {
public:
    using Decoder = std::function<ImagePage(const QString& path)>;
    OnePageSource(const QString& path, const QString& format, Decoder decode)
        : path_(path), format_(format), decode_(std::move(decode)) {}
    QString Format() const override { return format_; }
    int PageCount() const override { return 1; }
    ImagePage ReadPage(int page) override {
        if (page != 0) CodecError::BadPage(path_, page, 1);
        return decode_(path_);
    }

private:
    QString path_, format_;
    Decoder decode_;
};

// The page a drawing child process left in the PPM file `ppm`, as a drawn page at dpi
// (its size checked before the pixels are read). Errors name path, the drawing's file.
ImagePage DrawnPageFromPpm(const QString& path, const QString& ppm, double dpi);
// Reads a whole file (53 when missing, 321 when it cannot be read).
QByteArray ReadFile(const QString& path);
// How a failed replacement of an image file is reported (AtomicFile): "Cannot write
// image file: PATH (REASON)".
AtomicFile::Failure WriteFailureOf(const QString& path);
// Writes bytes to a temporary file beside path, reads them back and renames it over path.
void ReplaceFile(const QString& path, const QByteArray& bytes);

// Shrinks a file back to size (after a failed append). Returns false on failure.
bool TruncateFile(const QString& path, qint64 size);

// Bilevel pages are Format_Mono; those in black and white are kept with index 0
// white and 1 black (the fax convention). Converts MonoLSB and flips a
// black-on-0 table.
void NormaliseBilevel(QImage& image);
// Clears the bits and bytes beyond the width in each row (Qt leaves them as memory
// held them, and some writers copy whole bytes or whole rows).
void ClearPadding(QImage& image);
// True when a 1-bit image's table holds exactly black and white (either order).
bool IsBlackAndWhite(const QImage& mono);
// True when a table of two colours holds exactly black and white (either order).
bool IsBlackAndWhiteTable(const QList<QRgb>& table);
// True when every colour of the table is a grey (r == g == b).
bool IsGreyTable(const QList<QRgb>& table);
// The colour index of pixel x on a line of bit planes, plane 0 the lowest bit.
inline int PlanarIndex(const uint8_t* line, qint64 bytesPerPlane, int planes, int x) {
    int index = 0;
    for (int p = 0; p < planes; ++p)
        index |= ((line[p * bytesPerPlane + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
    return index;
}
// The EGA/VGA 16-colour default palette.
const QList<QRgb>& Ega16();
// Dots per inch from Qt's dots per metre, rounded to 0.01.
double DpiFromDpm(int dotsPerMeter);
int DpmFromDpi(double dpi);
} // namespace CodecUtil
