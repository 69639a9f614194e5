#pragma once
// The main window with image windows (the imaging tests' fixture), the commands of the
// imaging and output subsystems, scripted message boxes, and readers of what the output
// dialogs leave on disk: PDF pages rasterised by pdftoppm, image pages by the codecs.
#include "output/port.h"
#include "widgets/dialogs.h"
#include "tests/imaging/imagingfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

class OutputFixture : public ImagingFixture {
public:
    OutputFixture() : scope_(dialogs) { InstallOutputPort(); }
    ScriptedDialogs dialogs;

    // The number of pages of a PDF file (pdfinfo), -1 when it cannot be read.
    static int PdfPageCount(const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return -1;
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // One page of a PDF file rasterised in grey at `dpi` (pdftoppm), null when it fails.
    QImage PdfPage(const QString& pdf, int page, int dpi) const {
        const QString base = Path(QStringLiteral("raster"));
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                 QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), QStringLiteral("-singlefile"), pdf, base});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) return QImage();
        QImage img(base + QStringLiteral(".pgm"));
        QFile::remove(base + QStringLiteral(".pgm"));
        return img.convertToFormat(QImage::Format_Grayscale8);
    }

    // The bounding box of the dark pixels of a page, in twips of the paper.
    QRectF DarkBoxTwips(const QString& pdf, int page, int dpi) const {
        const QImage img = PdfPage(pdf, page, dpi);
        if (img.isNull()) return QRectF();
        int left = img.width(), top = img.height(), right = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y) {
            const uchar* row = img.constScanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                if (row[x] >= 128) continue;
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
        if (right < 0) return QRectF();
        const double t = 1440.0 / dpi;
        return QRectF(QPointF(left * t, top * t), QPointF((right + 1) * t, (bottom + 1) * t));
    }

    // A TIFF of bilevel pages, all black, with its own horizontal and vertical resolution.
    QString WriteBlackTiff(const QString& name, int width, int height, double dpiX, double dpiY,
                           int pages = 1) const {
        const QString path = Path(name);
        for (int p = 0; p < pages; ++p) {
            ImagePage page = WhitePage(width, height, dpiX, dpiY);
            page.image.fill(1);
            Codecs::WritePage(path, page, p > 0, QStringLiteral("tif"));
        }
        return path;
    }

    // A white bilevel page (index 0 white, 1 black).
    static ImagePage WhitePage(int width, int height, double dpiX, double dpiY) {
        ImagePage page;
        page.image = QImage(width, height, QImage::Format_Mono);
        page.image.setColor(0, qRgb(255, 255, 255));
        page.image.setColor(1, qRgb(0, 0, 0));
        page.image.fill(0);
        page.dpiX = dpiX;
        page.dpiY = dpiY;
        page.colorCount = 2;
        page.bitsPerPixel = 1;
        return page;
    }

private:
    ScriptedDialogs::Scope scope_;
};
