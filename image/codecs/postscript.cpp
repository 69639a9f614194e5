// EPS through Ghostscript, run as a child process of its own: in its safe mode,
// on a page the size of the bounding box (checked against the size limit before
// anything is rendered), with limits on time, memory and the size of what it
// writes; it is killed when it reaches one.
#include "image/codecs/backends.h"
#include "image/codecs/childprocess.h"
#include "image/codecs/codecutil.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>

namespace PostScript {
namespace {

struct Box {
    double llx = 0, lly = 0, urx = 595, ury = 842; // an A4 page when the file gives none
    bool given = false;
};

// The %%BoundingBox comment of the header, or of the trailer when the header
// defers it with "(atend)".
Box BoundingBox(const QByteArray& ps) {
    static const QRegularExpression comment(
        QStringLiteral("%%BoundingBox:[ \\t]*([-+0-9.eE]+)[ \\t]+([-+0-9.eE]+)[ \\t]+([-+0-9.eE]+)"
                       "[ \\t]+([-+0-9.eE]+)"));
    const QString text = QString::fromLatin1(ps);
    QRegularExpressionMatch m = comment.match(text.left(65536));
    if (!m.hasMatch()) {
        const qsizetype at = text.lastIndexOf(QLatin1String("%%BoundingBox:"));
        if (at >= 0) m = comment.match(text, at);
    }
    Box box;
    if (!m.hasMatch()) return box;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = m.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) return box;
    }
    box.llx = v[0], box.lly = v[1], box.urx = v[2], box.ury = v[3];
    box.given = true;
    return box;
}

QString Detail(const QString& messages) {
    const QStringList lines = messages.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("Error:"))) return line.trimmed();
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}

} // namespace

ImagePage Render(const QString& path, double dpi) {
    QByteArray ps = CodecUtil::ReadFile(path);
    // A DOS EPS file wraps the PostScript between a binary header and previews.
    if (ps.startsWith("\xC5\xD0\xD3\xC6")) {
        ByteView v(ps, path);
        const qint64 at = v.le32(4), length = v.le32(8);
        v.need(at, length);
        ps = ps.mid(at, length);
    }
    const Box box = BoundingBox(ps);
    const double w = std::floor((box.urx - box.llx) * dpi / 72 + 0.5),
                 h = std::floor((box.ury - box.lly) * dpi / 72 + 0.5);
    if (!(w >= 1 && h >= 1) || w > 1e9 || h > 1e9)
        CodecError::Corrupted(path, QStringLiteral("bounding box %1 %2 %3 %4")
                                        .arg(box.llx)
                                        .arg(box.lly)
                                        .arg(box.urx)
                                        .arg(box.ury));
    CodecError::CheckSize(path, qint64(w), qint64(h));

    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty()) CodecError::Unsupported(path, QStringLiteral("Ghostscript is not installed"));
    // Ghostscript's safe mode still lets a file write, delete and read in its temporary
    // folder: that folder is the sandbox's own, empty and removed afterwards.
    const ChildProcess::Sandbox sandbox(path);
    const QString input = sandbox.FilePath(QStringLiteral("page.eps")),
                  output = sandbox.FilePath(QStringLiteral("page.ppm"));
    // Ghostscript crops to a box in the header only: one deferred to the trailer moves up.
    static const QRegularExpression deferred(QStringLiteral("%%BoundingBox:[ \\t]*\\(atend\\)"));
    const QRegularExpressionMatch atEnd = deferred.match(QString::fromLatin1(ps.left(65536)));
    if (box.given && atEnd.hasMatch())
        ps.replace(atEnd.capturedStart(), atEnd.capturedLength(),
                   QStringLiteral("%%BoundingBox: %1 %2 %3 %4")
                       .arg(box.llx)
                       .arg(box.lly)
                       .arg(box.urx)
                       .arg(box.ury)
                       .toLatin1());
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write(ps) != ps.size() || !f.flush())
            CodecError::Unsupported(path, f.errorString());
    }
    ps.clear();

    // The page Ghostscript makes of the box may be a few pixels larger (it
    // prefers the %%HiResBoundingBox); a file that resizes its page on its own
    // is stopped by the limit on what it writes.
    ChildProcess::Limits limits;
    limits.timeMs = TimeLimitMs;
    limits.memoryBytes = MemoryLimit;
    limits.outputBytes = (qint64(w) + 4) * (qint64(h) + 4) * 3 + 4096;
    // Only the input may be read and only the output written, besides Ghostscript's own
    // resources and the private folder.
    QStringList args = {QStringLiteral("-q"), QStringLiteral("-dBATCH"), QStringLiteral("-dSAFER"),
                        QStringLiteral("-dNOPAUSE"), QStringLiteral("-dMaxBitmap=50000000"),
                        QStringLiteral("-sDEVICE=ppmraw"), QStringLiteral("-dTextAlphaBits=4"),
                        QStringLiteral("-dGraphicsAlphaBits=4"),
                        QStringLiteral("-r%1x%1").arg(dpi),
                        QStringLiteral("--permit-file-read=") + input,
                        QStringLiteral("--permit-file-write=") + output};
    // The page is the bounding box (Ghostscript moves the box's corner to the origin).
    args << (box.given ? QStringLiteral("-dEPSCrop") : QStringLiteral("-sPAPERSIZE=a4"));
    args << QStringLiteral("-sOutputFile=") + output << QStringLiteral("--") << input;
    const ChildProcess::Outcome run = sandbox.Run(gs, args, limits);
    if (!run.inTime)
        CodecError::Unsupported(
            path, QStringLiteral("drawing not finished within %1 s").arg(TimeLimitMs / 1000));
    if (!run.normalExit || run.exitCode != 0) {
        QString detail = Detail(run.messages);
        if (!run.normalExit) detail = QStringLiteral("Ghostscript stopped at its limits");
        CodecError::Unsupported(path, detail.isEmpty() ? QStringLiteral("Ghostscript failed")
                                                       : detail);
    }
    return CodecUtil::DrawnPageFromPpm(path, output, dpi);
}

} // namespace PostScript
