// Codecs::Open chooses the backend by the file's contents; Codecs::WritePage by
// the extension asked for.
#include "image/codecs/backends.h"
#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"
#include "image/codecs/pdfformat.h"
#include "image/codecs/tiffcodec.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString Sniff(const QString& path, const QByteArray& head, const QByteArray& tail, qint64 size) {
    auto starts = [&](const char* magic, int n) { return head.startsWith(QByteArray(magic, n)); };
    if (TiffCodec::IsTiffSignature(head)) return QStringLiteral("TIFF");
    if (starts("\xB1\x68\xDE\x3A", 4)) return QStringLiteral("DCX");
    if (starts("BM", 2)) return QStringLiteral("BMP");
    if (starts("\xFF\xD8", 2)) return QStringLiteral("JPEG");
    if (starts("\x89PNG", 4)) return QStringLiteral("PNG");
    if (starts("GIF8", 4)) return QStringLiteral("GIF");
    if (starts("\xD7\xCD\xC6\x9A", 4) || starts("\x01\x00\x09\x00\x00\x03", 6) ||
        starts("\x02\x00\x09\x00\x00\x03", 6))
        return QStringLiteral("WMF");
    if (starts("%!PS", 4) || starts("\xC5\xD0\xD3\xC6", 4)) return QStringLiteral("EPS");
    if (PdfFormat::LooksLikePdf(head)) return QStringLiteral("PDF");
    if (PcxCodec::LooksLikePcx(head)) return QStringLiteral("PCX");
    const QString ext = QFileInfo(path).suffix().toLower();
    const bool tga = TgaCodec::LooksLikeTga(head, tail, size);
    const bool img = GemCodec::LooksLikeGem(head);
    if (tga && (ext == QLatin1String("tga") || !img)) return QStringLiteral("TGA");
    if (img) return QStringLiteral("IMG");
    return QString();
}

QString FormatOfExtension(const QString& extension) {
    const QString e = extension.toLower().remove(QLatin1Char('.'));
    if (e == QLatin1String("tif") || e == QLatin1String("tiff")) return QStringLiteral("TIFF");
    if (e == QLatin1String("dcx")) return QStringLiteral("DCX");
    if (e == QLatin1String("pcx")) return QStringLiteral("PCX");
    if (e == QLatin1String("bmp") || e == QLatin1String("dib")) return QStringLiteral("BMP");
    if (e == QLatin1String("jpg") || e == QLatin1String("jpeg") || e == QLatin1String("jpe") ||
        e == QLatin1String("jfif"))
        return QStringLiteral("JPEG");
    if (e == QLatin1String("png")) return QStringLiteral("PNG");
    if (e == QLatin1String("gif")) return QStringLiteral("GIF");
    if (e == QLatin1String("tga")) return QStringLiteral("TGA");
    if (e == QLatin1String("img")) return QStringLiteral("IMG");
    if (e == QLatin1String("eps")) return QStringLiteral("EPS");
    if (e == QLatin1String("wmf")) return QStringLiteral("WMF");
    if (e == QLatin1String("pdf")) return QStringLiteral("PDF");
    return QString();
}

} // namespace

namespace Codecs {

std::unique_ptr<ImageSource> Open(const QString& path) {
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir()) CodecError::Missing(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) CodecError::Unsupported(path, file.errorString());
    const qint64 size = file.size();
    const QByteArray head = file.read(128);
    QByteArray tail;
    if (size > 26 && file.seek(size - 26)) tail = file.read(26);
    file.close();
    if (head.isEmpty()) CodecError::Unsupported(path, QStringLiteral("empty file"));
    const QString format = Sniff(path, head, tail, size);
    if (format == QLatin1String("TIFF")) return TiffCodec::Open(path);
    if (format == QLatin1String("BMP") || format == QLatin1String("JPEG") ||
        format == QLatin1String("PNG") || format == QLatin1String("GIF"))
        return QtFormats::Open(path, format);
    if (format == QLatin1String("EPS") || format == QLatin1String("WMF"))
        return MagickFormats::Open(path, format);
    if (format == QLatin1String("PDF")) return PdfFormat::Open(path);
    if (!format.isEmpty()) return OwnFormats::Open(path, format);
    CodecError::Unsupported(path);
}

CodecFeatures Features(const QString& extension) {
    const QString f = FormatOfExtension(extension);
    CodecFeatures c;
    if (f.isEmpty()) return c;
    c.read = true;
    c.write = f != QLatin1String("WMF");
    c.multiPage = f == QLatin1String("TIFF") || f == QLatin1String("DCX") || f == QLatin1String("PDF");
    return c;
}

void WritePage(const QString& path, const ImagePage& given, bool append,
               const QString& formatExtension) {
    // Bits beyond a bilevel row's width are never written as memory held them.
    ImagePage page = given;
    if (page.image.depth() == 1) CodecUtil::ClearPadding(page.image);
    const QString ext = formatExtension.isEmpty() ? QFileInfo(path).suffix() : formatExtension;
    const QString f = FormatOfExtension(ext);
    if (f.isEmpty() || f == QLatin1String("WMF"))
        CodecError::WriteFailure(path, QStringLiteral("cannot write the format \"%1\"").arg(ext));
    if (page.image.isNull())
        CodecError::WriteFailure(path, page.drawn
                                           ? QStringLiteral("a drawn page has no pixels to save")
                                           : QStringLiteral("no image"));
    if (f == QLatin1String("TIFF")) return TiffCodec::WritePage(path, page, append);
    if (f == QLatin1String("PDF")) return PdfFormat::Write(path, {PdfFormat::Page{page, {}}}, append);
    if (f == QLatin1String("DCX") || f == QLatin1String("PCX") || f == QLatin1String("TGA") ||
        f == QLatin1String("IMG"))
        return OwnFormats::Write(path, page, append, f);
    if (f == QLatin1String("JPEG")) return JpegFormat::Write(path, page);
    QByteArray bytes = f == QLatin1String("GIF") || f == QLatin1String("EPS")
                           ? MagickFormats::Encode(page, f, path)
                           : QtFormats::Encode(page, f, path);
    CodecUtil::ReplaceFile(path, bytes);
}

void CopyTiffPage(const QString& src, int page, const QString& dst, bool append) {
    TiffCodec::CopyPage(src, page, dst, append);
}

} // namespace Codecs
