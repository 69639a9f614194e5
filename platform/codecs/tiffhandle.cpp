// The IFD chain walker and the libtiff handle with captured messages.
#include "platform/codecs/codecutil.h"
#include "platform/codecs/tiffcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <cstdarg>
#include <cstdio>
#include <tiffio.h>

namespace TiffCodec {

// '*' marks classic TIFF and '+' BigTIFF; the zero byte stands after it in little-endian (II)
// files and before it in big-endian (MM) ones.
bool IsTiffSignature(const QByteArray& head) {
    if (head.size() < 4) return false;
    return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
           head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

namespace {
// Reads an unsigned number of up to eight bytes: 01 02 is 258 in big-endian order and 513 in
// little-endian.
quint64 Number(const uchar* p, int size, bool big) {
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint64(p[big ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return v;
}
} // namespace

// Follows the links between directories without libtiff. A damaged link ends the walk but keeps
// the directories found before it; only a file without a single readable one is an error.
IfdChain WalkIfds(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile()) CodecError::Missing(path);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Unsupported(path, f.errorString());
    const qint64 fileSize = f.size();
    QByteArray head = f.read(16);
    if (!IsTiffSignature(head)) CodecError::Unsupported(path, QStringLiteral("not a TIFF file"));
    const bool big = head[0] == 'M';
    const bool bigTiff = head[2] == '+' || head[3] == '+';
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    IfdChain chain;
    chain.nextFieldSize = bigTiff ? 8 : 4;
    quint64 offset;
    if (bigTiff) {
        if (head.size() < 16) CodecError::Corrupted(path, QStringLiteral("short BigTIFF header"));
        offset = Number(h + 8, 8, big);
        // Until a directory has been accepted, the last link is the one in the header.
        chain.lastNextField = 8;
    } else {
        if (head.size() < 8) CodecError::Corrupted(path, QStringLiteral("short TIFF header"));
        offset = Number(h + 4, 4, big);
        chain.lastNextField = 4;
    }
    const int countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12;
    QSet<quint64> seen;
    while (offset != 0) {
        // A link back to a known directory would keep the walk going for ever.
        if (seen.contains(offset)) {
            chain.loops = true;
            break;
        }
        if (offset >= quint64(fileSize) || chain.offsets.size() >= 65535) break;
        if (!f.seek(qint64(offset))) break;
        QByteArray c = f.read(countSize);
        if (c.size() != countSize) break;
        quint64 count = Number(reinterpret_cast<const uchar*>(c.constData()), countSize, big);
        // The link stands behind the entries: a classic directory at 8 with 10 entries has it at 8
        // + 2 + 120 = 130.
        quint64 nextAt = offset + countSize + count * entrySize;
        if (count == 0 || count > 65535 || nextAt + chain.nextFieldSize > quint64(fileSize)) break;
        seen.insert(offset);
        chain.offsets.append(offset);
        // Moved only once the directory has passed the tests, so it names the link field of the
        // last one in the list.
        chain.lastNextField = nextAt;
        if (!f.seek(qint64(nextAt))) break;
        QByteArray n = f.read(chain.nextFieldSize);
        if (n.size() != chain.nextFieldSize) break;
        offset = Number(reinterpret_cast<const uchar*>(n.constData()), chain.nextFieldSize, big);
    }
    if (chain.offsets.isEmpty())
        CodecError::Corrupted(path, QStringLiteral("no readable image directory"));
    return chain;
}

// Gathers libtiff's errors for one handle. libtiff keeps a bare pointer to it, so it must outlive
// the open file.
struct Handle::Messages {
    QStringList errors;
    static int Collect(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        auto* self = static_cast<Messages*>(user);
        // Only the first eight messages are kept, so a badly damaged file cannot fill the list.
        if (self->errors.size() < 8) {
            QString line = QString::fromLocal8Bit(text);
            // libtiff often passes the file's name as the module; a name that exists as a file is
            // left out of the text.
            if (module && *module && !QFileInfo::exists(QString::fromLocal8Bit(module)))
                line = QString::fromLocal8Bit(module) + QStringLiteral(": ") + line;
            self->errors.append(line);
        }
        // A non-zero result tells libtiff that the message is dealt with and needs no global
        // handler.
        return 1;
    }
    static int Ignore(TIFF*, void*, const char*, const char*, va_list) { return 1; }
};

namespace {
void SilenceGlobalHandlers() {
    static bool done = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)done;
}
} // namespace

// The handlers go into the options before opening, so errors of the opening itself are caught too.
// The options can be freed straight afterwards. A failed open leaves tif_ null, which users of the
// handle have to test.
Handle::Handle(const QString& path, const char* mode) : messages_(new Messages) {
    SilenceGlobalHandlers();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &Messages::Collect, messages_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &Messages::Ignore, messages_.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 30);
    tif_ = TIFFOpenExt(QFile::encodeName(path).constData(), mode, opts);
    TIFFOpenOptionsFree(opts);
}

Handle::~Handle() {
    if (tif_) TIFFClose(tif_);
}

// TIFFClose returns nothing, so an error inside it shows only as a new message; hence the count
// taken before. A handle that is not open gives false.
bool Handle::Close() {
    if (!tif_) return false;
    int before = int(messages_->errors.size());
    bool ok = TIFFFlush(tif_) == 1;
    TIFFClose(tif_);
    tif_ = nullptr;
    return ok && messages_->errors.size() == before;
}

// Emptying the list makes the next call report only what happened since.
QString Handle::TakeMessages() {
    QString text = messages_->errors.join(QStringLiteral("; "));
    messages_->errors.clear();
    return text;
}

} // namespace TiffCodec
