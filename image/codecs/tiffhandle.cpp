// The IFD chain walker and the libtiff handle with captured messages.
#include "image/codecs/codecutil.h"
#include "image/codecs/tiffcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

namespace TiffCodec {

// The length of 4 is passed explicitly because each mark holds a zero byte: built as a plain C
// string, "MM\0*" would shrink to "MM" and match far too much. Both byte orders are accepted, for
// classic TIFF ('*') and BigTIFF ('+').
bool IsTiffSignature(const QByteArray& head) {
    if (head.size() < 4) return false;
    return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
           head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4));
}

namespace {
// Reads `size` bytes, at most 8, as an unsigned number. The bytes 01 02 give 0x0102 when big is
// set and 0x0201 when it is not.
quint64 Number(const uchar* p, int size, bool big) {
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint64(p[big ? i : size - 1 - i]) << (8 * (size - 1 - i));
    return v;
}
} // namespace

// Follows the chain from the header's first offset, storing each accepted directory's offset and
// the raw bytes of its count and next-offset fields, which Handle::KnowChain can later serve
// without a read. A damaged link ends the walk but keeps the pages before it; only a chain with no
// page at all is refused as corrupted.
IfdChain WalkIfds(const QString& path) {
    // Small positioned reads, unbuffered: a directory costs two reads of a few bytes.
    if (!QFileInfo(path).isFile()) CodecError::Missing(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) CodecError::Unsupported(path, QString::fromLocal8Bit(strerror(errno)));
    // Closes the descriptor however the function is left, including by an exception from the
    // checks below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // If fstat fails the size counts as 0, so no offset passes the range test and the file ends up
    // refused.
    const qint64 fileSize = ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
    uchar h[16] = {};
    const ssize_t headSize = ::pread(fd, h, sizeof h, 0);
    const QByteArray head(reinterpret_cast<const char*>(h), int(std::max<ssize_t>(headSize, 0)));
    if (!IsTiffSignature(head)) CodecError::Unsupported(path, QStringLiteral("not a TIFF file"));
    const bool big = head[0] == 'M';
    const bool bigTiff = head[2] == '+' || head[3] == '+';
    IfdChain chain;
    chain.nextFieldSize = bigTiff ? 8 : 4;
    quint64 offset;
    if (bigTiff) {
        if (head.size() < 16) CodecError::Corrupted(path, QStringLiteral("short BigTIFF header"));
        offset = Number(h + 8, 8, big);
        // Position of the field that holds the link to the next directory. It starts at the
        // header's own field and moves along with each accepted directory, so on return it is the
        // last one's.
        chain.lastNextField = 8;
    } else {
        if (head.size() < 8) CodecError::Corrupted(path, QStringLiteral("short TIFF header"));
        offset = Number(h + 4, 4, big);
        chain.lastNextField = 4;
    }
    const int countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12;
    QSet<quint64> seen;
    uchar field[8];
    while (offset != 0) {
        // Without this test a chain that points back to itself would run on until the page limit
        // refused the file; here the pages found so far are kept.
        if (seen.contains(offset)) {
            chain.loops = true;
            break;
        }
        if (offset >= quint64(fileSize)) break;
        // every page is counted, or the file refused: never a part shown as the whole
        if (chain.offsets.size() >= MaxTiffPages)
            CodecError::Unsupported(path, QStringLiteral("more than %1 pages").arg(MaxTiffPages));
        if (::pread(fd, field, size_t(countSize), off_t(offset)) != countSize) break;
        chain.fields.append({offset, QByteArray(reinterpret_cast<const char*>(field), countSize)});
        const quint64 count = Number(field, countSize, big);
        // A classic directory at 8 with 10 entries has its next field at 8 + 2 + 10 * 12 = 130. A
        // wild 8-byte count may wrap the product, but the next line rejects counts above 65535
        // before it looks at nextAt.
        const quint64 nextAt = offset + countSize + count * entrySize;
        if (count == 0 || count > 65535 || nextAt + chain.nextFieldSize > quint64(fileSize)) break;
        seen.insert(offset);
        // Added before the next field is read, so a directory whose link can't be read still
        // counts as a page.
        chain.offsets.append(offset);
        chain.lastNextField = nextAt;
        if (::pread(fd, field, size_t(chain.nextFieldSize), off_t(nextAt)) != chain.nextFieldSize)
            break;
        chain.fields.append(
            {nextAt, QByteArray(reinterpret_cast<const char*>(field), chain.nextFieldSize)});
        offset = Number(field, chain.nextFieldSize, big);
    }
    if (chain.offsets.isEmpty())
        CodecError::Corrupted(path, QStringLiteral("no readable image directory"));
    return chain;
}

