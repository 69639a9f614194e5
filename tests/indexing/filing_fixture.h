#pragma once
// An entry window on a temporary archive, an image window showing generated scans,
// a settings file and a document directory, for the tests of filing.
#include "editform_fixture.h"
#include "system/filelocations.h"
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "indexing/filing.h"
#include "indexing/filingframe.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "shell/ports/indexingport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSize>
#include <tiffio.h>

struct FilingFixture : EditformFixture {
    QString scans, docs;

    FilingFixture() {
        const char* names[15] = {"tif",   "bmp",   "pcx", "dcx", "jpg", "PDF",   "(res)", "(res)",
                                 "(res)", "(res)", "gif", "tga", "img", "COPY",  "TIFF"};
        for (int i = 0; i < 15; ++i)
            App().FileTypeNames[i] = QString::fromLatin1(names[i]);
        App().DestFileType = QStringLiteral("TIF");
        App().ZoomFactor = 1;
        App().Magnification = 48;
        App().AppPath = dir.path() + QLatin1Char('/');
        App().Locations = ResolveFileLocations(App().AppPath, "filomat");
        scans = dir.filePath(QStringLiteral("scans"));
        docs = dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(scans);
        QDir().mkpath(docs);
    }
    ~FilingFixture() {
        App().Unload(QStringLiteral("Savedirform"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A bilevel scan of width x height pixels, pages of it, uncompressed.
    static void WriteScan(const QString& path, QSize size, int pages = 1) {
        WriteScan(path, QList<QSize>(pages, size));
    }
    // A bilevel scan with one page of each size; each page's stripes start at its number.
    static void WriteScan(const QString& path, const QList<QSize>& pages) {
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
        QVERIFY(tif);
        for (int p = 0; p < pages.size(); ++p) {
            const QSize size = pages[p];
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(size.height()));
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            QByteArray row((size.width() + 7) / 8, '\0');
            for (int y = 0; y < size.height(); ++y) {
                row.fill((y + p) % 7 == 0 ? char(0xAA) : '\0');
                TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
            }
            TIFFWriteDirectory(tif);
        }
        TIFFClose(tif);
    }
    QString Scan(const QString& name, const QList<QSize>& pages) const {
        const QString path = QDir(scans).filePath(name);
        WriteScan(path, pages);
        return path;
    }
    // The pages of an image file as decoded by the codecs, in one format for comparing.
    static QList<QImage> Pixels(const QString& path) {
        QList<QImage> pages;
        if (!QFileInfo::exists(path)) return pages;
        auto source = Codecs::Open(path);
        for (int i = 0; i < source->PageCount(); ++i)
            pages.append(source->ReadPage(i).image.convertToFormat(QImage::Format_RGB32));
        return pages;
    }
    QString Scan(const QString& name, QSize size = QSize(40, 30), int pages = 1) const {
        const QString path = QDir(scans).filePath(name);
        WriteScan(path, size, pages);
        return path;
    }
    // The page sizes of a TIFF file, read with libtiff; empty when it is not one.
    static QList<QSize> Pages(const QString& path) {
        QList<QSize> pages;
        TIFFSetWarningHandler(nullptr);
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!tif) return pages;
        do {
            uint32_t w = 0, h = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
            pages.append(QSize(int(w), int(h)));
        } while (TIFFReadDirectory(tif));
        TIFFClose(tif);
        return pages;
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteText(const QString& path, const QByteArray& text) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Shows a file in the current image window as the Open dialog would.
    frmImage* Show(const QString& path) {
        EnsureImageWindow();
        LoadImageFile(path);
        return App().CurrentImage;
    }
    // The entry window on Docs(Imagefile, Title, Pages).
    Editform* OpenEntry() {
        Create(QStringLiteral("Docs"),
               {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}, {"Pages", "LONG"}});
        Indexing().ShowEditform();
        return Editform::Instance();
    }
    FilingFrame* Panel() const { return Editform::Instance()->Filing(); }
    // The document directory and format as the document directory window sets them.
    void Choose(const QString& directory, int format) {
        App().DestDirectory = directory;
        App().DestFileTypeIndex = int16_t(format);
        App().DestFileType = App().FileTypeNames[format];
        Panel()->ShowChosenDirectory();
    }
};
