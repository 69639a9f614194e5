// filomat-image: the image document for scripts and batch work.
//   filomat-image info FILE
//   filomat-image convert SRC DST [--pages 3,1,2]
//   filomat-image scan DIR [options]   (tools/scancommand.h)
// Exits 0, or 1 with the error's text on standard error.
#include "image/imagecodec.h"
#include "image/imagedocument.h"
#include "image/pagerewrite.h"
#include "system/error.h"
#include "tools/convertpdf.h"
#include "tools/scancommand.h"
#include "tools/toolsupport.h"
#include "image/codecs/childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

void Print(const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

QString Number(double v) {
    return QString::number(v, 'g', 10);
}

// The pages' facts as the image component reports them, read from the file's headers
// (TIFF directories are read, no page is decoded) where the format allows.
int Info(const QString& path) {
    std::unique_ptr<ImageSource> source = Codecs::Open(path);
    Print(QStringLiteral("%1, %2 pages").arg(source->Format()).arg(source->PageCount()));
    for (int p = 0; p < source->PageCount(); ++p) {
        const PageFacts f = source->Facts(p);
        Print(QStringLiteral("page %1: %2 x %3, %4 bit, %5 colours, %6 x %7 dpi")
                  .arg(p + 1)
                  .arg(f.width)
                  .arg(f.height)
                  .arg(f.bitsPerPixel)
                  .arg(f.colorCount)
                  .arg(Number(f.dpiX), Number(f.dpiY)));
    }
    return 0;
}

std::vector<int> PageList(const QString& text, int count) {
    std::vector<int> pages;
    if (text.isNull()) {
        for (int p = 0; p < count; ++p)
            pages.push_back(p);
        return pages;
    }
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok)
            throw Error(ErrorNumber::InvalidProperty,
                        QStringLiteral("Invalid page list \"%1\".").arg(text));
        pages.push_back(n - 1);
    }
    return pages;
}

// A TIFF file into a TIFF file: the pages are copied as they are, compressed data and
// every tag, by the page rewriting (one walk of the source's chain, one handle on each
// file; a page libtiff cannot pass through raw is decoded and written losslessly); no
// image component, no window system.
bool TiffToTiff(const QString& src, const QString& dst) {
    const QString ext = QFileInfo(dst).suffix().toLower();
    return (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) && IsTiffFile(src);
}

int ConvertTiff(const QString& src, const QString& dst, const QString& pageText) {
    QVector<int> pages;
    if (!pageText.isNull())
        for (int p : PageList(pageText, 0))
            pages.append(p);
    CopyTiffPages(src, pages, dst);
    return 0;
}

int Convert(const QString& src, const QString& dst, const QString& pageText) {
    // A PDF is written whole in one go, its pages kept as they are.
    if (QFileInfo(dst).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        ConvertPdf::Write(src, dst, [&](int count) { return PageList(pageText, count); }, false,
                          QString());
        return 0;
    }
    ImageDocument m;
    m.Load(src);
    const std::vector<int> pages = PageList(pageText, m.PageCount());
    const QString ext = QFileInfo(dst).suffix();
    if (pages.size() > 1 && !Codecs::Features(ext).multiPage)
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("A .%1 file holds one page; choose it with --pages.").arg(ext));
    // Built under a temporary name beside the target, which it replaces when complete.
    QTemporaryFile temp(
        QFileInfo(dst).absoluteDir().filePath(QStringLiteral(".filomat-image-XXXXXX.") + ext));
    if (!temp.open())
        throw Error(ErrorNumber::PathNotFound,
                    QStringLiteral("Cannot write in the folder of %1.").arg(dst));
    temp.close();
    QFile::remove(temp.fileName());
    PageSaveSettings settings; // lossless, the page's own resolution
    try {
        for (int p : pages) {
            m.SetPage(p);
            // Written as read, what could not be decoded white: said, never hidden.
            if (!m.Current().damage.isEmpty())
                std::fprintf(stderr, "warning: page %d of %s is damaged: %s.\n", p + 1,
                             src.toLocal8Bit().constData(),
                             m.Current().damage.toLocal8Bit().constData());
            m.Save(temp.fileName(), settings);
            settings.append = true;
        }
    } catch (const Error& e) {
        // The messages name the file asked for, not the hidden one it is built in.
        QFile::remove(temp.fileName());
        QString text = e.text();
        text.replace(temp.fileName(), dst);
        text.replace(QFileInfo(temp.fileName()).fileName(), QFileInfo(dst).fileName());
        throw Error(e.number(), text);
    }
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(dst).constData()) != 0) {
        QFile::remove(temp.fileName());
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Cannot replace %1.").arg(dst));
    }
    return 0;
}

