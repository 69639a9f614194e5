// The command-line tools as a script runs them, each process started and waited for,
// against tiffinfo (libtiff's own tool, reading directories only) in the same run:
//   1. filomat-image info on a 50-page text G4 TIFF;
//   2. filomat-image info on a tiny one-page file: the start of a tool;
//   3. filomat-image convert of text G4 TIFFs of 1 to 2,000 pages into G4 TIFF against
//      tiffcp, and of one grey LZW page, the bare side flushing its output as ours does;
//   4. convert --pages: the 50 pages reversed, and page 40 or page 1 alone, against
//      barerawcopy (libtiff alone, the same pages' strips copied raw, flushed) as a
//      whole command, and page 40 against page 1.
// Every output is checked: its page count and its pages' compressed strips.
// Usage: bench_tools [runs]   (filomat-image and barerawcopy are looked for beside it)
#include "bench/benchutil.h"
#include "bench/process.h"
#include "bench/textpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <cstdio>
#include <vector>

namespace {

using bench::Run;

// The compressed strips of every page of a TIFF file (empty when unreadable).
std::vector<std::vector<std::string>> Strips(const QString& path) {
    std::vector<std::vector<std::string>> pages;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return pages;
    do {
        std::vector<std::string> page;
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            std::string piece(size_t(TIFFRawStripSize(tif, s)), '\0');
            piece.resize(size_t(std::max<tmsize_t>(0, TIFFReadRawStrip(tif, s, piece.data(), tmsize_t(piece.size())))));
            page.push_back(std::move(piece));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

// Whether dst holds the listed pages (0-based) of src, strip for strip.
bool Holds(const QString& dst, const QString& src, const std::vector<int>& order) {
    const auto a = Strips(src), b = Strips(dst);
    if (b.size() != order.size()) return false;
    for (size_t i = 0; i < order.size(); ++i)
        if (b[i] != a[size_t(order[i])]) return false;
    return true;
}

std::string PageText(const std::vector<int>& order) {
    std::string text;
    for (int p : order)
        text += (text.empty() ? "" : ",") + std::to_string(p + 1);
    return text;
}

// An A4 300-dpi grey text page as one LZW TIFF page (8 bits, strips of 16 rows).
void WriteGreyLzw(const QString& path) {
    const QImage grey = bench::TextPage(0).convertToFormat(QImage::Format_Grayscale8);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(grey.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(grey.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int y = 0; y < grey.height(); ++y)
        TIFFWriteScanline(tif, const_cast<uchar*>(grey.constScanLine(y)), uint32_t(y), 0);
    TIFFClose(tif);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts, for the generated pages
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    const std::string tool =
        QDir(QCoreApplication::applicationDirPath()).filePath("filomat-image").toStdString();
    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty()) {
        std::fprintf(stderr, "bench_tools: tiffinfo not found (package libtiff-tools)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString fifty = dir.filePath("fifty.tif"), tiny = dir.filePath("tiny.tif");
    bench::WriteTextTiff(fifty, 50);
    {
        const uint8_t rows[2] = {0x80, 0x01};
        bench::BareG4Write(tiny, "w", rows, 8, 2, 200.0f);
    }
    for (const auto& [name, file] : {std::pair{"a 50-page G4 TIFF", fifty},
                                     std::pair{"a tiny file (start of a tool)", tiny}}) {
        const std::string path = file.toStdString();
        if (!Run({tool, "info", path})) {
            std::fprintf(stderr, "bench_tools: %s info %s failed\n", tool.c_str(), path.c_str());
            return 1;
        }
        const auto [ours, bare] = bench::PairedMs(
            runs, [&] { Run({tool, "info", path}); },
            [&] { Run({tiffinfo.toStdString(), path}); });
        bench::BenchRowMs(std::string("filomat-image info on ") + name + " vs tiffinfo", ours,
                          bare, 3.0);
    }

    // Whole-file conversion against tiffcp, whose output is flushed as ours is.
    const std::string tiffcp = QStandardPaths::findExecutable(QStringLiteral("tiffcp")).toStdString();
    const std::string bare = QDir(QCoreApplication::applicationDirPath()).filePath("barerawcopy").toStdString();
    const QString out = dir.filePath("out.tif"), bareOut = dir.filePath("bare.tif");
    auto convert = [&](const QString& src, const std::vector<int>& order, const char* row,
                       const std::vector<std::string>& bareArgs, int n, double goal,
                       const std::vector<std::string>& oursExtra = {}) {
        std::vector<std::string> ours{tool, "convert", src.toStdString(), out.toStdString()};
        ours.insert(ours.end(), oursExtra.begin(), oursExtra.end());
        if (!Run(ours) || !Holds(out, src, order) || !Run(bareArgs)) {
            std::fprintf(stderr, "bench_tools: %s: the output is not the listed pages\n", row);
            return std::pair{0.0, 0.0};
        }
        const auto [a, b] = bench::PairedMs(
            n, [&] { Run(ours); },
            [&] {
                Run(bareArgs);
                if (bareArgs[0] == tiffcp) bench::FlushFile(bareOut);
            });
        const bool checked = Holds(out, src, order);
        bench::BenchRowMs(std::string(row) + (checked ? "" : " (OUTPUT WRONG)"), a, b, goal);
        return std::pair{a, b};
    };
    std::vector<int> all;
    for (int pages : {1, 50, 200, 1000, 2000}) {
        const QString src = dir.filePath(QStringLiteral("g4-%1.tif").arg(pages));
        bench::WriteTextTiff(src, pages);
        all.clear();
        for (int p = 0; p < pages; ++p)
            all.push_back(p);
        const std::string row = "convert G4 TIFF to TIFF, " + std::to_string(pages) +
                                (pages == 1 ? " page" : " pages") + " vs tiffcp";
        const auto [a, b] = convert(src, all, row.c_str(),
                                    {tiffcp, src.toStdString(), bareOut.toStdString()},
                                    pages >= 2000 ? 1 : pages >= 1000 ? 3 : pages >= 200 ? 5 : runs, 1.0);
        std::printf("convert %d pages: %.3f ms a page ours, %.3f bare\n", pages, a / pages, b / pages);
    }
    const QString fiftyPages = dir.filePath("g4-50.tif");
    std::vector<int> reversed(50);
    for (int p = 0; p < 50; ++p)
        reversed[size_t(p)] = 49 - p;
    convert(fiftyPages, reversed, "convert --pages 50,49,...,1 vs bare raw-strip copy",
            {bare, fiftyPages.toStdString(), bareOut.toStdString(), PageText(reversed)}, runs, 3.0,
            {"--pages", PageText(reversed)});
    convert(fiftyPages, {39}, "convert --pages 40 of 50 vs bare raw-strip copy",
                                       {bare, fiftyPages.toStdString(), bareOut.toStdString(), "40"},
                                       runs, 0, {"--pages", "40"});
    convert(fiftyPages, {0}, "convert --pages 1 of 50 vs bare raw-strip copy",
                                     {bare, fiftyPages.toStdString(), bareOut.toStdString(), "1"}, runs,
                                     0, {"--pages", "1"});
    {
        const std::vector<std::string> at40{tool, "convert", fiftyPages.toStdString(), out.toStdString(), "--pages", "40"};
        const std::vector<std::string> at1{tool, "convert", fiftyPages.toStdString(), out.toStdString(), "--pages", "1"};
        const auto [a, b] = bench::PairedMs(runs, [&] { Run(at40); }, [&] { Run(at1); });
        Run(at40);
        bench::BenchRowMs(std::string("convert --pages 40 vs --pages 1 of 50") +
                              (Holds(out, fiftyPages, {39}) ? "" : " (OUTPUT WRONG)"),
                          a, b, 1.1);
    }
    const QString grey = dir.filePath("grey-lzw.tif");
    WriteGreyLzw(grey);
    convert(grey, {0}, "convert grey LZW TIFF, 1 page, vs tiffcp",
            {tiffcp, grey.toStdString(), bareOut.toStdString()}, runs, 1.1);
    return 0;
}
