// Truevision TGA: colour-mapped, true-colour and grey images, raw or RLE
// (packets may run across scan lines), from either origin.
#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"

#include <cstring>
#include <vector>

namespace TgaCodec {

// Recognises, reads and writes TGA images, turning file bytes into an ImagePage and back. The
// format has no magic number at its start, so recognition accepts the optional footer or else
// tests whether the header fields agree with each other. Decoding unpacks the pixels into one
// tightly packed buffer in file order, builds the image from it, then flips it to a top-left
// origin and may reduce it to one bit. Encoding brings the page to 8, 24 or 32 bits, then writes
// header, colour map, run-length packets and the same footer that recognition looks for.
bool LooksLikeTga(const QByteArray& head, const QByteArray& tail, qint64 fileSize) {
    // The footer is 26 bytes: 8 bytes of offsets, then 18 of signature. The explicit length keeps
    // the closing NUL in the comparison.
    if (tail.size() == 26 && tail.mid(8) == QByteArray("TRUEVISION-XFILE.\0", 18)) return true;
    if (head.size() < 18 || fileSize < 18) return false;
    const ByteView v(head, QString());
    const int cmapType = v.u8(1), type = v.u8(2), cmapBits = v.u8(7), depth = v.u8(16),
              desc = v.u8(17);
    const int w = v.le16(12), h = v.le16(14);
    if (cmapType > 1 || w == 0 || h == 0 || (desc & 0xC0)) return false;
    // Bit 3 marks run-length coding, so type 9 is tested as type 1 and type 10 as type 2.
    const int base = type & ~8;
    if (type != base && type != base + 8) return false;
    if (base == 1)
        return cmapType == 1 && depth == 8 &&
               (cmapBits == 15 || cmapBits == 16 || cmapBits == 24 || cmapBits == 32);
    if (base == 2) return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (base == 3) return depth == 8;
    return false;
}

namespace {
QRgb MapColour(const uint8_t* p, int bits) {
    if (bits == 15 || bits == 16) {
        const int v = p[0] | p[1] << 8;
        // Scales 5 bits to 8 so that 31 becomes 255 and 16 becomes 131. The top bit of the 16 is
        // ignored, and the result is opaque.
        return qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
    }
    if (bits == 32) return qRgba(p[2], p[1], p[0], p[3]);
    return qRgb(p[2], p[1], p[0]);
}
} // namespace

ImagePage Decode(const QByteArray& data, const QString& name) {
    ByteView v(data, name);
    if (v.size() < 18) CodecError::Corrupted(name, QStringLiteral("short TGA header"));
    const int idLength = v.u8(0), cmapType = v.u8(1), type = v.u8(2);
    const int cmapFirst = v.le16(3), cmapLength = v.le16(5), cmapBits = v.u8(7);
    const int w = v.le16(12), h = v.le16(14), depth = v.u8(16), desc = v.u8(17);
    const int base = type & 7;
    const bool rle = type & 8;
    const bool valid = (base == 1 && cmapType == 1 && depth == 8) ||
                       (base == 2 && (depth == 15 || depth == 16 || depth == 24 || depth == 32)) ||
                       (base == 3 && depth == 8);
    // Since base keeps just three bits, a type such as 18 would pass as 2 without the test of the
    // higher bits.
    if (!valid || (type & ~15) || cmapType > 1)
        CodecError::Unsupported(name,
                                QStringLiteral("TGA type %1 with %2 bits").arg(type).arg(depth));
    CodecError::CheckSize(name, w, h);
    qint64 pos = 18 + idLength;
    QList<QRgb> table;
    if (cmapType == 1) {
        if (cmapBits != 15 && cmapBits != 16 && cmapBits != 24 && cmapBits != 32)
            CodecError::Corrupted(name,
                                  QStringLiteral("colour map entries of %1 bits").arg(cmapBits));
        const int entry = (cmapBits + 7) / 8;
        // The map is measured and stepped over for true-colour and grey files too, since their
        // pixels start after it.
        v.need(pos, qint64(cmapLength) * entry);
        if (base == 1) {
            // Pixel indices can be any byte, so all 256 entries exist and those the file leaves
            // out stay black. A map with cmapFirst 16 and cmapLength 16 fills entries 16 to 31;
            // entries past 255 are dropped.
            table.fill(qRgb(0, 0, 0), 256);
            for (int i = 0; i < cmapLength; ++i)
                if (cmapFirst + i < 256)
                    table[cmapFirst + i] = MapColour(v.data() + pos + i * entry, cmapBits);
        }
        pos += qint64(cmapLength) * entry;
    }
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    const int bytes = (depth + 7) / 8;
    const qint64 pixels = qint64(w) * h, total = pixels * bytes;
    if (!rle)
        v.need(pos, total);
    else if (pixels > (v.size() - pos) * 128)
        CodecError::Corrupted(name, QStringLiteral("image data ends early"));
    std::vector<uint8_t> raw(static_cast<size_t>(total));
    if (!rle) {
        std::memcpy(raw.data(), v.data() + pos, size_t(total));
    } else {
        qint64 done = 0;
        while (done < pixels) {
            const int header = v.u8(pos++);
            // A packet may promise more pixels than the image has left; the count is clipped so
            // that the copies below stay inside raw.
            const qint64 count = std::min<qint64>((header & 0x7F) + 1, pixels - done);
            if (header & 0x80) {
                v.need(pos, bytes);
                for (qint64 i = 0; i < count; ++i)
                    std::memcpy(raw.data() + (done + i) * bytes, v.data() + pos, size_t(bytes));
                pos += bytes;
            } else {
                v.need(pos, count * bytes);
                std::memcpy(raw.data() + done * bytes, v.data() + pos, size_t(count * bytes));
                // Steps over the packet's full length, not the clipped count. The two differ only
                // in the last packet, after which the loop ends.
                pos += ((header & 0x7F) + 1) * qint64(bytes);
            }
            done += count;
        }
    }

    ImagePage page;
    page.bitsPerPixel = depth;
    QImage img;
    // The low four bits of the descriptor count the alpha bits. When they are zero the fourth byte
    // carries no alpha, and the pixels are made opaque below.
    const bool alpha = depth == 32 && (desc & 0x0F) != 0;
    if (base == 1 || base == 3) {
        img = QImage(w, h, base == 1 ? QImage::Format_Indexed8 : QImage::Format_Grayscale8);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        // Copied row by row because QImage pads scan lines to 4 bytes: a row of 5 pixels takes 5
        // bytes in raw but 8 in the image.
        for (int y = 0; y < h; ++y)
            std::memcpy(img.scanLine(y), raw.data() + qint64(y) * w, size_t(w));
        if (base == 1) img.setColorTable(table);
        page.colorCount = base == 1 ? std::min(cmapLength, 256) : 256;
    } else {
        img = QImage(w, h,
                     alpha         ? QImage::Format_ARGB32
                     : depth == 24 ? QImage::Format_RGB888
                                   : QImage::Format_RGB32);
        if (img.isNull()) CodecError::TooLarge(name, w, h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = raw.data() + qint64(y) * w * bytes;
            uchar* dst = img.scanLine(y);
            // The file stores blue, green, red, while RGB888 wants red first.
            if (depth == 24) {
                for (int x = 0; x < w; ++x) {
                    dst[3 * x] = src[3 * x + 2];
                    dst[3 * x + 1] = src[3 * x + 1];
                    dst[3 * x + 2] = src[3 * x];
                }
            } else {
                auto* out = reinterpret_cast<QRgb*>(dst);
                for (int x = 0; x < w; ++x) {
                    const QRgb c = MapColour(src + x * bytes, depth);
                    out[x] = alpha ? c : (c | 0xFF000000);
                }
            }
        }
        page.colorCount = depth <= 16 ? 32768 : 16777216;
    }
    const bool top = desc & 0x20, rightToLeft = desc & 0x10;
    // Rows were stored in file order, so a descriptor without 0x20 needs a vertical flip and one
    // with 0x10 a horizontal one. This must precede the one-bit step, which reads the pixels from
    // img.
    if (!top || rightToLeft) img = img.mirrored(rightToLeft, !top);
    // A map of at most two colours may be a bilevel picture kept as bytes, as Encode writes them.
    // It becomes one-bit only if its colours prove to be black and white; otherwise the indexed
    // image stays.
    if (base == 1 && cmapFirst == 0 && cmapLength <= 2) {
        QImage mono(w, h, QImage::Format_Mono);
        mono.fill(0);
        for (int y = 0; y < h; ++y) {
            const uchar* src = img.constScanLine(y);
            uchar* dst = mono.scanLine(y);
            // The leftmost pixel goes into the highest bit: x = 10 sets 0x20 in byte 1.
            for (int x = 0; x < w; ++x)
                if (src[x] & 1) dst[x >> 3] |= uchar(0x80 >> (x & 7));
        }
        mono.setColorTable({table.value(0), table.value(1)});
        if (CodecUtil::IsBlackAndWhite(mono)) {
            CodecUtil::NormaliseBilevel(mono);
            img = mono;
            page.colorCount = 2;
            page.bitsPerPixel = 1;
        }
    }
    page.image = img;
    return page;
}

namespace {
// RLE packets of up to 128 pixels within one line.
void EncodeLine(QByteArray& out, const uint8_t* line, int pixels, int bytes) {
    auto same = [&](int a, int b) {
        return std::memcmp(line + a * bytes, line + b * bytes, size_t(bytes)) == 0;
    };
    for (int i = 0; i < pixels;) {
        int run = 1;
        while (i + run < pixels && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2) {
            out.append(char(0x80 | (run - 1)));
            out.append(reinterpret_cast<const char*>(line + i * bytes), bytes);
            i += run;
            continue;
        }
        int n = 1;
        // A literal stops before a pixel that equals its successor, so that the next pass can
        // start a run there.
        while (i + n < pixels && n < 128 && !(i + n + 1 < pixels && same(i + n, i + n + 1)))
            ++n;
        out.append(char(n - 1));
        out.append(reinterpret_cast<const char*>(line + i * bytes), n * bytes);
        i += n;
    }
}
} // namespace

QByteArray Encode(const ImagePage& page) {
    QImage img = page.image;
    int type, depth, cmapLength = 0;
    QList<QRgb> table;
    // One-bit pixels are widened to byte indices, because EncodeLine works on whole bytes. The
    // normalised table is passed along so that the indices keep their colours.
    if (img.depth() == 1) {
        CodecUtil::NormaliseBilevel(img);
        table = img.colorTable();
        img = img.convertToFormat(QImage::Format_Indexed8, table);
    }
    if (img.format() == QImage::Format_Indexed8) {
        table = img.colorTable();
        // Types 9, 10 and 11 are 1, 2 and 3 with the run-length bit set.
        type = 9, depth = 8, cmapLength = int(table.size());
    } else if (img.format() == QImage::Format_Grayscale8 ||
               img.format() == QImage::Format_Grayscale16) {
        img = img.convertToFormat(QImage::Format_Grayscale8);
        type = 11, depth = 8;
    } else if (img.hasAlphaChannel()) {
        img = img.convertToFormat(QImage::Format_ARGB32);
        type = 10, depth = 32;
    } else {
        img = img.convertToFormat(QImage::Format_RGB888);
        type = 10, depth = 24;
    }
    const int w = img.width(), h = img.height(), bytes = depth / 8;
    QByteArray out;
    // The fields up to the descriptor make up the 18-byte header, in the order whose offsets
    // Decode reads. The identifier length is zero, so the colour map or the pixels follow
    // directly.
    out.append(char(0));
    out.append(char(cmapLength ? 1 : 0));
    out.append(char(type));
    PutLe16(out, 0);
    PutLe16(out, unsigned(cmapLength));
    out.append(char(cmapLength ? 24 : 0));
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, unsigned(w));
    PutLe16(out, unsigned(h));
    out.append(char(depth));
    // For 32-bit pixels the 8 declares the alpha bits; without it Decode would treat the image as
    // opaque.
    out.append(char(0x20 | (depth == 32 ? 8 : 0))); // top-left origin
    // The table is empty for grey and true-colour images, so nothing is written for them.
    for (QRgb c : table) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
    }
    // Holds one row without QImage's padding, which must not reach the file.
    std::vector<uint8_t> line(size_t(w) * bytes);
    for (int y = 0; y < h; ++y) {
        const uchar* src = img.constScanLine(y);
        if (depth == 24)
            for (int x = 0; x < w; ++x) {
                line[size_t(3 * x)] = src[3 * x + 2];
                line[size_t(3 * x + 1)] = src[3 * x + 1];
                line[size_t(3 * x + 2)] = src[3 * x];
            }
        else
            std::memcpy(line.data(), src, line.size()); // ARGB32 in memory is B, G, R, A
        EncodeLine(out, line.data(), w, bytes);
    }
    // The two zero offsets say that there is no extension or developer area.
    PutLe32(out, 0);
    PutLe32(out, 0);
    out.append("TRUEVISION-XFILE.", 17);
    out.append(char(0));
    return out;
}

} // namespace TgaCodec