const char* const UsageText =
    "usage: filomat-image info FILE\n"
    "       filomat-image convert SRC DST [--pages 3,1,2]\n"
    "       filomat-image convert SRC DST.pdf --ocr [--lang eng+deu] [--pages 3,1,2]\n"
    FILOMAT_SCAN_USAGE;

// Replaces this process with filomat-scan and the arguments after "scan"; returns only
// when it cannot be started.
int RunScanProgram(int argc, char** argv) {
    QString program;
    {
        QCoreApplication app(argc, argv);
        program = ChildProcess::OurProgram(QStringLiteral("filomat-scan"));
    }
    if (program.isEmpty()) {
        std::fputs("Cannot scan: the scanning program filomat-scan is not installed.\n", stderr);
        return 1;
    }
    const QByteArray path = QFile::encodeName(program);
    std::vector<char*> args{const_cast<char*>(path.constData())};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(path.constData(), args.data());
    std::fprintf(stderr, "Cannot start the scanning program %s: %s\n", path.constData(),
                 std::strerror(errno));
    return 1;
}

int Usage() {
    std::fputs(UsageText, stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Decoders report damaged data as warnings; the tool's own message says what failed.
    ToolSupport::Prepare();
    if (auto status = ToolSupport::StandardOptions(argc, argv, "filomat-image", UsageText))
        return *status;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        // info needs no window system: the lighter application object starts faster.
        if (args.size() == 2 && args[0] == QLatin1String("info")) {
            QCoreApplication app(argc, argv);
            return Info(args[1]);
        }
        // Scanning is a program of its own (libsane and zxing load only there), started in
        // this process's place.
        if (!args.isEmpty() && args[0] == QLatin1String("scan")) return RunScanProgram(argc, argv);
        const bool plainConvert =
            args.size() >= 3 && args[0] == QLatin1String("convert") &&
            (args.size() == 3 || (args.size() == 5 && args[3] == QLatin1String("--pages")));
        if (plainConvert && TiffToTiff(args[1], args[2])) {
            QCoreApplication app(argc, argv);
            return ConvertTiff(args[1], args[2], args.size() == 5 ? args[4] : QString());
        }
        QGuiApplication app(argc, argv); // other conversions work on an image document
        // convert into a searchable PDF: the OCR workers read each page first.
        if (args.size() >= 4 && args[0] == QLatin1String("convert") && args.contains("--ocr")) {
            QString pageText, languages = QStringLiteral("eng");
            for (int i = 3; i < args.size(); ++i) {
                if (args[i] == QLatin1String("--ocr")) continue;
                if (i + 1 >= args.size()) return Usage();
                if (args[i] == QLatin1String("--pages")) pageText = args[++i];
                else if (args[i] == QLatin1String("--lang")) languages = args[++i];
                else return Usage();
            }
            if (QFileInfo(args[2]).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0)
                throw Error(ErrorNumber::InvalidProperty,
                            QStringLiteral("--ocr writes a searchable PDF: name a .pdf target."));
            ConvertPdf::Write(args[1], args[2], [&](int count) { return PageList(pageText, count); }, true,
                              languages);
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("convert"))
            return Convert(args[1], args[2], QString());
        if (args.size() == 5 && args[0] == QLatin1String("convert") &&
            args[3] == QLatin1String("--pages"))
            return Convert(args[1], args[2], args[4]);
        return Usage();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
