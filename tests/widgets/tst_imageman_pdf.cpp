// A PDF page in the image component: zoomed, it is drawn again from the file at the
// scale shown (as pdftoppm draws it at that resolution), never allocating more than the
// window shows; stored scans and other files are shown from their pixels as before.
#include "image/imagecodec.h"
#include "system/error.h"
#include "tests/image/memorycap.h"
#include "tests/pixeldiff.h"
#include "tests/testmain.h"
#include "tests/widgets/imagetest.h"
#include "widgets/imageman.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <sys/resource.h>

namespace {


// Pixels neither near black nor near white: the blur of an edge.
int Blurred(const QImage& img) {
    const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
    int n = 0;
    for (int r = 0; r < g.height(); ++r)
        for (int c = 0; c < g.width(); ++c)
            n += g.constScanLine(r)[c] > 48 && g.constScanLine(r)[c] < 208;
    return n;
}

} // namespace

class TestImageManPdf : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString vector, scanned, png;
    static constexpr int Side = 900; // a 3-inch square page at 300 dpi

    QString at(const QString& name) const { return dir.filePath(name); }

    // pdftoppm's grey drawing of `area` of the page at dpi.
    QImage Poppler(double dpi, const QRect& area) {
        const QString out = at(QStringLiteral("poppler"));
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {"-r", QString::number(dpi), "-gray", "-singlefile", "-x", QString::number(area.x()),
                 "-y", QString::number(area.y()), "-W", QString::number(area.width()), "-H",
                 QString::number(area.height()), vector, out});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
        return QImage(out + QStringLiteral(".pgm"));
    }

    // The page area the view shows, as an image, with its place in the shown page.
    static QImage Shown(ImageMan& m, QRect* area) {
        const QImage shot = m.grab().toImage();
        const QSize page(int(std::lround(Side * m.ScaleX())), int(std::lround(Side * m.ScaleY())));
        const int vw = m.width() - (page.height() > m.height() ? ImageTest::BarWidth(m) : 0);
        const int vh = m.height() - (page.width() > m.width() ? ImageTest::BarHeight(m) : 0);
        *area = QRect(m.ScrollX(), m.ScrollY(), std::min(vw, page.width()), std::min(vh, page.height()));
        return shot.copy(QRect(QPoint(), area->size()));
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("poppler-utils not installed");
        // Bars and squares of one to three 300-dpi pixels, on the 300-dpi grid, and sloping
        // hairlines: sharp edges at every zoom, which a scaled 300-dpi page blurs.
        vector = at(QStringLiteral("vector.pdf"));
        {
            QPdfWriter w(vector);
            w.setResolution(300);
            w.setPageSize(QPageSize(QSizeF(216, 216), QPageSize::Point));
            w.setPageMargins(QMarginsF());
            QPainter p(&w);
            p.setRenderHint(QPainter::Antialiasing, false);
            for (int i = 0; i < 60; ++i) {
                p.fillRect(QRect(60 + i * 12, 60, 1 + i % 3, 780), Qt::black);
                p.fillRect(QRect(60, 60 + i * 13, 780, 1 + i % 2), Qt::black);
            }
            for (int y = 300; y < 600; y += 4)
                for (int x = 300 + (y / 4 % 2) * 2; x < 600; x += 4)
                    p.fillRect(QRect(x, y, 2, 2), Qt::black);
            // Sloping hairlines, grey at 300 dpi where they cross pixels.
            p.setPen(QPen(Qt::black, 1));
            for (int y = 40; y < 900; y += 23)
                p.drawLine(QPointF(40, y), QPointF(860, y + 37.5));
        }
        // The same page as pixels, and as a PDF holding them as a stored scan.
        const QImage drawn = Poppler(300, QRect(0, 0, Side, Side));
        QCOMPARE(drawn.size(), QSize(Side, Side));
        png = at(QStringLiteral("page.png"));
        QVERIFY(drawn.save(png));
        scanned = at(QStringLiteral("scanned.pdf"));
        Codecs::WritePage(scanned, Codecs::Open(png)->ReadPage(0), false);
    }

    void zoomedPage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("drawnAgain");
        // Where edges fall between pixels (the bars at some zooms, the hairlines always),
        // pdfium and poppler may put them one pixel apart.
        QTest::addColumn<int>("reach");
        // The share of pixels that may differ: at 150 dpi the hairlines are half a pixel
        // wide, which pdfium draws a little heavier than poppler.
        QTest::addColumn<double>("limit");
        QTest::newRow("PDF at 400 %") << "vector" << 400.0 << true << 1 << 0.002;
        QTest::newRow("PDF at 250 %") << "vector" << 250.0 << true << 1 << 0.002;
        QTest::newRow("PDF at 50 %") << "vector" << 50.0 << true << 1 << 0.03;
        QTest::newRow("PDF at 100 %") << "vector" << 100.0 << true << 0 << 0.002;
        QTest::newRow("PNG at 400 %") << "png" << 400.0 << false << 0 << 0.0;
        QTest::newRow("stored scan at 400 %") << "scanned" << 400.0 << false << 0 << 0.0;
    }
    // What the window shows, zoomed and scrolled into the page: a PDF page as pdftoppm
    // draws it at the zoomed resolution; pixels (and a PDF's stored scan) scaled from
    // themselves.
    void zoomedPage() {
        QFETCH(QString, file);
        QFETCH(double, zoom);
        QFETCH(bool, drawnAgain);
        QFETCH(int, reach);
        QFETCH(double, limit);
        const QString path = file == "vector" ? vector : file == "png" ? png : scanned;
        auto m = ImageTest::Shown(QSize(420, 360));
        m->SetFileName(path);
        QCOMPARE(m->ImageWidth(), Side);
        m->SetZoom(zoom);
        m->SetScrollX(int(Side * zoom / 100 * 0.4));
        m->SetScrollY(int(Side * zoom / 100 * 0.3));
        QRect area;
        const QImage shown = Shown(*m, &area);
        const QImage poppler = Poppler(300 * zoom / 100, area);
        QCOMPARE(poppler.size(), area.size());
        const double apart = Differing(shown, poppler, 64, reach);
        qInfo("%.3f %% of the pixels shown differ from pdftoppm -r %g by more than 64 levels; %d blurred (pdftoppm %d)",
              apart * 100, 300 * zoom / 100, Blurred(shown), Blurred(poppler));
        if (drawnAgain) {
            QVERIFY2(apart < limit, "the page is not drawn as pdftoppm draws it at the zoomed resolution");
        } else {
            // Scaled from the 300-dpi pixels: the edges of thin bars are smoothed over.
            QVERIFY(apart > 0.02);
            QVERIFY(Blurred(shown) > 4 * Blurred(poppler));
            // ... the same for every file holding those pixels.
            auto png400 = ImageTest::Shown(QSize(420, 360));
            png400->SetFileName(png);
            png400->SetZoom(zoom);
            png400->SetScrollX(m->ScrollX());
            png400->SetScrollY(m->ScrollY());
            QRect same;
            QVERIFY(ImageTest::SamePixels(Shown(*png400, &same), shown));
        }
    }

    // An edited page is shown as edited: zoomed, its pixels are scaled, never the file's
    // page drawn again over the edit.
    void editedPageIsShownAsEdited() {
        auto m = ImageTest::Shown(QSize(420, 360));
        m->SetFileName(vector);
        auto zoomed = [&] {
            m->SetZoom(100);
            m->grab();
            m->SetZoom(400);
            m->SetScrollX(1440);
            m->SetScrollY(1080);
            QRect area;
            return Shown(*m, &area).convertToFormat(QImage::Format_Grayscale8);
        };
        const QImage before = zoomed();
        m->Invert();
        const QImage after = zoomed();
        QCOMPARE(after.size(), before.size());
        // Each pixel the inverse of the one shown before, within the smoothing.
        qint64 off = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                off += std::abs(int(after.constScanLine(y)[x]) + int(before.constScanLine(y)[x]) - 255);
        const double mean = double(off) / (double(after.width()) * after.height());
        QVERIFY2(mean < 40, qPrintable(QStringLiteral("%1 grey levels from the inverse on average").arg(mean)));
    }

    // Zoomed as far as the view goes, only a part of the page is drawn: showing and
    // scrolling it stays under a cap on the address space far below the page at that
    // scale (90,000 pixels square), and the bars are where the file has them, sharp.
    void extremeZoomIsBounded() {
        auto m = ImageTest::Shown(QSize(420, 360));
        m->SetFileName(vector);
        m->grab();
        rlimit before{};
        getrlimit(RLIMIT_AS, &before);
        rlimit capped = before;
        capped.rlim_cur = rlim_t(MemoryCap::MappedBytes()) + 200ULL * 1024 * 1024;
        QVERIFY(setrlimit(RLIMIT_AS, &capped) == 0);
        QImage shown;
        int seen = 0;
        const Error e = CatchError([&] {
            m->SetZoom(10000);
            // Bar 5 (3 pixels wide at x 120 of the 300-dpi page) from x 100 of the window.
            m->SetScrollX(120 * 100 - 100);
            m->SetScrollY(400 * 100);
            QRect area;
            shown = Shown(*m, &area).convertToFormat(QImage::Format_Grayscale8);
            for (int step = 0; step < 10; ++step) {
                m->SetScrollY(m->ScrollY() + 500);
                seen += !m->grab().isNull();
            }
        });
        setrlimit(RLIMIT_AS, &before);
        QCOMPARE(e.number(), 0);
        QCOMPARE(seen, 10);
        const int row = shown.height() / 2;
        auto grey = [&](int x) { return int(shown.constScanLine(row)[x]); };
        // 300 screen pixels of black from x 100 on, white beyond a few pixels of its edges.
        QVERIFY2(grey(80) > 200 && grey(110) < 50 && grey(390) < 50 && grey(420 - ImageTest::BarWidth(*m) - 1) > 200,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(grey(80)).arg(grey(110)).arg(grey(390)).arg(grey(405))));
    }
};

FILOMAT_TEST(TestImageManPdf)
#include "tst_imageman_pdf.moc"
