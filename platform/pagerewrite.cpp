/*
 * Rewrites a multi-page TIFF or DCX file so that it holds a chosen list of pages, in the order of
 * that list. RemovePage builds the list of the pages that stay and hands it to RewritePages, which
 * tells the format by the first bytes and runs the TIFF or the DCX path. Both paths check the
 * list, write a temporary file, flush it to disk, then read it back and compare it with the
 * source. The temporary file is committed over the target after that comparison, so an error
 * thrown earlier leaves the target as it was.
 */
#include "platform/pagerewrite.h"

#include "platform/codecs/codecutil.h"
#include "platform/codecs/owncodecs.h"
#include "platform/codecs/tiffcodec.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int DoesNotReadBack = 31037;
// The four-byte magic plus up to 1024 four-byte table entries, 4100 bytes in all; reading this
// much is enough to find the pages without loading them.
constexpr qint64 DcxTableBytes = 4 + 4 * 1024;

enum class Kind { Tiff, Dcx };

[[noreturn]] void Mismatch(const QString& file, const QString& detail) {
    throw Error(DoesNotReadBack,
                QStringLiteral("The rewritten %1 did not read back with the pages kept (%2); "
                               "the file was left as it was.")
                    .arg(file, detail));
}

// Runs a read-back check; whatever it meets is reported as the new file not reading
// back, under the target's name (never the temporary one).
void ReadingBack(const QString& file, const std::function<void()>& check) {
    // An error number of 0 means the check passed. A mismatch raised inside the check is thrown on
    // as it is, otherwise its message would be wrapped in a second one of the same wording.
    const Error e = CatchError(check);
    if (e.number() == DoesNotReadBack) throw e;
    if (e.number() != 0) Mismatch(file, e.text());
}

Kind KindOf(const QString& file) {
    if (!QFileInfo(file).isFile()) CodecError::Missing(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Unsupported(file, f.errorString());
    const QByteArray head = f.read(4);
    if (TiffCodec::IsTiffSignature(head)) return Kind::Tiff;
    // The size is tested first because a file shorter than four bytes has no complete 32-bit value
    // to read.
    if (head.size() == 4 && ByteView(head, file).le32(0) == DcxCodec::Magic) return Kind::Dcx;
    CodecError::Unsupported(file, QStringLiteral("only TIFF and DCX files hold pages to rearrange"));
}

// Reads only the table but passes the full file size along with it, as the offsets refer to the
// whole file.
QList<quint32> DcxOffsets(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Unsupported(file, f.errorString());
    return DcxCodec::PageOffsets(f.read(DcxTableBytes), f.size(), file);
}

// Page numbers count from 0, so with three pages 0 to 2 are accepted. Order and repeats are not
// restricted: {2, 0, 0} passes and yields three pages. It has to run before the list is used to
// index the page offsets, which are not checked again.
void CheckList(const QString& file, const QVector<int>& pages, int count) {
    if (pages.isEmpty())
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("%1 must keep at least one of its pages.").arg(file));
    for (int p : pages)
        if (p < 0 || p >= count) CodecError::BadPage(file, p, count);
}

// Syncs a file or, with O_DIRECTORY, a folder through a descriptor of its own. Read-only access is
// enough for fsync, and a folder cannot be opened for writing at all.
void FlushPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok) CodecError::WriteFailure(path, QString::fromLocal8Bit(strerror(errno)));
}

// ---- TIFF: the chosen directories into a new file of the same byte order and kind.

const char* TiffWriteMode(TIFF* in) {
    // In libtiff modes the letter after w is the byte order, b for big-endian and l for
    // little-endian, and 8 asks for BigTIFF; a big-endian BigTIFF gives "wb8". The order must
    // match the source because raw pieces are copied without conversion, and uncompressed 16-bit
    // samples would be misread in the other order.
    const bool big = TIFFIsBigEndian(in), bigTiff = TIFFIsBigTIFF(in);
    return bigTiff ? (big ? "wb8" : "wl8") : (big ? "wb" : "wl");
}

