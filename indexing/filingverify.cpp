/*
 * Answers how many pages an image file has, and whether a filed image has the expected page count
 * and last page size. Both functions look at the first four bytes and, for a TIFF, let libtiff
 * walk the directories without decoding pixels. A file that is no TIFF, or that libtiff cannot
 * open, goes to Codecs::Open instead.
 */
#include "filingverify.h"

#include "system/error.h"
#include "image/imagecodec.h"

#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

namespace {
constexpr int ReadBackFailed = 31037;

bool IsTiffFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A file shorter than four bytes yields a shorter array, which equals none of the signatures.
    // The explicit length 4 keeps the zero byte in the comparison; the forms with a plus sign are
    // BigTIFF.
    const QByteArray head = f.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) ||
           head == QByteArray("II+\0", 4) || head == QByteArray("MM\0+", 4);
}

// Page count and last page size of a TIFF file from its directories alone, without
// decoding any image data.
bool TiffPages(const QString& path, int* pages, QSize* lastSize) {
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return false;
    int n = 0;
    uint32_t w = 0, h = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    do {
        ++n;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        // Reset for every directory: TIFFGetField leaves the variable alone when the tag is
        // absent, so a turned page would otherwise pass its orientation on to the next.
        orientation = ORIENTATION_TOPLEFT;
        TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation);
    } while (TIFFReadDirectory(tif));
    // The size and orientation now held are those of the last directory. Orientations 5 to 8 swap
    // the sides, so a page stored as 3000 x 2000 is reported as 2000 x 3000.
    TIFFClose(tif);
    *pages = n;
    *lastSize = orientation >= ORIENTATION_LEFTTOP ? QSize(int(h), int(w)) : QSize(int(w), int(h));
    return true;
}
} // namespace

int FiledPageCount(const QString& path) {
    if (!QFileInfo(path).isFile()) return 0;
    int pages = 0;
    QSize size;
    if (IsTiffFile(path) && TiffPages(path, &pages, &size)) return pages;
    return Codecs::Open(path)->PageCount();
}

void VerifyFiledImage(const QString& path, int expectedPages, const QSize& pageSize) {
    int pages = 0;
    QSize size;
    if (!(IsTiffFile(path) && TiffPages(path, &pages, &size))) {
        auto source = Codecs::Open(path);
        pages = source->PageCount();
        if (pages > 0) {
            const ImagePage last = source->ReadPage(pages - 1);
            size = last.image.size();
        }
    }
    if (pages != expectedPages || size != pageSize)
        throw Error(ReadBackFailed,
                    QStringLiteral("The filed image %1 does not read back as written "
                                   "(%2 pages of %3 x %4 pixels expected, %5 of %6 x %7 found).")
                        .arg(path)
                        .arg(expectedPages)
                        .arg(pageSize.width())
                        .arg(pageSize.height())
                        .arg(pages)
                        .arg(size.width())
                        .arg(size.height()));
}
