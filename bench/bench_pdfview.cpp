// A PDF text page shown in the image window, against poppler's pdftoppm drawing the same
// page at the same resolution, paired run by run in one run of this program:
//  1. a letter page of 12-point and one of 10-point Times text opened in a 1200 x 900
//     window at 100 % (300 dpi, one page pixel per screen pixel) and painted: the whole
//     path the user waits for (the page drawn whole at 300 dpi and sorted, the visible
//     part drawn for the screen), vs `pdftoppm -r 300 -gray` writing the whole page;
//  2. the open 12-point page zoomed from 100 % to 400 % and painted (the visible part
//     drawn again at 1200 dpi) vs `pdftoppm -r 1200 -gray -x -y -W -H` drawing that part.
// Each side's output is compared with the other's (the shown pixels with pdftoppm's, a
// pixel counted when no pdftoppm pixel within one pixel of it is within 64 levels).
// Detail lines give pdftoppm's start alone (a 1 x 1 part) and our page drawing alone.
// Usage: bench_pdfview
#include "bench/benchutil.h"
#include "tests/pixeldiff.h"
#include "bench/process.h"
#include "image/codecs/pdfformat.h"
#include "image/imagecodec.h"
#include "system/error.h"
#include "widgets/imageman.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Runs = 15;

bool MakeLetter(const QString& ps, const QString& pdf, int points) {
    QFile f(ps);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QStringLiteral("%!PS\n/Times-Roman findfont %1 scalefont setfont\n"
                           "1 1 50 { /i exch def 72 760 i 14 mul sub moveto\n"
                           "(Line of a letter with words that a clerk files and reads again later, number) show\n"
                           "i 3 string cvs show } for showpage\n")
                .arg(points)
                .toLatin1());
    f.close();
    return bench::Run({QStandardPaths::findExecutable(QStringLiteral("ps2pdf")).toStdString(),
                       ps.toStdString(), pdf.toStdString()});
}


struct Bench {
    std::string pdftoppm;
    QTemporaryDir dir;
    ImageMan view;
    QImage canvas{1200, 900, QImage::Format_RGB32};
    // The page area of the window: the scroll bars left out.
    QRect seen{0, 0, 1200 - 30, 900 - 30};

    std::string Out() const { return dir.filePath(QStringLiteral("bare")).toStdString(); }
    QImage Bare() const { return QImage(QString::fromStdString(Out()) + QStringLiteral(".pgm")); }
    void Poppler(const std::string& pdf, const std::vector<std::string>& args) {
        std::vector<std::string> argv{pdftoppm};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), {"-gray", "-singlefile", pdf, Out()});
        if (!bench::Run(argv)) throw Error(1, QStringLiteral("pdftoppm failed"));
    }
    static const char* Wrong(double apart) { return apart > 0.02 ? " (OUTPUT WRONG)" : ""; }

    void Open(const QString& pdf, int points) {
        const std::string in = pdf.toStdString();
        view.SetZoom(100);
        const auto [ours, bare] = bench::PairedMs(
            Runs, [&] { view.SetFileName(pdf), view.render(&canvas); },
            [&] { Poppler(in, {"-r", "300"}); });
        const double apart = Differing(canvas.copy(seen), Bare().copy(seen), 64, 1);
        const double strict = Differing(canvas.copy(seen), Bare().copy(seen), 64, 0);
        const double start = bench::MedianMs(Runs, [&] {
            Poppler(in, {"-r", "300", "-x", "0", "-y", "0", "-W", "1", "-H", "1"});
        });
        const double drawing = bench::MedianMs(Runs, [&] { PdfFormat::Open(pdf)->ReadPage(0); });
        std::printf("%d pt: page %d x %d; %.3f %% of the shown pixels differ from pdftoppm's beyond "
                    "one pixel (strictly %.3f %%); pdftoppm's start and parse alone %.2f ms; our "
                    "page drawn and sorted alone %.2f ms\n",
                    points, view.ImageWidth(), view.ImageHeight(), apart * 100,
                    strict * 100, start, drawing);
        bench::BenchRowMs(QStringLiteral("PDF %1-pt text page opened in the image window at 300 dpi vs pdftoppm -r 300%2")
                              .arg(points)
                              .arg(QLatin1String(Wrong(apart)))
                              .toStdString(),
                          ours, bare, 1.5);
    }

    void Zoom(const QString& pdf) {
        const std::string in = pdf.toStdString();
        view.SetFileName(pdf);
        view.SetZoom(400);
        const int x = 4000, y = 3000; // shown pixels: inside the text at 1200 dpi
        auto zoom = [&] {
            view.SetZoom(400);
            view.SetScrollX(x);
            view.SetScrollY(y);
            view.render(&canvas);
        };
        // Each zoom starts from the page shown at 100 %, so that it finds no tiles.
        const auto [ours, bare] = bench::PairedMs(
            Runs, zoom,
            [&] {
                Poppler(in, {"-r", "1200", "-x", std::to_string(x), "-y", std::to_string(y), "-W",
                             std::to_string(seen.width()), "-H", std::to_string(seen.height())});
            },
            [&] {
                view.SetZoom(100);
                view.render(&canvas);
            });
        view.SetZoom(100);
        zoom();
        const double apart = Differing(canvas.copy(seen), Bare(), 64, 1);
        std::printf("zoom 400 %%: %.3f %% of the shown pixels differ from pdftoppm -r 1200's beyond "
                    "one pixel (the two draw Times with different substitute fonts)\n",
                    apart * 100);
        bench::BenchRowMs(QStringLiteral("PDF 12-pt text page zoomed to 400 %, drawn again at 1200 dpi where seen, vs pdftoppm -r 1200 of that part%1")
                              .arg(QLatin1String(apart > 0.05 ? " (OUTPUT WRONG)" : ""))
                              .toStdString(),
                          ours, bare, 1.5);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench b;
    b.pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).toStdString();
    if (b.pdftoppm.empty()) {
        std::printf("bench_pdfview: pdftoppm (poppler-utils) is not installed\n");
        return 77;
    }
    const QString twelve = b.dir.filePath(QStringLiteral("12.pdf")), ten = b.dir.filePath(QStringLiteral("10.pdf"));
    if (!MakeLetter(b.dir.filePath(QStringLiteral("12.ps")), twelve, 12) ||
        !MakeLetter(b.dir.filePath(QStringLiteral("10.ps")), ten, 10)) {
        std::printf("bench_pdfview: ps2pdf (Ghostscript) could not make the pages\n");
        return 77;
    }
    try {
        b.view.resize(1200, 900);
        b.view.show();
        b.Open(twelve, 12);
        b.Open(ten, 10);
        b.Zoom(twelve);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
