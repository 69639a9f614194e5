// WMF reading, GIF and EPS writing through GraphicsMagick, run as the helper
// program filomat-magick in a sandboxed child process (childprocess.h): the
// program itself never loads GraphicsMagick, and a drawing that takes too long
// or too much memory is stopped at its limits. EPS reading goes to
// PostScript::Render.
#include "image/codecs/backends.h"
#include "image/codecs/childprocess.h"
#include "image/codecs/codecutil.h"

#include <QFile>
#include <QImageWriter>
#include <cstdlib>

namespace MagickFormats {
namespace {

constexpr double DrawnDpi = 150;
// The largest drawing rendered: 4000 x 4000 pixels, 26 inches square at 150 dpi.
constexpr qint64 MaxDrawnPixels = 16'000'000;
// GraphicsMagick holds a page at 8 bytes a pixel and quantises a copy: pages up
// to this many pixels are written as GIF or EPS within the helper's memory.
constexpr qint64 MaxEncodedPixels = 50'000'000;
constexpr qint64 EncodeMemory = qint64(1536) << 20;
constexpr int EncodeTimeMs = 120'000;

QString Helper(const QString& path) {
    const QString helper = ChildProcess::OurProgram(QStringLiteral("filomat-magick"));
    if (helper.isEmpty())
        CodecError::Unsupported(path, QStringLiteral("the helper filomat-magick is not installed"));
    return helper;
}

// The first line the helper wrote, or `fallback`.
QString FirstLine(const QString& messages, const QString& fallback) {
    const QString line = messages.section(QLatin1Char('\n'), 0, 0).trimmed();
    return line.isEmpty() ? fallback : line;
}

// A placeable WMF gives its size in its header: refused before drawing when too large.
void CheckPlaceableSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) CodecError::Missing(path);
    const QByteArray head = f.read(22);
    if (head.size() < 22 || !head.startsWith("\xD7\xCD\xC6\x9A")) return;
    ByteView v(head, path);
    const int left = qint16(v.le16(6)), top = qint16(v.le16(8)), right = qint16(v.le16(10)),
              bottom = qint16(v.le16(12)), inch = v.le16(14);
    if (inch == 0) CodecError::Corrupted(path, QStringLiteral("no units per inch"));
    const qint64 w = qint64(std::abs(right - left)) * qint64(DrawnDpi) / inch + 1,
                 h = qint64(std::abs(bottom - top)) * qint64(DrawnDpi) / inch + 1;
    CodecError::CheckSize(path, w, h);
    if (w * h > MaxDrawnPixels) CodecError::TooLarge(path, w, h);
}

ImagePage ReadDrawn(const QString& path, const QString& format) {
    if (format == QLatin1String("EPS")) return PostScript::Render(path, DrawnDpi);
    CheckPlaceableSize(path);
    const QString helper = Helper(path);
    const ChildProcess::Sandbox sandbox(path);
    // a copy under a plain name: GraphicsMagick reads brackets in a name as a page choice
    const QString input = sandbox.FilePath(QStringLiteral("drawing.wmf")),
                  output = sandbox.FilePath(QStringLiteral("drawing.ppm"));
    if (!QFile::copy(path, input)) CodecError::Unsupported(path, QStringLiteral("cannot be read"));
    ChildProcess::Limits limits;
    limits.timeMs = PostScript::TimeLimitMs;
    limits.memoryBytes = PostScript::MemoryLimit;
    limits.outputBytes = MaxDrawnPixels * 3 + 4096;
    const ChildProcess::Outcome run = sandbox.Run(
        helper,
        {QStringLiteral("draw"), format, input, output, QString::number(int(DrawnDpi)),
         QString::number(MaxDrawnPixels)},
        limits);
    if (!run.inTime)
        CodecError::Unsupported(path, QStringLiteral("drawing not finished within %1 s")
                                          .arg(PostScript::TimeLimitMs / 1000));
    if (!run.normalExit)
        CodecError::Unsupported(path, QStringLiteral("GraphicsMagick stopped at its limits"));
    if (run.exitCode != 0)
        CodecError::Unsupported(path, FirstLine(run.messages, QStringLiteral("not drawn")));
    return CodecUtil::DrawnPageFromPpm(path, output, DrawnDpi);
}

} // namespace

std::unique_ptr<ImageSource> Open(const QString& path, const QString& format) {
    return std::make_unique<CodecUtil::OnePageSource>(
        path, format, [format](const QString& file) { return ReadDrawn(file, format); });
}

QByteArray Encode(const ImagePage& page, const QString& format, const QString& path) {
    const QImage& img = page.image;
    if (img.isNull()) CodecError::WriteFailure(path, QStringLiteral("no image"));
    const qint64 pixels = qint64(img.width()) * img.height();
    if (pixels > MaxEncodedPixels)
        CodecError::WriteFailure(
            path, QStringLiteral("a page of %1 x %2 pixels is too large to write as %3 "
                                 "(at most %4 million pixels)")
                      .arg(img.width())
                      .arg(img.height())
                      .arg(format)
                      .arg(MaxEncodedPixels / 1'000'000));
    const QString helper = Helper(path);
    const ChildProcess::Sandbox sandbox(path);
    // Bilevel pages go as PBM (GraphicsMagick keeps them bilevel), all others as PPM.
    const bool bilevel = img.depth() == 1;
    const QString input = sandbox.FilePath(bilevel ? QStringLiteral("page.pbm")
                                                   : QStringLiteral("page.ppm")),
                  output = sandbox.FilePath(QStringLiteral("page.out"));
    {
        QImage flat = img;
        if (bilevel) CodecUtil::NormaliseBilevel(flat);
        QImageWriter writer(input, bilevel ? "pbm" : "ppm");
        if (!writer.write(bilevel ? flat : flat.convertToFormat(QImage::Format_RGB32)))
            CodecError::WriteFailure(path, writer.errorString());
    }
    ChildProcess::Limits limits;
    limits.timeMs = EncodeTimeMs;
    limits.memoryBytes = EncodeMemory;
    limits.outputBytes = qint64(4) << 30;
    const ChildProcess::Outcome run = sandbox.Run(
        helper,
        {QStringLiteral("encode"), format, input, output,
         QString::number(page.dpiX > 0 && page.dpiY > 0 ? int(page.dpiX + 0.5) : 0),
         QString::number(page.dpiX > 0 && page.dpiY > 0 ? int(page.dpiY + 0.5) : 0)},
        limits);
    if (!run.inTime)
        CodecError::WriteFailure(
            path, QStringLiteral("writing not finished within %1 s").arg(EncodeTimeMs / 1000));
    if (!run.normalExit)
        CodecError::WriteFailure(path, QStringLiteral("GraphicsMagick stopped at its limits"));
    if (run.exitCode != 0)
        CodecError::WriteFailure(path, FirstLine(run.messages, QStringLiteral("not written")));
    QFile f(output);
    if (!f.open(QIODevice::ReadOnly)) CodecError::WriteFailure(path, f.errorString());
    return f.readAll();
}

} // namespace MagickFormats
