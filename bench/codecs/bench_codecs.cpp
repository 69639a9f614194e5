// The codecs and the image component on text-heavy A4 300-dpi G4 pages (generated:
// some 400 words each) in files of 1, 50 and 200 pages, each path against the same work
// done with bare libtiff in the same run (runs alternate, so machine load falls on both):
//  - reaching page 40 of 50 against page 1, the file kept open (TIFF and DCX), and
//    opening a file directly on page 40 against opening it on page 1;
//  - the decode of a page against libtiff's strip decode;
//  - appending an unchanged page (its compressed strips copied) to files of 1, 50 and
//    200 pages against a bare raw-strip append, and a changed page against a bare encode;
//  - rewriting a 50- and a 200-page file in another order (every page moves) against a
//    bare raw-strip copy of the same pages into a new, flushed file;
//  - writing a 4000 x 3000 colour photo as TIFF against libtiff's LZW with 64 KB strips;
//  - appending a page to a 50-page DCX against writing the same bytes at its end and its
//    entry into the table, flushed once.
// Usage: bench_codecs [runs]
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "bench/textpages.h"
#include "image/codecs/owncodecs.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "image/imagedocument.h"
#include "image/pagerewrite.h"

#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::BenchRowMs;
using bench::PairedMs;

void BareDecode(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return;
    std::vector<uint8_t> buf(size_t(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
        TIFFReadEncodedStrip(tif, s, buf.data(), tmsize_t(buf.size()));
    TIFFClose(tif);
}

void Fresh(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::copy(from, to);
}

// Every page moves: the second half first, each half reversed.
QVector<int> NewOrder(int count) {
    QVector<int> order;
    for (int i = count - 1; i >= count / 2; --i)
        order.push_back(i);
    for (int i = count / 2 - 1; i >= 0; --i)
        order.push_back(i);
    return order;
}

// A photo-like colour page: smooth gradients with noise, as a camera gives.
QImage Photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.generate() & 7);
            row[3 * x] = uchar((x * 255 / w + n) & 255);
            row[3 * x + 1] = uchar((y * 255 / h + n) & 255);
            row[3 * x + 2] = uchar(((x + y) * 127 / (w + h) + n) & 255);
        }
    }
    return img;
}

void BareColour(const QString& path, const QImage& rgb) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    const uint32_t w = uint32_t(rgb.width()), h = uint32_t(rgb.height());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    const uint32_t rps = std::max<uint32_t>(1, 65536 / (w * 3));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rps);
    std::vector<uint8_t> strip(size_t(w) * 3 * rps);
    for (uint32_t y = 0, s = 0; y < h; y += rps, ++s) {
        const uint32_t rows = std::min(rps, h - y);
        for (uint32_t r = 0; r < rows; ++r)
            memcpy(strip.data() + size_t(r) * w * 3, rgb.constScanLine(int(y + r)), size_t(w) * 3);
        TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(rows) * w * 3);
    }
    TIFFClose(tif);
    bench::FlushFile(path);
}

