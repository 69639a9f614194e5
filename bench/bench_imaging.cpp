// Directory browsing and paging in an image window, measured against the image
// component's own work in the same run:
//   1. OpenNextFile through a folder of 10,000 one-page G4 scans (distinct files, sixteen
//      different pages each with its own description) against setting the component's
//      FileName to the same files and painting them;
//   2. the View menu's Next Page (with the page status and caption) on a 50-page file
//      against the component's own page change and paint, and against libtiff reaching
//      each page on an open file and scaling its visible part to grey (bench/barescale.h).
// Run: bench_imaging [steps [ScaleMethod]]   (QT_QPA_PLATFORM=offscreen is set when no display is)
#include "bench/barescale.h"
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "imaging/browsing.h"
#include "imaging/frmimage.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/viewing.h"
#include "widgets/filelists.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <cstdio>
#include <tiffio.h>
#include <vector>

namespace {
constexpr int FolderSize = 10000;
constexpr int PageCount = 50;

// A letter-size page at 200 dpi with some text-like strokes, as Group 4.
ImagePage ScanPage(int variant = 0) {
    ImagePage page;
    page.image = QImage(1700, 2200, QImage::Format_Mono);
    page.image.fill(0);
    for (int y = 200 + variant; y < 2000; y += 40)
        for (int x = 150; x < 1550; x += 7)
            if ((x * 31 + y * 17 + variant * 13) % 5 != 0)
                for (int dy = 0; dy < 18; ++dy)
                    page.image.setPixel(x, y + dy, 1);
    page.dpiX = page.dpiY = 200;
    page.colorCount = 2;
    page.bitsPerPixel = 1;
    return page;
}

QString ScanName(int i) {
    return QStringLiteral("S%1.tif").arg(i, 5, 10, QLatin1Char('0'));
}

double Ms(qint64 ns, int n) {
    return double(ns) / 1e6 / n;
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(10, atoi(argv[1])) : 300;
    const int scaleMethod = argc > 2 ? atoi(argv[2]) : 3;

    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const ImagePage page = ScanPage();
    const QString first = QDir(dir).filePath(ScanName(1));
    {
        // Sixteen different pages, encoded once; every file of the folder is one of them
        // copied raw under a description of its own, so that no two files are alike.
        std::vector<TIFF*> variants;
        for (int v = 0; v < 16; ++v) {
            const QString name = QDir(dir).filePath(QStringLiteral("variant%1.tif").arg(v));
            Codecs::WritePage(name, ScanPage(v), false, QStringLiteral("tif"));
            variants.push_back(TIFFOpen(QFile::encodeName(name).constData(), "r"));
        }
        std::vector<char> buf;
        for (int i = 1; i <= FolderSize; ++i) {
            const QString name = QDir(dir).filePath(ScanName(i));
            TIFF* out = TIFFOpen(QFile::encodeName(name).constData(), "w");
            if (!out) return 1;
            const QByteArray text = "scan " + QByteArray::number(i);
            TIFFSetField(out, TIFFTAG_IMAGEDESCRIPTION, text.constData());
            bench::RawStripDirectory(variants[size_t(i % 16)], out, buf);
            TIFFClose(out);
        }
        for (int v = 0; v < 16; ++v) {
            TIFFClose(variants[size_t(v)]);
            QFile::remove(QDir(dir).filePath(QStringLiteral("variant%1.tif").arg(v)));
        }
    }
    const QString paged = QDir(tmp.path()).filePath(QStringLiteral("paged/fifty.tif"));
    QDir(dir).mkdir(QStringLiteral("paged"));
    for (int p = 0; p < PageCount; ++p)
        Codecs::WritePage(paged, page, p > 0, QStringLiteral("tif"));

    MDIForm1 main;
    main.resize(1280, 960);
    main.show();
    AppState& a = App();
    a.Magnification = 48;
    a.ZoomFactor = 1;
    a.ScaleMethod = int16_t(scaleMethod);
    a.StartupWidth = 12000;
    a.StartupHeight = 10000;
    NewImageWindow();
    frmImage* w = App().CurrentImage;
    ImageMan* im = w->ImageMan1();
    app.processEvents();

    // The first step reads the folder into the Open dialog's list.
    QElapsedTimer t;
    LoadImageFile(first);
    t.start();
    OpenNextFile();
    const qint64 firstStep = t.nsecsElapsed();
    const int readingsAfterFirst = OpenDialog()->Readings();

    // Steps and bare loads alternate in rounds so that both see the same conditions.
    qint64 stepNs = 0, loadNs = 0, showNs = 0;
    int stepped = 0, loaded = 0;
    const int rounds = 5, perRound = steps / rounds;
    int next = 3;
    for (int r = 0; r < rounds; ++r) {
        t.restart();
        for (int i = 0; i < perRound; ++i)
            OpenNextFile();
        stepNs += t.nsecsElapsed();
        stepped += perRound;
        t.restart();
        for (int i = 0; i < perRound; ++i)
            im->SetFileName(QDir(dir).filePath(ScanName(next + stepped + i)));
        loadNs += t.nsecsElapsed();
        t.restart();
        for (int i = 0; i < perRound; ++i) {
            im->SetFileName(QDir(dir).filePath(ScanName(next + stepped + i)));
            im->Refresh();
            app.processEvents();
        }
        showNs += t.nsecsElapsed();
        loaded += perRound;
        // Back to where browsing stands.
        SelectFileInBrowser(im->FileName());
        OpenDialog()->File1()->SetListIndex(next + stepped - 2);
    }
    const bool reread = OpenDialog()->Readings() != readingsAfterFirst;

    std::printf("OpenNextFile through %d scans (%d steps, ScaleMethod %d)\n", FolderSize, stepped,
                scaleMethod);
    std::printf("  first step (reads the folder):  %8.2f ms\n", Ms(firstStep, 1));
    std::printf("  OpenNextFile step:              %8.3f ms\n", Ms(stepNs, stepped));
    std::printf("  bare load (FileName):           %8.3f ms   ratio %.2f\n", Ms(loadNs, loaded),
                double(stepNs) / stepped / (double(loadNs) / loaded));
    std::printf("  load and paint (FileName, Refresh, events): %8.3f ms   ratio %.2f\n",
                Ms(showNs, loaded), double(stepNs) / stepped / (double(showNs) / loaded));
    std::printf("  folder read again during the steps: %s\n", reread ? "yes" : "no");
    bench::BenchRowMs("OpenNextFile through 10,000 scans vs load and paint", Ms(stepNs, stepped),
                      Ms(showNs, loaded));

    // Paging through the 50-page file.
    LoadImageFile(paged);
    qint64 menuNs = 0, bareNs = 0, paintNs = 0, libtiffNs = 0;
    int pageSteps = 0;
    TIFF* tif = TIFFOpen(QFile::encodeName(paged).constData(), "r");
    uint32_t pw = 0, ph = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &pw);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &ph);
    std::vector<uint8_t> bits(size_t((pw + 7) / 8) * ph);
    const double shownScale = a.Magnification / 100.0;
    const QSize shown(std::min(im->width(), int(pw * shownScale)),
                      std::min(im->height(), int(ph * shownScale)));
    QImage lastBare;
    auto bareStep = [&](int p) {
        TIFFSetDirectory(tif, tdir_t(p));
        const tmsize_t strip = TIFFStripSize(tif);
        for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
            TIFFReadEncodedStrip(tif, s, bits.data() + size_t(s) * size_t(strip), strip);
        lastBare = bench::BareScale(bits, pw, ph, shownScale, shown);
    };
    for (int r = 0; r < 3; ++r) {
        FirstPage(w);
        t.restart();
        for (int p = 1; p < PageCount; ++p)
            NextPage(w);
        menuNs += t.nsecsElapsed();
        im->SetPage(0);
        t.restart();
        for (int p = 1; p < PageCount; ++p)
            im->SetPage(p);
        bareNs += t.nsecsElapsed();
        im->SetPage(0);
        t.restart();
        for (int p = 1; p < PageCount; ++p) {
            im->SetPage(p);
            im->Refresh();
            app.processEvents();
        }
        paintNs += t.nsecsElapsed();
        bareStep(0);
        t.restart();
        for (int p = 1; p < PageCount; ++p)
            bareStep(p);
        libtiffNs += t.nsecsElapsed();
        pageSteps += PageCount - 1;
    }
    TIFFClose(tif);
    // Both sides end on the last page: what each would show is compared.
    // (the page only: the window's scroll bars cover its right and bottom edges)
    const QRect inside(QPoint(), shown - QSize(24, 24));
    const QImage ours = im->grab().toImage().copy(inside);
    const double apart = bench::MeanGreyDifference(ours, lastBare.copy(inside));
    std::printf("  last page shown: ours and the bare scaling differ by %.2f grey levels\n", apart);
    std::printf("Page steps on a %d-page file (%d steps)\n", PageCount, pageSteps);
    std::printf("  Next Page (page status, zoom, redraw, caption): %8.3f ms\n",
                Ms(menuNs, pageSteps));
    std::printf("  bare page change (Page):        %8.3f ms   ratio %.2f\n", Ms(bareNs, pageSteps),
                double(menuNs) / double(bareNs));
    std::printf("  page change and paint (Page, Refresh, events): %8.3f ms   ratio %.2f\n",
                Ms(paintNs, pageSteps), double(menuNs) / double(paintNs));
    std::printf("  caption: %s\n", qPrintable(w->Caption()));
    bench::BenchRowMs("Next Page on a 50-page file vs page change and paint",
                      Ms(menuNs, pageSteps), Ms(paintNs, pageSteps));
    bench::BenchRowMs(std::string("Next Page on a 50-page file vs libtiff reaching the page + bare scaling") +
                          (apart > 12 ? " (OUTPUT WRONG)" : ""),
                      Ms(menuNs, pageSteps), Ms(libtiffNs, pageSteps));
    std::fflush(stdout);
    // The frame reacts to child activations; those of its own tear-down are not wanted.
    QObject::disconnect(main.MdiArea(), nullptr, &main, nullptr);
    return 0;
}
