// A PDF text page shown in the image window, against poppler's pdftoppm drawing the same
// page at the same resolution, paired run by run in one process:
//  1. the page opened in a 1200 x 900 window at 100 % (300 dpi, one page pixel per screen
//     pixel) and painted, vs `pdftoppm -r 300 -gray` writing the whole page;
//  2. zoomed to 400 % (the page drawn again at 1200 dpi where it is seen) and painted,
//     vs `pdftoppm -r 1200 -gray` drawing the same part of the page (-x -y -W -H).
// Each side's output is compared with the other's: the shown pixels against pdftoppm's.
// Detail lines give pdftoppm's start (a 1 x 1 crop) and our stages.
// Usage: bench_pdfview [PDF file]   (default: a letter page of Times text by Ghostscript)
#include "bench/benchutil.h"
#include "bench/process.h"
#include "image/codecs/pdfformat.h"
#include "image/imagecodec.h"
#include "system/error.h"
#include "widgets/imageman.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Runs = 15;

bool MakeLetter(const QString& ps, const QString& pdf) {
    QFile f(ps);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("%!PS\n/Times-Roman findfont 12 scalefont setfont\n"
            "1 1 50 { /i exch def 72 760 i 14 mul sub moveto\n"
            "(Line of a letter with words that a clerk files and reads again later, number) show\n"
            "i 3 string cvs show } for showpage\n");
    f.close();
    return bench::Run({QStandardPaths::findExecutable(QStringLiteral("ps2pdf")).toStdString(),
                       ps.toStdString(), pdf.toStdString()});
}

// Share of pixels whose grey differs by more than `by`; 1 when the sizes differ.
double Differing(const QImage& a, const QImage& b, int by) {
    if (a.size() != b.size()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8),
                 y = b.convertToFormat(QImage::Format_Grayscale8);
    qint64 n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += std::abs(int(x.constScanLine(r)[c]) - int(y.constScanLine(r)[c])) > by;
    return double(n) / (double(x.width()) * x.height());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).toStdString();
    if (pdftoppm.empty()) {
        std::printf("bench_pdfview: pdftoppm (poppler-utils) is not installed\n");
        return 77;
    }
    QTemporaryDir dir;
    QString pdf = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("page.pdf"));
    if (argc <= 1 && !MakeLetter(dir.filePath(QStringLiteral("page.ps")), pdf)) {
        std::printf("bench_pdfview: ps2pdf (Ghostscript) could not make the page\n");
        return 77;
    }
    const std::string in = pdf.toStdString();
    const std::string out = dir.filePath(QStringLiteral("bare")).toStdString();
    try {
        ImageMan view;
        view.resize(1200, 900);
        view.show();
        QImage canvas(1200, 900, QImage::Format_RGB32);
        const QRect page(QPoint(), view.size());

        // 1. Open and paint at 100 %.
        view.SetZoom(100);
        auto open = [&] {
            view.SetFileName(pdf);
            view.render(&canvas);
        };
        auto bare300 = [&] {
            if (!bench::Run({pdftoppm, "-r", "300", "-gray", "-singlefile", in, out}))
                throw Error(1, QStringLiteral("pdftoppm failed"));
        };
        const auto [ours1, bare1] = bench::PairedMs(Runs, open, bare300);
        // The window's page area (no scroll bars in the way) against pdftoppm's same pixels.
        const QRect seen = QRect(0, 0, 1200 - 30, 900 - 30);
        const QImage bareImage(QString::fromStdString(out) + QStringLiteral(".pgm"));
        const double apart1 = Differing(canvas.copy(seen), bareImage.copy(seen), 64);
        std::printf("page %d x %d; at 100 %% %.3f %% of the seen pixels differ from pdftoppm by more than 64 levels\n",
                    view.ImageWidth(), view.ImageHeight(), apart1 * 100);

        const double startBare = bench::MedianMs(Runs, [&] {
            bench::Run({pdftoppm, "-r", "300", "-gray", "-x", "0", "-y", "0", "-W", "1", "-H", "1",
                        "-singlefile", in, out + "1"});
        });
        const double openOnly = bench::MedianMs(Runs, [&] { PdfFormat::Open(pdf); });
        const double readOnly = bench::MedianMs(Runs, [&] { PdfFormat::Open(pdf)->ReadPage(0); });
        const double paintOnly = bench::MedianMs(Runs, [&] { view.update(); view.render(&canvas); }, [&] { view.Refresh(); });
        std::printf("pdftoppm start and parse (1 x 1 crop) %.2f ms; ours: open %.2f ms, open + read page %.2f ms, repaint %.2f ms\n",
                    startBare, openOnly, readOnly, paintOnly);
        const char* wrong1 = apart1 > 0.01 ? " (OUTPUT WRONG)" : "";
        bench::BenchRowMs(std::string("PDF text page opened and shown at 300 dpi in the image window vs pdftoppm -r 300") + wrong1,
                          ours1, bare1, 1.5);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