// What libtiff reports for one handle, at most eight errors and eight warnings. Its address is
// given to libtiff as user data, so it must live until the TIFF is closed.
struct Handle::Messages {
    QStringList errors;
    static int Collect(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        auto* self = static_cast<Messages*>(user);
        if (self->errors.size() < 8) {
            QString line = QString::fromLocal8Bit(text);
            // The module is sometimes the file's own name, which would only clutter the text; a
            // codec's name is kept as a prefix.
            if (module && *module && !QFileInfo::exists(QString::fromLocal8Bit(module)))
                line = QString::fromLocal8Bit(module) + QStringLiteral(": ") + line;
            self->errors.append(line);
        }
        // Nonzero tells libtiff the message is dealt with, so it does not go on to the global
        // handler.
        return 1;
    }
    // Warnings are kept apart: most are harmless, but a fax decoder tells by one that
    // its data ended early.
    QStringList warnings;
    // The wording matters: ReadFaxStrip searches it for "Premature" and for "at line N" to tell
    // how many rows were decoded.
    static int Warn(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
        char text[512];
        vsnprintf(text, sizeof text, fmt, ap);
        auto* self = static_cast<Messages*>(user);
        if (self->warnings.size() < 8) self->warnings.append(QString::fromLocal8Bit(text));
        return 1;
    }
};

namespace {
void SilenceGlobalHandlers() {
    // The static initialiser runs once per process, even when several threads open their first
    // handle together.
    static bool done = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)done;
}
} // namespace

