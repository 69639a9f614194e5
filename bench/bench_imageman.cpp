// Benchmarks of the image component against bare libtiff, measured in the same run:
//  1. open an A4 300-dpi G4 text page (2,480 pixels wide) and have it ready to paint at
//     48 % in a 1200 x 900 window (decode plus scale-to-grey of the visible part) vs the
//     bare decode and the same area-averaging scaling of the visible part in a plain
//     loop, the two results compared;
//  2. step to page 40 of a 50-page G4 TIFF (and DCX) vs page 1, and the TIFF step vs
//     libtiff reaching page 40 on an open file and scaling it the same way;
//  3. append a page to a 50-page G4 TIFF through SaveToFile: unchanged vs libtiff's bare
//     raw-strip append, changed vs libtiff's bare encode and append.
// Usage: bench_imageman [append] [G4 TIFF file]   (default: a generated A4 text page)
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "bench/barescale.h"
#include "bench/textpages.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "image/scaletogrey.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <tiffio.h>
#include <vector>

namespace {

using bench::Middle;
using bench::TimeMs;
using bench::WarmMedianMs;

std::vector<uint8_t> BareDecode(const QString& path, uint32_t* width = nullptr,
                                uint32_t* height = nullptr) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return {};
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t stripSize = TIFFStripSize(tif);
    std::vector<uint8_t> buf(size_t(stripSize) * strips);
    for (tstrip_t s = 0; s < strips; ++s)
        TIFFReadEncodedStrip(tif, s, buf.data() + size_t(s) * stripSize, stripSize);
    if (width) TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, width);
    if (height) TIFFGetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFClose(tif);
    return buf;
}

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Medians of `runs` alternating runs of two steps, so that the load of the machine
// falls on both alike.
std::pair<double, double> Paired(int runs, const std::function<void()>& a,
                                 const std::function<void()>& b) {
    a();
    b();
    std::vector<double> ta, tb;
    for (int i = 0; i < runs; ++i) {
        ta.push_back(TimeMs(a));
        tb.push_back(TimeMs(b));
    }
    return {Middle(ta), Middle(tb)};
}

void Row(const char* what, double ours, double base, double target) {
    std::printf("%-56s %8.2f ms  baseline %8.2f ms  ratio %5.2f  (target <= %.1f)\n", what, ours,
                base, base > 0 ? ours / base : 0.0, target);
    bench::BenchRowMs(std::string("image component: ") + what, ours, base, target);
}

// 1. Open and paint at 48 %.
void OpenAndPaint(const QString& g4) {
    ImageMan view;
    view.resize(1200, 900);
    view.show();
    QImage canvas(1200, 900, QImage::Format_RGB32);
    view.SetZoom(48);
    // The page only: the scroll bar beside it is painted when its range changes.
    const auto pageOnly = QWidget::DrawWindowBackground;
    uint32_t w = 0, h = 0;
    BareDecode(g4, &w, &h);
    const QSize shown(std::min(1200, int(w * 0.48)), std::min(900, int(h * 0.48)));
    auto bareShow = [&] {
        uint32_t bw = 0, bh = 0;
        const std::vector<uint8_t> bits = BareDecode(g4, &bw, &bh);
        return bench::BareScale(bits, bw, bh, 0.48, shown);
    };
    const auto [open, bare] = Paired(
        60,
        [&] {
            view.SetFileName(g4);
            view.render(&canvas, QPoint(), QRegion(), pageOnly);
        },
        [&] { bareShow(); });
    // What each side would show: the same picture, within rounding of the two scalings.
    const double apart = bench::MeanGreyDifference(
        canvas.copy(QRect(QPoint(), shown)), bareShow());
    std::printf("open and show: ours and the bare scaling differ by %.2f grey levels on average\n", apart);
    const auto [codec, bare2] = Paired(
        60, [&] { Codecs::Open(g4)->ReadPage(0); }, [&] { BareDecode(g4); });
    const double repaint =
        WarmMedianMs(30, [&] { view.render(&canvas, QPoint(), QRegion(), pageOnly); });
    // The same work on one thread: decode, then scale the visible part in one piece.
    const QRect visible(0, 0, std::min(1200, int(view.ImageWidth() * 0.48)), 900);
    const auto [oneThread, bare4] = Paired(
        60,
        [&] {
            const ImagePage p = Codecs::Open(g4)->ReadPage(0);
            ScaleMonoToGrey(p.image, 0.48, 0.48, visible, QImage::Format_RGB32);
        },
        [&] { bareShow(); });
    const auto [withBar, bare3] = Paired(
        60,
        [&] {
            view.SetFileName(g4);
            view.render(&canvas);
        },
        [&] { bareShow(); });
    std::printf("page %d x %d, %d bit, shown at 48 %% in 1200 x 900\n", view.ImageWidth(),
                view.ImageHeight(), view.BitsPerPixel());
    const char* wrong = apart > 12 ? " (OUTPUT WRONG)" : "";
    Row(qPrintable(QStringLiteral("open + scale-to-grey of the visible part vs decode + bare scaling%1").arg(QLatin1String(wrong))), open, bare, 3.0);
    std::printf("  of which codec open + decode %.2f ms (bare decode %.2f ms); repaint from "
                "cache %.2f ms\n",
                codec, bare2, repaint);
    Row("the same, painting the scroll bar too, vs decode + bare scaling", withBar, bare3, 3.0);
    Row("decode + scale-to-grey of the visible part, one thread, vs decode + bare scaling", oneThread, bare4, 3.0);
}

