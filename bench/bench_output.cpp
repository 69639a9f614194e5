// The output dialogs against the bare work they stand on, measured in the same run:
//   1. OK in Renumber/Delete Pages on a 50-page G4 TIFF (every page moved) against a bare
//      libtiff raw strip copy of the same pages in the same order over a file of the same
//      size, both flushed, with the process's peak memory;
//   2. printing a 300-dpi A4 page to a PDF file at 300 dpi through the Print Image dialog
//      against rendering the page into a grey image of the printer's printable size.
// Run: bench_output [runs] [G4 TIFF page]   (default: the fixtures' tiff/G4.TIF)
#include "app/wiring.h"
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "output/arrangepages.h"
#include "output/currentimage.h"
#include "output/frmprint.h"
#include "widgets/grid.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "image/pagerewrite.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int PageCount = 50;

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// The new order: every page moves (the second half first, each half reversed).
std::vector<int> NewOrder() {
    std::vector<int> order;
    for (int i = PageCount - 1; i >= PageCount / 2; --i)
        order.push_back(i);
    for (int i = PageCount / 2 - 1; i >= 0; --i)
        order.push_back(i);
    return order;
}

// libtiff alone: the pages' tags and compressed strips copied into dst in the given order.
void BareRawCopy(const QString& src, const QString& dst, const std::vector<int>& order) {
    TIFF* in = TIFFOpen(QFile::encodeName(src).constData(), "r");
    TIFF* out = TIFFOpen(QFile::encodeName(dst).constData(), "w");
    std::vector<char> buf;
    for (int page : order)
        if (TIFFSetDirectory(in, tdir_t(page))) bench::RawStripDirectory(in, out, buf);
    TIFFClose(out);
    TIFFClose(in);
}

