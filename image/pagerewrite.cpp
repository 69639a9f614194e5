#include "image/pagerewrite.h"

#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"
#include "image/codecs/pdfformat.h"
#include "image/codecs/tiffcodec.h"
#include "system/atomicfile.h"
#include "system/error.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int DoesNotReadBack = 31037;
constexpr qint64 DcxTableBytes = 4 + 4 * 1024;

enum class Kind { Tiff, Dcx, Pdf };

[[noreturn]] void Mismatch(const QString& file, const QString& detail) {
    throw Error(DoesNotReadBack,
                QStringLiteral("The rewritten %1 did not read back with the pages kept (%2); "
                               "the file was left as it was.")
                    .arg(file, detail));
}

// Runs a read-back check; whatever it meets is reported as the new file not reading
// back, under the target's name (never the temporary one).
void ReadingBack(const QString& file, const std::function<void()>& check) {
    const Error e = CatchError(check);
    if (e.number() == DoesNotReadBack) throw e;
    if (e.number() != 0) Mismatch(file, e.text());
}

Kind KindOf(const QString& file) {
    if (!QFileInfo(file).isFile()) CodecError::Missing(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Unsupported(file, f.errorString());
    const QByteArray head = f.read(128);
    if (TiffCodec::IsTiffSignature(head)) return Kind::Tiff;
    if (head.size() >= 4 && ByteView(head, file).le32(0) == DcxCodec::Magic) return Kind::Dcx;
    if (PdfFormat::LooksLikePdf(head)) return Kind::Pdf;
    CodecError::Unsupported(file, QStringLiteral("only TIFF, DCX and PDF files hold pages to rearrange"));
}

QList<quint32> DcxOffsets(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Unsupported(file, f.errorString());
    return DcxCodec::PageOffsets(f.read(DcxTableBytes), f.size(), file);
}

void CheckList(const QString& file, const QVector<int>& pages, int count) {
    if (pages.isEmpty())
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("%1 must keep at least one of its pages.").arg(file));
    for (int p : pages)
        if (p < 0 || p >= count) CodecError::BadPage(file, p + 1, count); // counted from 1
}

// ---- TIFF: the chosen directories into a new file of the same byte order and kind.

const char* TiffWriteMode(TIFF* in) {
    const bool big = TIFFIsBigEndian(in), bigTiff = TIFFIsBigTIFF(in);
    return bigTiff ? (big ? "wb8" : "wl8") : (big ? "wb" : "wl");
}

struct TiffFacts {
    uint32_t width = 0, height = 0;
    uint16_t compression = 0, bits = 0, samples = 0, photometric = 0;
    bool operator==(const TiffFacts&) const = default;
};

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

// What a written page must read back as: its facts and, for a page copied raw, its
// compressed pieces as written, kept while they fit in KeptBytes (beyond that the old
// file's page is read again to compare).
constexpr qint64 KeptBytes = qint64(64) << 20;

struct WrittenPage {
    TiffFacts facts;
    bool raw = false;
    bool kept = false;
    std::vector<QByteArray> pieces;
};

qint64 SizeOf(const std::vector<QByteArray>& pieces) {
    qint64 n = 0;
    for (const QByteArray& p : pieces)
        n += p.size();
    return n;
}

