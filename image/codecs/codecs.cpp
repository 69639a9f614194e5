// The format table: Codecs::Open chooses a row by the file's contents, Codecs::Features
// and Codecs::WritePage by the extension asked for. A new format is one row here and
// one backend (declared in backends.h or its own header).
#include "image/codecs/backends.h"
#include "image/codecs/codecutil.h"
#include "image/codecs/owncodecs.h"
#include "image/codecs/pdfformat.h"
#include "image/codecs/tiffcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <vector>

namespace {

// What Open reads of a file to recognise its format.
struct Sniffed {
    QByteArray head; // the first 128 bytes
    QByteArray tail; // the last 26 bytes (a TGA footer)
    qint64 size = 0;
    QString extension; // lower case, only where the contents alone cannot decide
    bool Starts(const char* magic, int n) const { return head.startsWith(QByteArray(magic, n)); }
};

// One row a format: its name, the extensions that write it (the first is its own), how
// its contents are recognised, whether it holds many pages, and its backend's reader
// and writer (null: not written). Open tries the rows in order.
struct FormatRow {
    const char* name;
    QStringList extensions;
    bool (*sniff)(const Sniffed&);
    bool multiPage;
    std::unique_ptr<ImageSource> (*open)(const QString& path, const QString& format);
    void (*write)(const QString& path, const ImagePage& page, bool append, const QString& format);
};

void WriteQt(const QString& path, const ImagePage& page, bool, const QString& format) {
    CodecUtil::ReplaceFile(path, QtFormats::Encode(page, format, path));
}
void WriteMagick(const QString& path, const ImagePage& page, bool, const QString& format) {
    CodecUtil::ReplaceFile(path, MagickFormats::Encode(page, format, path));
}

const std::vector<FormatRow>& Formats() {
    static const std::vector<FormatRow> rows{
        {"TIFF",
         {"tif", "tiff"},
         [](const Sniffed& s) { return TiffCodec::IsTiffSignature(s.head); },
         true,
         [](const QString& path, const QString&) { return TiffCodec::Open(path); },
         [](const QString& path, const ImagePage& page, bool append, const QString&) {
             TiffCodec::WritePage(path, page, append);
         }},
        {"DCX",
         {"dcx"},
         [](const Sniffed& s) { return s.Starts("\xB1\x68\xDE\x3A", 4); },
         true,
         OwnFormats::Open,
         OwnFormats::Write},
        {"BMP",
         {"bmp", "dib"},
         [](const Sniffed& s) { return s.Starts("BM", 2); },
         false,
         QtFormats::Open,
         WriteQt},
        {"JPEG",
         {"jpg", "jpeg", "jpe", "jfif"},
         [](const Sniffed& s) { return s.Starts("\xFF\xD8", 2); },
         false,
         QtFormats::Open,
         [](const QString& path, const ImagePage& page, bool, const QString&) {
             JpegFormat::Write(path, page);
         }},
        {"PNG",
         {"png"},
         [](const Sniffed& s) { return s.Starts("\x89PNG", 4); },
         false,
         QtFormats::Open,
         WriteQt},
        {"GIF",
         {"gif"},
         [](const Sniffed& s) { return s.Starts("GIF8", 4); },
         false,
         QtFormats::Open,
         WriteMagick},
        {"WMF",
         {"wmf"},
         [](const Sniffed& s) {
             return s.Starts("\xD7\xCD\xC6\x9A", 4) || s.Starts("\x01\x00\x09\x00\x00\x03", 6) ||
                    s.Starts("\x02\x00\x09\x00\x00\x03", 6);
         },
         false,
         MagickFormats::Open,
         nullptr},
        {"EPS",
         {"eps"},
         [](const Sniffed& s) { return s.Starts("%!PS", 4) || s.Starts("\xC5\xD0\xD3\xC6", 4); },
         false,
         MagickFormats::Open,
         WriteMagick},
        {"PDF",
         {"pdf"},
         [](const Sniffed& s) { return PdfFormat::LooksLikePdf(s.head); },
         true,
         [](const QString& path, const QString&) { return PdfFormat::Open(path); },
         [](const QString& path, const ImagePage& page, bool append, const QString&) {
             PdfFormat::Write(path, {PdfFormat::Page{page, {}}}, append);
         }},
        {"PCX",
         {"pcx"},
         [](const Sniffed& s) { return PcxCodec::LooksLikePcx(s.head); },
         false,
         OwnFormats::Open,
         OwnFormats::Write},
        // A GEM IMG header can pass for a TGA one: the extension decides between them.
        {"TGA",
         {"tga"},
         [](const Sniffed& s) {
             return TgaCodec::LooksLikeTga(s.head, s.tail, s.size) &&
                    (s.extension == QLatin1String("tga") || !GemCodec::LooksLikeGem(s.head));
         },
         false,
         OwnFormats::Open,
         OwnFormats::Write},
        {"IMG",
         {"img"},
         [](const Sniffed& s) { return GemCodec::LooksLikeGem(s.head); },
         false,
         OwnFormats::Open,
         OwnFormats::Write},
    };
    return rows;
}

const FormatRow* RowOfContents(const Sniffed& s) {
    for (const FormatRow& row : Formats())
        if (row.sniff(s)) return &row;
    return nullptr;
}

const FormatRow* RowOfExtension(const QString& extension) {
    const QString e = extension.toLower().remove(QLatin1Char('.'));
    for (const FormatRow& row : Formats())
        if (row.extensions.contains(e)) return &row;
    return nullptr;
}

} // namespace

namespace Codecs {

std::unique_ptr<ImageSource> Open(const QString& path) {
    QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir()) CodecError::Missing(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) CodecError::Unsupported(path, file.errorString());
    Sniffed s;
    s.size = file.size();
    s.head = file.read(128);
    if (s.size > 26 && file.seek(s.size - 26)) s.tail = file.read(26);
    file.close();
    if (s.head.isEmpty()) CodecError::Unsupported(path, QStringLiteral("empty file"));
    s.extension = info.suffix().toLower();
    const FormatRow* row = RowOfContents(s);
    if (!row) CodecError::Unsupported(path);
    return row->open(path, QLatin1String(row->name));
}

CodecFeatures Features(const QString& extension) {
    const FormatRow* row = RowOfExtension(extension);
    CodecFeatures c;
    if (!row) return c;
    c.read = true;
    c.write = row->write != nullptr;
    c.multiPage = row->multiPage;
    return c;
}

void WritePage(const QString& path, const ImagePage& given, bool append,
               const QString& formatExtension) {
    // Bits beyond a bilevel row's width are never written as memory held them.
    ImagePage page = given;
    if (page.image.depth() == 1) CodecUtil::ClearPadding(page.image);
    const QString ext = formatExtension.isEmpty() ? QFileInfo(path).suffix() : formatExtension;
    const FormatRow* row = RowOfExtension(ext);
    if (!row || !row->write)
        CodecError::WriteFailure(path, QStringLiteral("cannot write the format \"%1\"").arg(ext));
    if (page.image.isNull())
        CodecError::WriteFailure(path, page.drawn
                                           ? QStringLiteral("a drawn page has no pixels to save")
                                           : QStringLiteral("no image"));
    row->write(path, page, append, QLatin1String(row->name));
}

void CopyTiffPage(const QString& src, int page, const QString& dst, bool append) {
    TiffCodec::CopyPage(src, page, dst, append);
}

} // namespace Codecs
