// The codecs and the image component on text-heavy A4 300-dpi G4 pages (generated:
// some 400 words each) in files of 1, 50 and 200 pages, each path against the same work
// done with bare libtiff in the same run (runs alternate, so machine load falls on both):
//  - reaching page 40 of 50 against page 1, the file kept open (TIFF and DCX), and
//    opening a file directly on page 40 against opening it on page 1; both also against
//    bare libtiff reaching and decoding page 40;
//  - the decode of a page against libtiff's strip decode;
//  - appending an unchanged page (its compressed strips copied) to files of 1, 50 and
//    200 pages against a bare raw-strip append, and a changed page against a bare encode;
//  - rewriting a 50- and a 200-page file in another order (every page moves) against a
//    bare raw-strip copy of the same pages into a new, flushed file;
//  - writing a 4000 x 3000 colour photo as TIFF against libtiff's LZW with 64 KB strips;
//  - appending a page to a 50-page DCX against a bare PCX run-length encoding of the page
//    (written here, not our encoder) at its end and its entry into the table, flushed once.
// Every row checks what both sides wrote (the pages' compressed strips or pixels) and says
// OUTPUT WRONG when they differ; the bare sides flush what they write as ours do.
// Usage: bench_codecs [runs]
#include "bench/baretiff.h"
#include "bench/benchutil.h"
#include "bench/textpages.h"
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
#include <functional>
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

// libtiff alone reaching page `page` of an open file and decoding its strips.
void BareDecodePage(TIFF* tif, int page, std::vector<uint8_t>& buf) {
    if (!TIFFSetDirectory(tif, tdir_t(page))) return;
    buf.resize(size_t(TIFFStripSize(tif)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s)
        TIFFReadEncodedStrip(tif, s, buf.data(), tmsize_t(buf.size()));
}

// The compressed strips of page `page` of a TIFF file (empty when it has no such page).
std::vector<QByteArray> RawStrips(const QString& path, int page) {
    std::vector<QByteArray> strips;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (tif && TIFFSetDirectory(tif, tdir_t(page)))
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            QByteArray piece(qsizetype(TIFFRawStripSize(tif, s)), '\0');
            piece.truncate(qsizetype(std::max<tmsize_t>(0, TIFFReadRawStrip(tif, s, piece.data(), piece.size()))));
            strips.push_back(piece);
        }
    if (tif) TIFFClose(tif);
    return strips;
}

// The pixels of page `page` as the codecs read them, in one format for comparing.
QImage PagePixels(const QString& path, int page) {
    QImage image;
    IgnoreErrors([&] { image = Codecs::Open(path)->ReadPage(page).image; });
    return image.convertToFormat(QImage::Format_RGB32);
}

// PairedMs, then one more run of each side after `before`, whose files stay to be checked
// (PairedMs ends with `before` having undone ours).
std::pair<double, double> PairedThenOnce(int runs, const std::function<void()>& ours,
                                         const std::function<void()>& bare,
                                         const std::function<void()>& before = {}) {
    const auto times = PairedMs(runs, ours, bare, before);
    if (before) before();
    ours();
    bare();
    return times;
}

std::string Checked(const std::string& row, bool ok) {
    return ok ? row : row + " (OUTPUT WRONG)";
}