// A file of 50 copies of the page, written through the codecs. "" when the format fails.
QString FiftyPages(const QString& g4, const QTemporaryDir& dir, const char* ext) {
    const QString multi = dir.filePath(QStringLiteral("fifty.") + QLatin1String(ext));
    try {
        ImagePage page = Codecs::Open(g4)->ReadPage(0);
        for (int i = 0; i < 50; ++i)
            Codecs::WritePage(multi, page, true);
    } catch (const Error& e) {
        std::printf("%s: cannot build a 50-page file: %s\n", ext, qPrintable(e.text()));
        return QString();
    }
    return multi;
}

// 2. Page 40 of 50 against page 1.
void StepPages(const QString& g4, const QTemporaryDir& dir) {
    QImage canvas(1200, 900, QImage::Format_RGB32);
    for (const char* ext : {"tif", "dcx"}) {
        const QString multi = FiftyPages(g4, dir, ext);
        if (multi.isEmpty()) continue;
        ImageMan pager;
        pager.resize(1200, 900);
        pager.SetZoom(48);
        pager.SetFileName(multi);
        const auto pageOnly = QWidget::DrawWindowBackground;
        const auto [fortieth, first] = Paired(
            40,
            [&] {
                pager.SetPage(1);
                pager.SetPage(39);
                pager.render(&canvas, QPoint(), QRegion(), pageOnly);
            },
            [&] {
                pager.SetPage(1);
                pager.SetPage(0);
                pager.render(&canvas, QPoint(), QRegion(), pageOnly);
            });
        Row(qPrintable(
                QStringLiteral("step to page 40 of 50 (%1) vs page 1").arg(QLatin1String(ext))),
            fortieth, first, 1.2);
        if (QLatin1String(ext) != QLatin1String("tif")) continue;
        TIFF* tif = TIFFOpen(QFile::encodeName(multi).constData(), "r");
        if (!tif) continue;
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        const QSize shown(std::min(1200, int(w * 0.48)), std::min(900, int(h * 0.48)));
        std::vector<uint8_t> bits(size_t((w + 7) / 8) * h);
        auto bareStep = [&] {
            TIFFSetDirectory(tif, 1);
            TIFFSetDirectory(tif, 39);
            const tmsize_t strip = TIFFStripSize(tif);
            for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
                TIFFReadEncodedStrip(tif, s, bits.data() + size_t(s) * size_t(strip), strip);
            return bench::BareScale(bits, w, h, 0.48, shown);
        };
        const auto [ours40, bare40] = Paired(
            40,
            [&] {
                pager.SetPage(1);
                pager.SetPage(39);
                pager.render(&canvas, QPoint(), QRegion(), pageOnly);
            },
            [&] { bareStep(); });
        const double apart = bench::MeanGreyDifference(canvas.copy(QRect(QPoint(), shown)), bareStep());
        TIFFClose(tif);
        Row(qPrintable(QStringLiteral("step to page 40 of 50 (tif) vs libtiff reaching it + bare scaling%1")
                           .arg(QLatin1String(apart > 12 ? " (OUTPUT WRONG)" : ""))),
            ours40, bare40, 1.5);
    }
}

// 3. Append a page to a 50-page G4 TIFF.
void Append(const QString& g4, const QTemporaryDir& dir) {
    const QString fifty = FiftyPages(g4, dir, "tif");
    if (fifty.isEmpty()) return;
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> bits = BareDecode(g4, &w, &h);
    const QString ours = dir.filePath("ours.tif"), theirs = dir.filePath("theirs.tif");
    ImageMan view;
    view.SetFileName(g4);
    view.SetAppendPage(1);
    view.SetSaveSettingA(5);
    view.SetSaveSettingB(2);
    // Median of ten appends, each to a fresh copy of the 50-page file.
    auto appendTime = [&](const QString& copy, const std::function<void()>& append) {
        return bench::MedianMs(10, append, [&] {
            QFile::remove(copy);
            QFile::copy(fifty, copy);
        });
    };
    const double bareAppend =
        appendTime(theirs, [&] { bench::BareG4Write(theirs, "a", bits.data(), w, h); });
    // An unchanged page is copied as its compressed strips: against libtiff doing that.
    const double bareRawAppend = appendTime(theirs, [&] { bench::BareRawAppend(g4, 0, theirs); });
    Row("append an unchanged G4 page to a 50-page TIFF vs raw strips",
        appendTime(ours, [&] { view.SaveToFile(ours); }), bareRawAppend, 1.5);
    view.Invert(); // a changed page is encoded anew
    Row("append a changed G4 page to a 50-page TIFF vs a G4 encode",
        appendTime(ours, [&] { view.SaveToFile(ours); }), bareAppend, 2.0);
}

} // namespace

// bench_imageman [append] [G4 TIFF file]: "append" runs only the appends, so that the
// peak memory printed is theirs.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool appendOnly = !args.isEmpty() && args.first() == QLatin1String("append");
    if (appendOnly) args.removeFirst();
    try {
        QTemporaryDir dir;
        QString g4 = !args.isEmpty() ? args.first() : QString();
        if (g4.isEmpty()) {
            g4 = dir.filePath(QStringLiteral("a4.tif"));
            bench::WriteTextTiff(g4, 1);
        }
        if (!appendOnly) {
            OpenAndPaint(g4);
            StepPages(g4, dir);
        }
        Append(g4, dir);
        std::printf("peak memory %.1f MB\n", PeakMegabytes());
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