void WriteTiff(const QString& file, const TiffCodec::IfdChain& chain, const QVector<int>& pages,
               const QString& temp) {
    using namespace TiffCodec;
    // The m turns off memory mapping in libtiff, so the source is read with ordinary file reads.
    Handle in(file, "rm");
    if (!in) CodecError::Corrupted(file, in.TakeMessages());
    Handle out(temp, TiffWriteMode(in.get()));
    if (!out) CodecError::WriteFailure(file, out.TakeMessages());
    std::vector<QByteArray> pieces;
    for (int p : pages) {
        // Each page is reached by its directory offset, so the list may jump back and forth or
        // name one page twice.
        if (!TIFFSetSubDirectory(in.get(), chain.offsets[p]))
            CodecError::Corrupted(file, in.TakeMessages());
        // Pages whose compression libtiff cannot pass through raw (JPEG) are decoded
        // and written losslessly; every other page keeps its compressed data.
        const bool written = ReadRawPieces(in.get(), file, &pieces, in)
                                 ? WriteRawDirectory(in.get(), out.get(), pieces)
                                 : WriteImageDirectory(out, DecodeDirectory(in.get(), file, in));
        if (!written) CodecError::WriteFailure(file, out.TakeMessages());
    }
    // Closing can still write data, so its result counts as part of the write. It must come before
    // the flush and the read-back, which open the file anew.
    if (!out.Close()) CodecError::WriteFailure(file, out.TakeMessages());
}

// The properties that must survive a raw copy. The field widths matter: libtiff stores through
// these pointers, 32 bits for the two sizes and 16 bits for the others.
struct TiffFacts {
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, bits = 0, samples = 0, photometric = 0;
    bool operator==(const TiffFacts&) const = default;
};

// The Defaulted calls fill in the standard value of an absent tag, so a page that omits a tag
// equals one that spells out the default. Tags read without a default keep the zero from TiffFacts
// when absent.
TiffFacts FactsOf(TIFF* tif) {
    TiffFacts f;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
    return f;
}

// Page i of the new file against page pages[i] of the old: the same size; a page copied
// raw has the same compression, layout and compressed bytes, a decoded one the same pixels.
void VerifyTiff(const QString& file, const TiffCodec::IfdChain& chain, const QVector<int>& pages,
                const QString& temp) {
    using namespace TiffCodec;
    ReadingBack(file, [&] {
        // The count is settled first, so the loop below can pair the pages one to one.
        const qsizetype found = WalkIfds(temp).offsets.size();
        if (found != pages.size())
            Mismatch(file, QStringLiteral("%1 pages found, %2 expected").arg(found).arg(pages.size()));
        Handle old(file, "rm"), fresh(temp, "rm");
        if (!old || !fresh) Mismatch(file, old.TakeMessages() + fresh.TakeMessages());
        std::vector<QByteArray> a, b;
        for (int i = 0; i < pages.size(); ++i) {
            const QString page = QStringLiteral("page %1").arg(i + 1);
            // The old page is found by offset, the new one by position: for pages {2, 0}, new page
            // 0 is held against old page 2.
            if (!TIFFSetSubDirectory(old.get(), chain.offsets[pages[i]]) ||
                !TIFFSetDirectory(fresh.get(), tdir_t(i)))
                Mismatch(file, page + QStringLiteral(" unreadable"));
            const TiffFacts was = FactsOf(old.get()), is = FactsOf(fresh.get());
            if (was.width != is.width || was.height != is.height)
                Mismatch(file, page + QStringLiteral(" has another size"));
            // The same test as in WriteTiff decides which comparison applies. A decoded page may
            // change its compression, so the facts beyond the size are compared for raw copies
            // only.
            if (ReadRawPieces(old.get(), file, &a, old)) {
                if (!(was == is)) Mismatch(file, page + QStringLiteral(" has another compression"));
                if (!ReadRawPieces(fresh.get(), temp, &b, fresh) || a != b)
                    Mismatch(file, page + QStringLiteral(" has other compressed data"));
            } else {
                const QImage x = DecodeDirectory(old.get(), file, old).image;
                const QImage y = DecodeDirectory(fresh.get(), temp, fresh).image;
                // Both images are brought to one format first, since equal pixels in different
                // QImage formats need not compare equal.
                if (x.convertToFormat(QImage::Format_ARGB32) !=
                    y.convertToFormat(QImage::Format_ARGB32))
                    Mismatch(file, page + QStringLiteral(" has other pixels"));
            }
        }
    });
}