// A bilevel page (index 1 black) as a PCX file: one plane of one bit, 1 white, each line
// run-length encoded on its own, as the format says; written here so that the DCX row's
// baseline does not use our own encoder.
QByteArray BarePcx(const QImage& mono, int dpi) {
    const int w = mono.width(), h = mono.height(), stride = ((w + 15) / 16) * 2;
    QByteArray out(128, '\0');
    auto le16 = [&](int at, int v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char(v >> 8);
    };
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    le16(8, w - 1);
    le16(10, h - 1);
    le16(12, dpi);
    le16(14, dpi);
    for (int i = 3; i < 6; ++i)
        out[16 + i] = char(0xFF); // palette entry 1 white, 0 black
    out[65] = 1;
    le16(66, stride);
    le16(68, 1);
    QByteArray line(stride, '\0');
    out.reserve(out.size() + qsizetype(h) * stride);
    for (int y = 0; y < h; ++y) {
        const uchar* in = mono.constScanLine(y);
        for (int i = 0; i < stride; ++i)
            line[i] = char(i < (w + 7) / 8 ? uchar(~in[i]) : 0xFF);
        for (int i = 0; i < stride;) {
            int run = 1;
            while (i + run < stride && run < 63 && line[i + run] == line[i])
                ++run;
            const uchar b = uchar(line[i]);
            if (run > 1 || b >= 0xC0) out.append(char(0xC0 | run));
            out.append(char(b));
            i += run;
        }
    }
    return out;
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
            // Against libtiff alone reaching the same page, on an open file and from the start.
            auto opened = Codecs::Open(fifty);
            TIFF* tif = TIFFOpen(QFile::encodeName(fifty).constData(), "r");
            std::vector<uint8_t> buf;
            const auto [o40, b40] = PairedMs(
                runs, [&] { opened->ReadPage(39); }, [&] { BareDecodePage(tif, 39, buf); },
                [&] { TIFFSetDirectory(tif, 0); });
            TIFFClose(tif);
            BenchRowMs("TIFF page 40 of 50, file open, vs libtiff reaching page 40", o40, b40, 1.5);
            const auto [v40, bv40] = PairedMs(
                runs, [&] { doc.Load(fifty, 39); },
                [&] {
                    TIFF* t = TIFFOpen(QFile::encodeName(fifty).constData(), "r");
                    if (t) BareDecodePage(t, 39, buf);
                    if (t) TIFFClose(t);
                });
            const bool same =
                PagePixels(fifty, 39) == doc.Current().image.convertToFormat(QImage::Format_RGB32);
            BenchRowMs(Checked("open a 50-page TIFF on page 40 vs libtiff opening it on page 40", same),
                       v40, bv40, 1.5);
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
                const auto [o, b] = PairedThenOnce(
                    runs, [&] { doc.Save(ours, append); },
                    [&] {
                        bench::BareRawAppend(one, 0, bare); // in place, unflushed, as ours
                    },
                    [&] {
                        Fresh(f, ours);
                        Fresh(f, bare);
                    });
                const bool ok = RawStrips(ours, pages) == RawStrips(one, 0) &&
                                RawStrips(bare, pages) == RawStrips(one, 0);
                BenchRowMs(Checked(QStringLiteral("append an unchanged page to a %1-page TIFF vs raw strips")
                                       .arg(pages)
                                       .toStdString(),
                                   ok),
                           o, b, 1.5);
            }
            const int row = (bench::A4Width + 7) / 8;
            std::vector<uint8_t> bits(size_t(row) * bench::A4Height);
            for (int y = 0; y < bench::A4Height; ++y)
                memcpy(bits.data() + size_t(y) * row, page.image.constScanLine(y), size_t(row));
            const auto [o, b] = PairedThenOnce(
                runs, [&] { Codecs::WritePage(ours, page, true); },
                [&] {
                    bench::BareG4Write(bare, "a", bits.data(), bench::A4Width, bench::A4Height);
                },
                [&] {
                    Fresh(fifty, ours);
                    Fresh(fifty, bare);
                });
            const QImage want = page.image.convertToFormat(QImage::Format_RGB32);
            BenchRowMs(Checked("append a changed page (G4 encode) to a 50-page TIFF",
                               PagePixels(ours, 50) == want && PagePixels(bare, 50) == want),
                       o, b, 1.5);
        }

        // Rewriting a file in another order.
        for (const QString& f : {fifty, many}) {
            const int pages = Codecs::Open(f)->PageCount();
            const QVector<int> order = NewOrder(pages);
            const std::vector<int> bareOrder(order.begin(), order.end());
            const QString ours = file("rewritten.tif"), bare = file("rewritten-bare.tif");
            const auto [o, b] = PairedThenOnce(
                std::max(3, runs / 2), [&] { RewritePages(ours, order); },
                [&] { bench::BareRawRewrite(f, bare, bareOrder); },
                [&] {
                    Fresh(f, ours);
                    QFile::remove(bare);
                });
            bool ok = true;
            for (int i : {0, pages / 2, pages - 1})
                ok = ok && RawStrips(ours, i) == RawStrips(f, order[i]) &&
                     RawStrips(bare, i) == RawStrips(f, order[i]);
            BenchRowMs(Checked(QStringLiteral("rewrite a %1-page TIFF in another order vs raw strip copy")
                                   .arg(pages)
                                   .toStdString(),
                               ok),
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
            const auto [o, b] = PairedThenOnce(
                std::max(3, runs / 3), [&] { Codecs::WritePage(ours, photo, false); },
                [&] { BareColour(bare, photo.image); });
            std::printf("colour TIFF 4000 x 3000: ours %u strips (%lld bytes), bare %u strips\n",
                        Strips(ours), QFileInfo(ours).size(), Strips(bare));
            const QImage want = photo.image.convertToFormat(QImage::Format_RGB32);
            BenchRowMs(Checked("write a 4000 x 3000 colour TIFF (LZW) vs libtiff",
                               PagePixels(ours, 0) == want && PagePixels(bare, 0) == want),
                       o, b, 1.5);
        }

        // A DCX append.
        {
            const QString ours = file("ours.dcx"), bare = file("bare.dcx");
            const auto [o, b] = PairedThenOnce(
                runs, [&] { Codecs::WritePage(ours, page, true); },
                [&] {
                    // The page at the end and its offset into the table, flushed once.
                    const QByteArray again = BarePcx(page.image, 300);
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
            const QImage want = page.image.convertToFormat(QImage::Format_RGB32);
            BenchRowMs(Checked("append a page to a 50-page DCX vs bare PCX encoding and table entry",
                               PagePixels(ours, 50) == want && PagePixels(bare, 50) == want),
                       o, b, 1.5);
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