// The listed pages into temp through one handle on each file, the source's directories
// reached by their offsets (the chain is walked once, before).
std::vector<WrittenPage> WriteTiff(const QString& file, const TiffCodec::IfdChain& chain,
                                   const QVector<int>& pages, const QString& temp) {
    using namespace TiffCodec;
    Handle in(file, "rm");
    if (!in) CodecError::Corrupted(file, in.TakeMessages());
    in.KnowChain(chain);
    Handle out(temp, TiffWriteMode(in.get()));
    if (!out) CodecError::WriteFailure(file, out.TakeMessages());
    std::vector<QByteArray> pieces;
    std::vector<WrittenPage> written;
    qint64 kept = 0;
    for (int p : pages) {
        if (TIFFCurrentDirOffset(in.get()) != chain.offsets[p] &&
            !TIFFSetSubDirectory(in.get(), chain.offsets[p]))
            CodecError::Corrupted(file, in.TakeMessages());
        WrittenPage w;
        w.facts = FactsOf(in.get());
        // Pages whose compression libtiff cannot pass through raw (JPEG) are decoded
        // and written losslessly; every other page keeps its compressed data.
        w.raw = ReadRawPieces(in.get(), file, &pieces, in);
        const PageNumber number{uint16_t(std::min<size_t>(written.size(), 0xFFFF)),
                                uint16_t(std::min<qsizetype>(pages.size(), 0xFFFF))};
        const bool ok = w.raw ? WriteRawDirectory(in.get(), out.get(), pieces, number)
                              : WriteImageDirectory(out, DecodeDirectory(in.get(), file, in));
        if (!ok) CodecError::WriteFailure(file, out.TakeMessages());
        if (w.raw && kept + SizeOf(pieces) <= KeptBytes) {
            kept += SizeOf(pieces);
            w.kept = true;
            w.pieces = std::move(pieces);
            pieces.clear();
        }
        written.push_back(std::move(w));
    }
    if (!out.Close()) CodecError::WriteFailure(file, out.TakeMessages());
    return written;
}

// Page i of the new file against page pages[i] of the old: the same size; a page copied
// raw has the same compression, layout and compressed bytes, a decoded one the same pixels.
void VerifyTiff(const QString& file, const TiffCodec::IfdChain& chain, const QVector<int>& pages,
                const std::vector<WrittenPage>& written, const QString& temp) {
    using namespace TiffCodec;
    ReadingBack(file, [&] {
        const IfdChain back = WalkIfds(temp);
        if (back.offsets.size() != pages.size() || back.loops)
            Mismatch(file, QStringLiteral("%1 pages found, %2 expected")
                               .arg(back.offsets.size())
                               .arg(pages.size()));
        Handle fresh(temp, "rm");
        if (!fresh) Mismatch(file, fresh.TakeMessages());
        fresh.KnowChain(back);
        std::unique_ptr<Handle> old; // opened for the pages not kept only
        auto oldPage = [&](int i, const QString& page) {
            if (!old) old = std::make_unique<Handle>(file, "rm");
            if (!*old || !TIFFSetSubDirectory(old->get(), chain.offsets[pages[i]]))
                Mismatch(file, page + QStringLiteral(" unreadable"));
            return old->get();
        };
        std::vector<QByteArray> a, b;
        for (int i = 0; i < pages.size(); ++i) {
            const QString page = QStringLiteral("page %1").arg(i + 1);
            const WrittenPage& w = written[size_t(i)];
            if (TIFFCurrentDirOffset(fresh.get()) != back.offsets[i] &&
                !TIFFSetSubDirectory(fresh.get(), back.offsets[i]))
                Mismatch(file, page + QStringLiteral(" unreadable"));
            const TiffFacts is = FactsOf(fresh.get());
            if (w.facts.width != is.width || w.facts.height != is.height)
                Mismatch(file, page + QStringLiteral(" has another size"));
            if (w.raw) {
                if (!(w.facts == is)) Mismatch(file, page + QStringLiteral(" has another compression"));
                if (!w.kept) {
                    TIFF* was = oldPage(i, page);
                    if (!ReadRawPieces(was, file, &a, *old))
                        Mismatch(file, page + QStringLiteral(" unreadable"));
                }
                if (!ReadRawPieces(fresh.get(), temp, &b, fresh) || b != (w.kept ? w.pieces : a))
                    Mismatch(file, page + QStringLiteral(" has other compressed data"));
            } else {
                oldPage(i, page);
                const QImage x = DecodeDirectory(old->get(), file, *old).image;
                const QImage y = DecodeDirectory(fresh.get(), temp, fresh).image;
                if (x.convertToFormat(QImage::Format_ARGB32) !=
                    y.convertToFormat(QImage::Format_ARGB32))
                    Mismatch(file, page + QStringLiteral(" has other pixels"));
            }
        }
    });
}