uint32_t Strips(const QString& path) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    const uint32_t n = tif ? TIFFNumberOfStrips(tif) : 0;
    if (tif) TIFFClose(tif);
    return n;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 11;
    try {
        QTemporaryDir dir;
        auto file = [&](const QString& name) { return dir.filePath(name); };
        const QString one = file("one.tif"), fifty = file("fifty.tif"), many = file("many.tif");
        bench::WriteTextTiff(one, 1);
        bench::WriteTextTiff(fifty, 50);
        bench::WriteTextTiff(many, 200);
        const ImagePage page = Codecs::Open(one)->ReadPage(0);
        const QString dcx = file("fifty.dcx");
        for (int i = 0; i < 50; ++i)
            Codecs::WritePage(dcx, page, i > 0);
        std::printf("text page %d x %d, G4 %lld bytes; 50 pages %.1f MB, 200 pages %.1f MB, "
                    "50-page DCX %.1f MB\n",
                    page.image.width(), page.image.height(), QFileInfo(one).size(),
                    QFileInfo(fifty).size() / 1e6, QFileInfo(many).size() / 1e6,
                    QFileInfo(dcx).size() / 1e6);

        // Page 40 against page 1.
        for (const QString& f : {fifty, dcx}) {
            auto opened = Codecs::Open(f);
            const auto [p40, p1] =
                PairedMs(runs, [&] { opened->ReadPage(39); }, [&] { opened->ReadPage(0); });
            BenchRowMs(opened->Format().toStdString() + " page 40 of 50 vs page 1, file open",
                       p40, p1, 1.2);
        }
        {
            ImageDocument doc;
            const auto [p40, p1] =
                PairedMs(runs, [&] { doc.Load(fifty, 39); }, [&] { doc.Load(fifty); });
            BenchRowMs("open a 50-page TIFF on page 40 vs on page 1", p40, p1, 1.2);
            const auto [decode, bare] =
                PairedMs(runs, [&] { Codecs::Open(one)->ReadPage(0); }, [&] { BareDecode(one); });
            BenchRowMs("open and decode a G4 text page vs libtiff", decode, bare, 1.5);
        }

        // Appending an unchanged page: its compressed strips are copied.
        {
            ImageDocument doc;
            doc.Load(one);
            PageSaveSettings append;
            append.append = true;
            const QString ours = file("ours.tif"), bare = file("bare.tif");
            for (const QString& f : {one, fifty, many}) {
                const int pages = Codecs::Open(f)->PageCount();
                const auto [o, b] = PairedMs(
                    runs, [&] { doc.Save(ours, append); },
                    [&] { bench::BareRawAppend(one, 0, bare); },
                    [&] {
                        Fresh(f, ours);
                        Fresh(f, bare);
                    });
                BenchRowMs(QStringLiteral("append an unchanged page to a %1-page TIFF vs raw strips")
                               .arg(pages)
                               .toStdString(),
                           o, b, 1.5);
            }
            const int row = (bench::A4Width + 7) / 8;
            std::vector<uint8_t> bits(size_t(row) * bench::A4Height);
            for (int y = 0; y < bench::A4Height; ++y)
                memcpy(bits.data() + size_t(y) * row, page.image.constScanLine(y), size_t(row));
            const auto [o, b] = PairedMs(
                runs, [&] { Codecs::WritePage(ours, page, true); },
                [&] {
                    bench::BareG4Write(bare, "a", bits.data(), bench::A4Width, bench::A4Height);
                },
                [&] {
                    Fresh(fifty, ours);
                    Fresh(fifty, bare);
                });
            BenchRowMs("append a changed page (G4 encode) to a 50-page TIFF", o, b, 1.5);
        }

        // Rewriting a file in another order.
        for (const QString& f : {fifty, many}) {
            const int pages = Codecs::Open(f)->PageCount();
            const QVector<int> order = NewOrder(pages);
            const std::vector<int> bareOrder(order.begin(), order.end());
            const QString ours = file("rewritten.tif"), bare = file("rewritten-bare.tif");
            const auto [o, b] = PairedMs(
                std::max(3, runs / 2), [&] { RewritePages(ours, order); },
                [&] { bench::BareRawRewrite(f, bare, bareOrder); },
                [&] {
                    Fresh(f, ours);
                    QFile::remove(bare);
                });
            BenchRowMs(QStringLiteral("rewrite a %1-page TIFF in another order vs raw strip copy")
                           .arg(pages)
                           .toStdString(),
                       o, b, 2.0);
        }

        // A colour photo.
        {
            ImagePage photo;
            photo.image = Photo(4000, 3000);
            photo.bitsPerPixel = 24;
            photo.colorCount = 16777216;
            photo.dpiX = photo.dpiY = 300;
            const QString ours = file("photo.tif"), bare = file("photo-bare.tif");
            const auto [o, b] = PairedMs(
                std::max(3, runs / 3), [&] { Codecs::WritePage(ours, photo, false); },
                [&] { BareColour(bare, photo.image); });
            std::printf("colour TIFF 4000 x 3000: ours %u strips (%lld bytes), bare %u strips\n",
                        Strips(ours), QFileInfo(ours).size(), Strips(bare));
            BenchRowMs("write a 4000 x 3000 colour TIFF (LZW) vs libtiff", o, b, 1.5);
        }

        // A DCX append.
        {
            const QString ours = file("ours.dcx"), bare = file("bare.dcx");
            const auto [o, b] = PairedMs(
                runs, [&] { Codecs::WritePage(ours, page, true); },
                [&] {
                    // The page at the end and its offset into the table, flushed once.
                    const QByteArray again = PcxCodec::Encode(page);
                    const int fd = ::open(QFile::encodeName(bare).constData(), O_RDWR);
                    const off_t end = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : 0;
                    const quint32 entries[2] = {quint32(end), 0}; // little-endian machine
                    if (fd < 0 || ::pwrite(fd, again.constData(), size_t(again.size()), end) < 0 ||
                        ::pwrite(fd, entries, 8, off_t(4 + 4 * 50)) != 8 || ::fdatasync(fd) != 0)
                        std::fprintf(stderr, "bare DCX append failed\n");
                    if (fd >= 0) ::close(fd);
                },
                [&] {
                    Fresh(dcx, ours);
                    Fresh(dcx, bare);
                });
            BenchRowMs("append a page to a 50-page DCX vs its bytes and table entry written", o, b,
                       1.5);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