// The same copy, then flushed to the disk with its folder, as the program flushes the
// file it replaces and the folder that holds it.
void BareRawCopyFlushed(const QString& src, const QString& dst, const std::vector<int>& order) {
    BareRawCopy(src, dst, order);
    bench::FlushFile(dst);
    const int fd = ::open(QFile::encodeName(QFileInfo(dst).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

frmImage* Show(const QString& path) {
    NewImageWindow();
    LoadImageFile(path);
    return App().CurrentImage;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString source = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : QStringLiteral(FILOMAT_TESTDATA "/tiff/G4.TIF");
    if (!QFile::exists(source)) {
        std::fprintf(stderr, "bench_output: %s not found\n", qPrintable(source));
        return 1;
    }
    Twips::SetDpiForTests(96);
    WireSubsystems();
    QTemporaryDir tmp;
    AppState& a = App();
    a.Magnification = 48;
    a.ZoomFactor = 1;
    a.StartupWidth = 12000;
    a.StartupHeight = 10000;
    a.AppPath = tmp.path() + QStringLiteral("/");
    MDIForm1 main;
    main.resize(1280, 960);
    main.show();

    // 1. The rewrite: 50 copies of the page (raw, as the file stores them).
    const QString fifty = QDir(tmp.path()).filePath(QStringLiteral("fifty.tif"));
    for (int p = 0; p < PageCount; ++p)
        Codecs::CopyTiffPage(source, 0, fifty, p > 0);
    const QString pristine = fifty + QStringLiteral(".orig");
    QFile::copy(fifty, pristine);
    const std::vector<int> order = NewOrder();
    Show(fifty);
    const double peakBefore = PeakMegabytes();
    const auto restore = [&] {
        QFile::remove(fifty);
        QFile::copy(pristine, fifty);
    };
    const auto dialog = [&] {
        ArrangePages* d = ArrangePages::ShowWindow();
        for (int r = 1; r <= PageCount; ++r)
            d->Pagegrid()->SetTextAt(r, 1, QString::number(order[size_t(r - 1)] + 1));
        d->Ok();
        app.processEvents();
    };
    // The peak memory of the rewrites alone (the bare copy maps its file into memory).
    for (int i = 0; i < runs; ++i) {
        restore();
        dialog();
    }
    const double peakAfter = PeakMegabytes();
    // Both sides replace a file of the same size made just before (the image file, put
    // back; the bare copy's target, the same bytes) and flush what they wrote; they run in
    // turn, so that the load of the machine falls on both alike.
    const QString bare = QDir(tmp.path()).filePath(QStringLiteral("bare.tif"));
    const auto [dialogMs, flushedMs] = bench::PairedMs(
        runs, dialog, [&] { BareRawCopyFlushed(pristine, bare, order); },
        [&] {
            restore();
            QFile::remove(bare);
            QFile::copy(pristine, bare);
        });
    const double bareMs = bench::WarmMedianMs(
        runs, [&] { BareRawCopy(pristine, bare, order); }, [&] { QFile::remove(bare); });
    const QVector<int> pages(order.begin(), order.end());
    const double rewriteMs = bench::WarmMedianMs(
        runs, [&] { RewritePages(fifty, pages); }, restore);
    std::printf("Renumber/Delete Pages OK on a %d-page G4 TIFF (%lld bytes), median of %d\n",
                PageCount, QFile(pristine).size(), runs);
    std::printf("  dialog rewrite:      %8.2f ms\n", dialogMs);
    std::printf("  bare raw strip copy: %8.2f ms   ratio %.2f\n", bareMs, dialogMs / bareMs);
    std::printf("  bare copy, flushed:  %8.2f ms   ratio %.2f (in turn with the dialog)\n",
                flushedMs, dialogMs / flushedMs);
    std::printf("  RewritePages alone:  %8.2f ms   ratio %.2f to the flushed copy\n", rewriteMs,
                rewriteMs / flushedMs);
    std::printf("  peak memory: %.1f MB before, %.1f MB after the rewrites\n", peakBefore,
                peakAfter);
    // What both sides wrote: the listed number of pages, each the source page's strips.
    restore();
    dialog();
    BareRawCopyFlushed(pristine, bare, order);
    auto holds = [&](const QString& path) {
        TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!t) return false;
        bool ok = TIFFNumberOfDirectories(t) == tdir_t(order.size());
        std::vector<char> a, b;
        TIFF* s = TIFFOpen(QFile::encodeName(source).constData(), "r");
        for (tdir_t d = 0; ok && s && d < TIFFNumberOfDirectories(t); ++d) {
            ok = TIFFSetDirectory(t, d) && TIFFNumberOfStrips(t) == TIFFNumberOfStrips(s);
            for (uint32_t k = 0; ok && k < TIFFNumberOfStrips(t); ++k) {
                a.resize(size_t(TIFFRawStripSize(t, k)));
                b.resize(size_t(TIFFRawStripSize(s, k)));
                ok = TIFFReadRawStrip(t, k, a.data(), tmsize_t(a.size())) ==
                         TIFFReadRawStrip(s, k, b.data(), tmsize_t(b.size())) &&
                     a == b;
            }
        }
        if (s) TIFFClose(s);
        TIFFClose(t);
        return ok && s;
    };
    const bool checked = holds(fifty) && holds(bare);
    bench::BenchRowMs(std::string("Renumber/Delete Pages OK, 50-page G4 TIFF, vs flushed raw strip copy") +
                          (checked ? "" : " (OUTPUT WRONG)"),
                      dialogMs, flushedMs, 2.0);

    // 2. Printing one 300-dpi page at 300 dpi to PDF (scale 33, the dialog's preset).
    frmImage* w = Show(source);
    QPrinter* printer = OutputPrinter();
    const QString pdf = QDir(tmp.path()).filePath(QStringLiteral("page.pdf"));
    printer->setOutputFileName(pdf);
    printer->setResolution(300);
    printer->setPageSize(QPageSize(QPageSize::A4));
    const double printMs = bench::WarmMedianMs(runs, [&] {
        frmPrint* d = frmPrint::ShowWindow();
        d->PrintImage();
        app.processEvents();
    });
    // The same rectangle drawn into a grey image of the printable area at 300 dpi.
    ImageMan* im = w->ImageMan1();
    const QRect area = printer->pageLayout().paintRectPixels(300);
    const double scale = 33.0 / 100 * Twips::TwipsPerPixel() * 300 / 1440;
    const double renderMs = bench::WarmMedianMs(runs, [&] {
        QImage page(area.size(), QImage::Format_Grayscale8);
        page.fill(255);
        QPainter p(&page);
        im->SetTargetDC(&p);
        im->SetOutLeft(0);
        im->SetOutTop(0);
        im->SetOutRight(im->ImageWidth() * scale);
        im->SetOutBottom(im->ImageHeight() * scale);
        im->Render();
        im->SetTargetDC(nullptr);
    });
    std::printf("Printing a %d x %d page at 300 dpi (A4, %lld-byte PDF), median of %d\n",
                im->ImageWidth(), im->ImageHeight(), QFile(pdf).size(), runs);
    std::printf("  Print Image to PDF:           %8.2f ms\n", printMs);
    std::printf("  render into a printer image:  %8.2f ms   ratio %.2f\n", renderMs,
                printMs / renderMs);
    bench::BenchRowMs("Print Image of a 300-dpi A4 page to PDF vs rendering it", printMs,
                      renderMs, 2.0);
    return 0;
}