// The new file is flushed once, by the commit that renames it into place.
void RewriteTiff(const QString& file, const TiffCodec::IfdChain& chain, const QVector<int>& pages,
                 const QString& temp) {
    CheckList(file, pages, int(chain.offsets.size()));
    const std::vector<WrittenPage> written = WriteTiff(file, chain, pages, temp);
    VerifyTiff(file, chain, pages, written, temp);
}

// ---- DCX: the table rebuilt over the chosen PCX pages, copied byte for byte.

// PDF pages are moved as they are by qpdf; the count is checked against the file first.
void RewritePdf(const QString& file, const QVector<int>& pages, const QString& temp) {
    CheckList(file, pages, PdfFormat::Open(file)->PageCount());
    PdfFormat::Rearrange(file, pages, temp);
}

void RewriteDcx(const QString& file, const QVector<int>& pages, const QString& temp) {
    const QByteArray bytes = CodecUtil::ReadFile(file);
    const QList<quint32> offsets =
        DcxCodec::PageOffsets(bytes.left(DcxTableBytes), bytes.size(), file);
    CheckList(file, pages, int(offsets.size()));
    if (pages.size() > DcxCodec::MaxPages)
        CodecError::WriteFailure(
            file, QStringLiteral("a DCX file holds at most %1 pages").arg(DcxCodec::MaxPages));
    QList<QByteArray> kept;
    for (int p : pages)
        kept.append(bytes.mid(offsets[p], DcxCodec::PageEnd(offsets, p, bytes.size()) - offsets[p]));
    const QByteArray built = DcxCodec::Build(kept);
    {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(built) != built.size() ||
            !f.flush())
            CodecError::WriteFailure(file, QString::fromLocal8Bit(strerror(errno)));
    }
    // Flushed once, by the commit that renames it into place.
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
    const Kind kind = KindOf(file);
    if (kind == Kind::Tiff) return int(TiffCodec::WalkIfds(file).offsets.size());
    if (kind == Kind::Pdf) return PdfFormat::Open(file)->PageCount();
    return int(DcxOffsets(file).size());
}

void RewritePages(const QString& file, const QVector<int>& pages) {
    RewritePages(file, pages, {});
}

void RewritePages(const QString& file, const QVector<int>& pages,
                  const std::function<void()>& beforeReplacing) {
    // A link is followed: the file it names is rewritten and the link stays.
    const QFileInfo info(file);
    const QString target = info.isSymLink() ? info.canonicalFilePath() : file;
    const Kind kind = KindOf(target);
    if (!QFileInfo(target).isWritable())
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Permission denied: %1").arg(file));
    AtomicFile::Pending temp(target, CodecUtil::WriteFailureOf(target));
    if (kind == Kind::Tiff)
        RewriteTiff(target, TiffCodec::WalkIfds(target), pages, temp.path());
    else if (kind == Kind::Pdf)
        RewritePdf(target, pages, temp.path());
    else
        RewriteDcx(target, pages, temp.path());
    temp.Commit({}, beforeReplacing);
}

bool IsTiffFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && TiffCodec::IsTiffSignature(f.read(4));
}

void CopyTiffPages(const QString& src, const QVector<int>& pages, const QString& dst) {
    if (KindOf(src) != Kind::Tiff)
        CodecError::Unsupported(src, QStringLiteral("the pages copied are those of a TIFF file"));
    const TiffCodec::IfdChain chain = TiffCodec::WalkIfds(src);
    QVector<int> listed = pages;
    if (listed.isEmpty())
        for (int p = 0; p < chain.offsets.size(); ++p)
            listed.append(p);
    AtomicFile::Pending temp(dst, CodecUtil::WriteFailureOf(dst));
    RewriteTiff(src, chain, listed, temp.path());
    temp.Commit(); // flushed, renamed, its folder flushed
}

void RemovePage(const QString& file, int index) {
    const int count = MultiPageCount(file);
    if (index < 0 || index >= count) CodecError::BadPage(file, index + 1, count);
    if (count == 1)
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("%1 has one page only; it is deleted, not rewritten.").arg(file));
    QVector<int> kept;
    for (int i = 0; i < count; ++i)
        if (i != index) kept.append(i);
    RewritePages(file, kept);
}
