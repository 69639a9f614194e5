// libFuzzer target for our own codecs: every input is decoded as PCX, as a DCX
// (its table and each page), as TGA and as GEM IMG; what decodes is encoded and
// decoded again. An input that starts as a TIFF goes through our TIFF decoding
// (alpha over white, grey and palette of odd depths, the byte-count checks) from
// an in-memory file. Errors are the expected outcome for most inputs.
#include "image/codecs/owncodecs.h"
#include "image/codecs/tiffcodec.h"
#include "system/error.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {
void RoundTrip(const ImagePage& page, QByteArray (*encode)(const ImagePage&),
               ImagePage (*decode)(const QByteArray&, const QString&)) {
    if (qint64(page.image.width()) * page.image.height() > 1 << 16) return; // keep each run quick
    const ImagePage back = decode(encode(page), QStringLiteral("round trip"));
    if (back.image.size() != page.image.size()) __builtin_trap();
}

template <typename F> void Try(F step) {
    try {
        step();
    } catch (const Error&) {
    }
}
// The input as a file, for libtiff: one in-memory file, rewritten for each input.
QString AsFile(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("fuzz-input", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return {};
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

void DecodeTiff(const QByteArray& bytes, const uint8_t* data, size_t size) {
    if (!TiffCodec::IsTiffSignature(bytes.left(4))) return;
    const QString path = AsFile(data, size);
    if (path.isEmpty()) return;
    auto source = TiffCodec::Open(path);
    for (int p = 0; p < source->PageCount() && p < 4; ++p)
        Try([&] { source->ReadPage(p); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = QStringLiteral("fuzz input");
    Try([&] { RoundTrip(PcxCodec::Decode(bytes, name), PcxCodec::Encode, PcxCodec::Decode); });
    Try([&] { RoundTrip(TgaCodec::Decode(bytes, name), TgaCodec::Encode, TgaCodec::Decode); });
    Try([&] { RoundTrip(GemCodec::Decode(bytes, name), GemCodec::Encode, GemCodec::Decode); });
    Try([&] {
        const QList<quint32> offsets = DcxCodec::PageOffsets(bytes, bytes.size(), name);
        for (int i = 0; i < offsets.size() && i < 4; ++i) {
            const qint64 end = DcxCodec::PageEnd(offsets, i, bytes.size());
            Try([&] { PcxCodec::Decode(bytes.mid(offsets[i], end - offsets[i]), name); });
        }
        (void)DcxCodec::TableCapacity(offsets);
    });
    Try([&] { DecodeTiff(bytes, data, size); });
    PcxCodec::LooksLikePcx(bytes);
    TgaCodec::LooksLikeTga(bytes.left(18), bytes.right(26), bytes.size());
    GemCodec::LooksLikeGem(bytes.left(16));
    return 0;
}
