// Sources and writers for the formats of our own codecs: PCX, DCX, TGA, GEM IMG.
#include "image/codecs/backends.h"
#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace OwnFormats {
namespace {

constexpr qint64 DcxTableBytes = 4 + 4 * 1024;

ImagePage ReadOne(const QString& path, const QString& format) {
    const QByteArray bytes = CodecUtil::ReadFile(path);
    if (format == QLatin1String("PCX")) return PcxCodec::Decode(bytes, path);
    if (format == QLatin1String("TGA")) return TgaCodec::Decode(bytes, path);
    return GemCodec::Decode(bytes, path);
}

class DcxSource : public ImageSource {
public:
    explicit DcxSource(const QString& path) : path_(path), file_(path) {
        if (!file_.open(QIODevice::ReadOnly)) CodecError::Unsupported(path, file_.errorString());
        size_ = file_.size();
        offsets_ = DcxCodec::PageOffsets(file_.read(DcxTableBytes), size_, path);
    }
    QString Format() const override { return QStringLiteral("DCX"); }
    int PageCount() const override { return int(offsets_.size()); }
    ImagePage ReadPage(int page) override {
        if (page < 0 || page >= PageCount()) CodecError::BadPage(path_, page, PageCount());
        const qint64 at = offsets_[page], end = DcxCodec::PageEnd(offsets_, page, size_);
        if (!file_.seek(at)) CodecError::Corrupted(path_);
        return PcxCodec::Decode(file_.read(end - at), path_);
    }
    // From the page's header alone: a file of a thousand large pages is told at once.
    PageFacts Facts(int page) override {
        if (page < 0 || page >= PageCount()) CodecError::BadPage(path_, page, PageCount());
        if (!file_.seek(offsets_[page])) CodecError::Corrupted(path_);
        return PcxCodec::Facts(file_.read(128), path_);
    }

private:
    QString path_;
    QFile file_;
    qint64 size_ = 0;
    QList<quint32> offsets_;
};

// Adds a page to a DCX file in place when its table has room: the page goes to
// the end and its offset into the table. Anything failing is rolled back.
bool AppendInPlace(const QString& path, const QByteArray& pcx) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) CodecError::WriteFailure(path, f.errorString());
    const qint64 size = f.size();
    const QList<quint32> offsets = DcxCodec::PageOffsets(f.read(DcxTableBytes), size, path);
    f.close();
    const int count = int(offsets.size());
    if (count >= DcxCodec::MaxPages)
        CodecError::WriteFailure(
            path, QStringLiteral("a DCX file holds at most %1 pages").arg(DcxCodec::MaxPages));
    if (count + 2 > DcxCodec::TableCapacity(offsets)) return false;
    if (size + pcx.size() > 0xFFFFFFF0LL)
        CodecError::WriteFailure(path, QStringLiteral("file too large"));
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) CodecError::WriteFailure(path, QString::fromLocal8Bit(strerror(errno)));
    char oldEntries[8];
    const off_t entryAt = off_t(4 + 4 * count);
    bool ok = ::pread(fd, oldEntries, 8, entryAt) == 8;
    QByteArray entries;
    PutLe32(entries, quint32(size));
    PutLe32(entries, 0);
    // One flush for the page and its table entry together: the append is in place, like
    // a TIFF append, and the file is whole again once both are written.
    ok = ok && ::pwrite(fd, pcx.constData(), size_t(pcx.size()), off_t(size)) == pcx.size();
    ok = ok && ::pwrite(fd, entries.constData(), 8, entryAt) == 8;
    ok = ok && ::fdatasync(fd) == 0;
    const int error = errno;
    if (!ok) {
        (void)::pwrite(fd, oldEntries, 8, entryAt);
        (void)::ftruncate(fd, off_t(size));
    }
    ::close(fd);
    if (!ok) CodecError::WriteFailure(path, QString::fromLocal8Bit(strerror(error)));
    return true;
}

void WriteDcx(const QString& path, const QByteArray& pcx, bool append) {
    QFileInfo info(path);
    if (!append || !info.isFile() || info.size() == 0) {
        CodecUtil::ReplaceFile(path, DcxCodec::Build({pcx}));
        return;
    }
    if (AppendInPlace(path, pcx)) return;
    // The table has no room for another entry: write the file anew with a full table.
    const QByteArray old = CodecUtil::ReadFile(path);
    const QList<quint32> offsets = DcxCodec::PageOffsets(old.left(DcxTableBytes), old.size(), path);
    QList<QByteArray> pages;
    for (int i = 0; i < offsets.size(); ++i)
        pages.append(old.mid(offsets[i], DcxCodec::PageEnd(offsets, i, old.size()) - offsets[i]));
    pages.append(pcx);
    CodecUtil::ReplaceFile(path, DcxCodec::Build(pages));
}

} // namespace

std::unique_ptr<ImageSource> Open(const QString& path, const QString& format) {
    if (format == QLatin1String("DCX")) return std::make_unique<DcxSource>(path);
    return std::make_unique<CodecUtil::OnePageSource>(
        path, format, [format](const QString& file) { return ReadOne(file, format); });
}

void Write(const QString& path, const ImagePage& page, bool append, const QString& format) {
    if (page.image.width() > 65535 || page.image.height() > 65535)
        CodecError::WriteFailure(path, QStringLiteral("the page is too large for this format"));
    if (format == QLatin1String("DCX")) return WriteDcx(path, PcxCodec::Encode(page), append);
    QByteArray bytes = format == QLatin1String("PCX")   ? PcxCodec::Encode(page)
                       : format == QLatin1String("TGA") ? TgaCodec::Encode(page)
                                                        : GemCodec::Encode(page);
    CodecUtil::ReplaceFile(path, bytes);
}

} // namespace OwnFormats