// The chain from the first walk serves for checking, writing and verifying, so all three steps
// mean the same directories by the same indices.
void RewriteTiff(const QString& file, const QVector<int>& pages, const QString& temp) {
    const TiffCodec::IfdChain chain = TiffCodec::WalkIfds(file);
    CheckList(file, pages, int(chain.offsets.size()));
    WriteTiff(file, chain, pages, temp);
    FlushPath(temp, O_RDONLY);
    VerifyTiff(file, chain, pages, temp);
}

// ---- DCX: the table rebuilt over the chosen PCX pages, copied byte for byte.

void RewriteDcx(const QString& file, const QVector<int>& pages, const QString& temp) {
    const QByteArray bytes = CodecUtil::ReadFile(file);
    const QList<quint32> offsets =
        DcxCodec::PageOffsets(bytes.left(DcxTableBytes), bytes.size(), file);
    CheckList(file, pages, int(offsets.size()));
    // The source cannot be relied on to keep the list short enough, because repeated pages may
    // make it longer than the source's own page count.
    if (pages.size() > DcxCodec::MaxPages)
        CodecError::WriteFailure(
            file, QStringLiteral("a DCX file holds at most %1 pages").arg(DcxCodec::MaxPages));
    QList<QByteArray> kept;
    for (int p : pages)
        kept.append(bytes.mid(offsets[p], DcxCodec::PageEnd(offsets, p, bytes.size()) - offsets[p]));
    const QByteArray built = DcxCodec::Build(kept);
    {
        // The inner block closes the file before FlushPath and the read-back open it. The explicit
        // flush empties QFile's buffer here, where a failure can still be reported, instead of in
        // the destructor.
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(built) != built.size() ||
            !f.flush())
            CodecError::WriteFailure(file, QString::fromLocal8Bit(strerror(errno)));
    }
    FlushPath(temp, O_RDONLY);
    ReadingBack(file, [&] {
        const QByteArray back = CodecUtil::ReadFile(temp);
        const QList<quint32> at = DcxCodec::PageOffsets(back.left(DcxTableBytes), back.size(), temp);
        if (at.size() != kept.size())
            Mismatch(file, QStringLiteral("%1 pages found, %2 expected").arg(at.size()).arg(kept.size()));
        for (int i = 0; i < at.size(); ++i)
            if (back.mid(at[i], DcxCodec::PageEnd(at, i, back.size()) - at[i]) != kept[i])
                Mismatch(file, QStringLiteral("page %1 has other data").arg(i + 1));
    });
}
} // namespace

int MultiPageCount(const QString& file) {
    if (KindOf(file) == Kind::Tiff) return int(TiffCodec::WalkIfds(file).offsets.size());
    return int(DcxOffsets(file).size());
}

void RewritePages(const QString& file, const QVector<int>& pages) {
    // A link is followed: the file it names is rewritten and the link stays.
    const QFileInfo info(file);
    // A dangling link has an empty canonical path, which KindOf then rejects as a missing file.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : file;
    const Kind kind = KindOf(target);
    // Replacing a file by rename needs write permission on its folder, not on the file, so without
    // this test a read-only file would be replaced.
    if (!QFileInfo(target).isWritable())
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Permission denied: %1").arg(file));
    CodecUtil::TempBeside temp(target);
    if (kind == Kind::Tiff)
        RewriteTiff(target, pages, temp.path());
    else
        RewriteDcx(target, pages, temp.path());
    temp.Commit();
    // The rename is done; a folder that cannot be flushed does not undo it.
    IgnoreErrors([&] { FlushPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY); });
}

void RemovePage(const QString& file, int index) {
    const int count = MultiPageCount(file);
    if (index < 0 || index >= count) CodecError::BadPage(file, index, count);
    // Removing the only page would leave an empty list, which CheckList refuses; the test here
    // gives a message that fits the request.
    if (count == 1)
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("%1 has one page only; it is deleted, not rewritten.").arg(file));
    // With four pages and index 1 this keeps {0, 2, 3}.
    QVector<int> kept;
    for (int i = 0; i < count; ++i)
        if (i != index) kept.append(i);
    RewritePages(file, kept);
}
