// Measures, on generated 50-page files in a temporary folder:
//  - reaching page 40 against page 1 of a G4 TIFF and of a DCX (decode included);
//  - appending a page to a 50-page G4 TIFF against libtiff's bare append, and the
//    peak memory while appending.
// Usage: bench_codecs [A4 G4 TIFF to use as the page]
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "platform/error.h"
#include "platform/imagecodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <tiffio.h>
#include <vector>

namespace {

using bench::MedianMs;

long StatusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// libtiff's bare append of one bilevel page: the baseline.
void BareAppend(const QString& path, const QImage& mono, double dpi) {
    const int w = mono.width(), h = mono.height(), row = (w + 7) / 8;
    std::vector<uint8_t> strip(size_t(row) * h);
    for (int y = 0; y < h; ++y)
        memcpy(strip.data() + size_t(y) * row, mono.constScanLine(y), size_t(row));
    bench::BareG4Write(path, "a", strip.data(), uint32_t(w), uint32_t(h), float(dpi));
}

// libtiff's bare decode of the first page's strips: the decoding baseline.
void BareDecode(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rm");
    if (!tif) return;
    std::vector<uint8_t> buf(size_t(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
        TIFFReadEncodedStrip(tif, s, buf.data(), tmsize_t(buf.size()));
    TIFFClose(tif);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    const QString source =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(FILOMAT_BENCH_PAGE);
    try {
        const ImagePage page = Codecs::Open(source)->ReadPage(0);
        printf("page: %s, %d x %d, %d bit, %.0f dpi\n", qPrintable(QFileInfo(source).fileName()),
               page.image.width(), page.image.height(), page.bitsPerPixel, page.dpiX);
        QTemporaryDir dir;
        const QString tiff = dir.filePath(QStringLiteral("fifty.tif"));
        const QString dcx = dir.filePath(QStringLiteral("fifty.dcx"));
        for (int i = 0; i < 50; ++i) {
            Codecs::WritePage(tiff, page, true);
            Codecs::WritePage(dcx, page, true);
        }
        printf("50-page files: TIFF %.1f MB, DCX %.1f MB\n", QFileInfo(tiff).size() / 1e6,
               QFileInfo(dcx).size() / 1e6);

        const int rounds = 15;
        for (const QString& file : {tiff, dcx}) {
            auto opened = Codecs::Open(file);
            const double first = MedianMs(rounds, [&] { opened->ReadPage(0); });
            const double fortieth = MedianMs(rounds, [&] { opened->ReadPage(39); });
            const double openFirst = MedianMs(rounds, [&] { Codecs::Open(file)->ReadPage(0); });
            const double openFortieth = MedianMs(rounds, [&] { Codecs::Open(file)->ReadPage(39); });
            printf("%s: page 1 %.2f ms, page 40 %.2f ms, ratio %.2f; with opening: %.2f / %.2f ms, "
                   "ratio %.2f\n",
                   qPrintable(opened->Format()), first, fortieth, fortieth / first, openFirst,
                   openFortieth, openFortieth / openFirst);
        }

        const double bareDecode = MedianMs(rounds, [&] { BareDecode(tiff); });
        const double ourDecode = MedianMs(rounds, [&] { Codecs::Open(tiff)->ReadPage(0); });
        printf(
            "G4 page 1 from opening: libtiff bare strip decode %.2f ms, ours %.2f ms, ratio %.2f\n",
            bareDecode, ourDecode, ourDecode / bareDecode);

        const QString bare = dir.filePath(QStringLiteral("bare.tif"));
        QFile::copy(tiff, bare);
        const QImage mono = page.image.convertToFormat(QImage::Format_Mono);
        ResetPeak();
        const long before = StatusKb("VmHWM:");
        const double baseline = MedianMs(rounds, [&] { BareAppend(bare, mono, page.dpiX); });
        const long bareHwm = StatusKb("VmHWM:");
        ResetPeak();
        const double ours = MedianMs(rounds, [&] { Codecs::WritePage(tiff, page, true); });
        const long oursHwm = StatusKb("VmHWM:");
        printf("append to a 50-page G4 TIFF: libtiff %.2f ms, ours %.2f ms, ratio %.2f\n", baseline,
               ours, ours / baseline);
        printf("peak memory (VmHWM): before %ld kB, bare append %ld kB, our append %ld kB\n",
               before, bareHwm, oursHwm);
        printf("pages after appends: %d\n", Codecs::Open(tiff)->PageCount());
    } catch (const Error& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