namespace {
// libtiff's file access through positioned reads and writes: the position is kept here,
// so a seek costs no system call, and a directory read is one read, not a seek and a read.
struct File {
    int fd = -1;
    quint64 pos = 0;
    quint64 size = 0;
    QHash<quint64, QByteArray> known; // fields of the chain read already, by offset
    quint64 knownEnd = 0;             // the size of the file they were read from
};

// A stored field is used only when both position and length match; a longer read starting at the
// same place goes to the file. At the end of the file or on an error the count returned is short,
// and pos moves by just that much.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<File*>(h);
    if (!f->known.isEmpty()) {
        const auto it = f->known.constFind(f->pos);
        if (it != f->known.constEnd() && it->size() == n) {
            memcpy(buf, it->constData(), size_t(n));
            f->pos += quint64(n);
            return n;
        }
    }
    tmsize_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(f->fd, static_cast<char*>(buf) + done, size_t(n - done),
                                  off_t(f->pos + quint64(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += r;
    }
    f->pos += quint64(done);
    return done;
}

// Any failure returns -1 and leaves pos where it was, even if some bytes were already written.
// Writes starting at or past knownEnd keep the stored fields, since they cannot touch them.
tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<File*>(h);
    if (f->pos < f->knownEnd) f->known.clear(); // the old file changes: read it afresh
    tmsize_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(f->fd, static_cast<const char*>(buf) + done, size_t(n - done),
                                   off_t(f->pos + quint64(done)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return -1;
        done += w;
    }
    f->pos += quint64(done);
    f->size = std::max(f->size, f->pos);
    return done;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<File*>(h);
    const qint64 base = whence == SEEK_CUR ? qint64(f->pos) : whence == SEEK_END ? qint64(f->size) : 0;
    // The offset arrives unsigned, so a step back is a huge number until cast: from pos 100,
    // SEEK_CUR with -4 gives 96. Seeking past the end is allowed and leaves size alone until
    // something is written.
    const qint64 to = base + qint64(off);
    if (to < 0) return toff_t(-1);
    f->pos = quint64(to);
    return toff_t(to);
}

int CloseProc(thandle_t h) {
    auto* f = static_cast<File*>(h);
    const int r = f->fd >= 0 ? ::close(f->fd) : 0;
    // Marks the file closed, so a second call does not close a descriptor number that may since
    // have been reused.
    f->fd = -1;
    return r;
}

toff_t SizeProc(thandle_t h) {
    return static_cast<File*>(h)->size;
}

int MapProc(thandle_t, void**, toff_t*) {
    return 0; // never mapped: a file cut short under us gives an error, not a crash
}

void UnmapProc(thandle_t, void*, toff_t) {}

int OpenFlags(const char* mode) {
    switch (mode[0]) {
    case 'w':
        return O_RDWR | O_CREAT | O_TRUNC;
    case 'a':
        // O_APPEND is left out on purpose: on Linux it makes pwrite ignore its offset, and changes
        // to links inside the file would land at its end.
        return O_RDWR | O_CREAT;
    default:
        return strchr(mode, '+') ? O_RDWR : O_RDONLY;
    }
}
} // namespace

// libtiff holds the address of `file` as its client handle, so this must stay in place while tif_
// is open.
struct Handle::Io {
    File file;
};

// Does not throw when the file can't be opened: tif_ stays unset and the reason waits in
// TakeMessages, where TiffSource fetches it for its own error.
Handle::Handle(const QString& path, const char* mode) : messages_(new Messages), io_(new Io) {
    SilenceGlobalHandlers();
    io_->file.fd = ::open(QFile::encodeName(path).constData(), OpenFlags(mode) | O_CLOEXEC, 0666);
    if (io_->file.fd < 0) {
        messages_->errors.append(QStringLiteral("%1: %2").arg(
            QFileInfo(path).fileName(), QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    struct stat st {};
    if (::fstat(io_->file.fd, &st) == 0) io_->file.size = quint64(st.st_size);
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, &Messages::Collect, messages_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(opts, &Messages::Warn, messages_.get());
    // Caps each single allocation at 1 GiB, not their sum, so a false size in a tag can't ask for
    // more at once.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 30);
    // "m": no memory mapping (the procs map nothing anyway).
    const QByteArray m = QByteArray(mode).replace('m', "") + 'm';
    tif_ = TIFFClientOpenExt(QFile::encodeName(path).constData(), m.constData(), &io_->file,
                             ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                             UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    if (!tif_) CloseProc(&io_->file); // libtiff closes the file only once it is open
}

// TIFFClose also writes pending data, but a failure there goes unreported; a writer that needs the
// outcome calls Close first.
Handle::~Handle() {
    if (tif_) TIFFClose(tif_);
}

// The chain must come from this same file, unchanged since it was walked, and be given before this
// handle writes: knownEnd is taken from the size at this moment.
void Handle::KnowChain(const IfdChain& chain) {
    io_->file.known.clear();
    for (const auto& [at, bytes] : chain.fields)
        io_->file.known.insert(at, bytes);
    io_->file.knownEnd = io_->file.size;
}

// TIFFClose returns nothing, so success is judged by the flush and by whether the error list grew
// during either call. A handle already closed, or never opened, gives false.
bool Handle::Close() {
    if (!tif_) return false;
    int before = int(messages_->errors.size());
    bool ok = TIFFFlush(tif_) == 1;
    TIFFClose(tif_);
    tif_ = nullptr;
    return ok && messages_->errors.size() == before;
}

// Empties the list as it returns it, so a caller can clear old warnings before a decode and then
// see only those of that decode.
QStringList Handle::TakeWarnings() {
    QStringList taken;
    taken.swap(messages_->warnings);
    return taken;
}

QString Handle::TakeMessages() {
    QString text = messages_->errors.join(QStringLiteral("; "));
    messages_->errors.clear();
    return text;
}

// TagFacts answers from the tags alone only for these; an unlisted scheme gives false, and the
// page is decoded instead.
bool KnownLossless(uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return true;
    default:
        return false;
    }
}

} // namespace TiffCodec
