// make_reference: decodes every fixture of the shared corpus with decoders that
// are not ours and writes one line per page: file, page, width, height, SHA-256
// of the pixels over white, and the decoder that made it. Run by hand when the
// corpus changes; the test of the corpus compares our own decoding with it.
//   make_reference TESTDATA [DUMPDIR] > tests/image/reference/corpus.tsv
// TIFF goes to libtiff's RGBA interface, EPS to Ghostscript run directly, WMF,
// PCX, DCX, TGA, BMP and GIF to GraphicsMagick, JPEG to Qt's reader (GraphicsMagick
// does not apply the EXIF orientation).
#include "tests/image/codecfixtures.h"

#include <Magick++.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTransform>
#include <cstdio>
#include <list>
#include <tiffio.h>
#include <vector>

namespace {

QList<QImage> Tiff(const QString& path, QSet<int>& sampled) {
    QList<QImage> pages;
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return pages;
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        uint16_t bps = 1, spp = 1, photometric = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
        if (bps == 16 && spp == 1 && photometric <= PHOTOMETRIC_MINISBLACK && !TIFFIsTiled(tif)) {
            // libtiff's RGBA interface cuts 16-bit grey to its high byte (but rounds
            // 16-bit colour); the samples themselves, rounded to 8 bits, are the reference.
            QImage grey(int(w), int(h), QImage::Format_RGB32);
            std::vector<uint16_t> row(w);
            for (uint32_t y = 0; y < h; ++y) {
                if (TIFFReadScanline(tif, row.data(), y, 0) < 0) break;
                for (uint32_t x = 0; x < w; ++x) {
                    const int v = photometric == PHOTOMETRIC_MINISWHITE ? 65535 - row[x] : row[x];
                    const int g = (v + 128) / 257;
                    grey.setPixel(int(x), int(y), qRgb(g, g, g));
                }
            }
            pages.append(grey);
            sampled.insert(pages.size() - 1);
            continue;
        }
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
        // libtiff flips but does not turn: rows as stored, then the turn here.
        QImage out(int(w), int(h), QImage::Format_RGBA8888_Premultiplied);
        if (!TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(out.bits()),
                                       orientation, 0)) {
            pages.append(QImage());
            continue;
        }
        const int o = orientation;
        if (o >= 5 && o <= 8) out = out.transformed(QTransform().rotate(90)); // clockwise
        out = out.mirrored(o == 2 || o == 3 || o == 5 || o == 8, o == 3 || o == 4 || o == 7 || o == 8);
        pages.append(out);
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    return pages;
}

QImage FromMagick(Magick::Image& im) {
    QImage out(int(im.columns()), int(im.rows()), QImage::Format_RGBA8888);
    std::vector<uchar> rgba(size_t(out.width()) * out.height() * 4);
    im.write(0, 0, unsigned(out.width()), unsigned(out.height()), "RGBA", Magick::CharPixel,
             rgba.data());
    for (int y = 0; y < out.height(); ++y)
        memcpy(out.scanLine(y), rgba.data() + size_t(y) * out.width() * 4, size_t(out.width()) * 4);
    if (!im.matte()) out = out.convertToFormat(QImage::Format_RGBX8888);
    return out;
}

// The EGA colours, by number.
const QRgb Ega[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                      0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                      0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

// The palette a PCX header prescribes where GraphicsMagick reads the header's
// bytes instead: version 3 files have none (the default EGA colours apply), and a
// 2-bit CGA page without colour triples in its header gives its background and
// its colour set in two bytes (with the triples GraphicsMagick reads them right).
QList<QRgb> PcxPalette(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray h = f.read(128);
    if (h.size() < 128) return {};
    const int version = uchar(h[1]), bpp = uchar(h[3]), planes = uchar(h[65]);
    bool triples = false;
    for (int i = 16; i < 28; ++i)
        triples = triples || h[i] != 0;
    if (bpp == 2 && planes == 1 && version != 3 && triples) return {};
    if (bpp == 2 && planes == 1) {
        const int info = uchar(h[19]);
        const bool burst = !(info & 0x80), second = info & 0x40, bright = info & 0x20;
        const int sets[2][2][3] = {{{2, 4, 6}, {10, 12, 14}}, {{3, 5, 7}, {11, 13, 15}}};
        QList<QRgb> table{Ega[(uchar(h[16]) >> 4) & 0x0F]};
        for (int i = 0; i < 3; ++i)
            table.append(burst ? Ega[sets[second][bright][i]]
                               : Ega[(bright ? QList<int>{11, 12, 15} : QList<int>{4, 5, 7})[i]]);
        return table;
    }
    if (version == 3 && bpp * planes <= 4) return QList<QRgb>(Ega, Ega + (1 << (bpp * planes)));
    return {};
}

QImage WithPalette(Magick::Image& im, const QList<QRgb>& table) {
    QImage out(int(im.columns()), int(im.rows()), QImage::Format_RGB32);
    im.getConstPixels(0, 0, im.columns(), im.rows());
    const MagickLib::IndexPacket* index = im.getConstIndexes();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, table.value(index[qsizetype(y) * out.width() + x], 0xFF000000));
    return out;
}

QList<QImage> ByMagick(const QString& source, double density = 0, bool opaque = false,
                       const QList<QRgb>& palette = {}) {
    QList<QImage> pages;
    std::list<Magick::Image> frames;
    try {
        if (density > 0) {
            Magick::Image im;
            im.density(Magick::Geometry(unsigned(density), unsigned(density)));
            im.read(source.toStdString());
            frames.push_back(im);
        } else {
            Magick::readImages(&frames, source.toStdString());
        }
    } catch (const Magick::Warning&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(source), e.what());
        return pages;
    }
    for (Magick::Image& im : frames) {
        if (!palette.isEmpty() && im.classType() == MagickLib::PseudoClass) {
            pages.append(WithPalette(im, palette));
            continue;
        }
        if (opaque) im.matte(false);
        pages.append(FromMagick(im));
    }
    return pages;
}

QImage ByQt(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

// Ghostscript on the PostScript part, its page the bounding box, at 150 dpi.
QImage Ghostscript(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray ps = f.readAll();
    if (ps.startsWith("\xC5\xD0\xD3\xC6")) {
        auto le32 = [&](int at) {
            return quint32(uchar(ps[at])) | quint32(uchar(ps[at + 1])) << 8 |
                   quint32(uchar(ps[at + 2])) << 16 | quint32(uchar(ps[at + 3])) << 24;
        };
        ps = ps.mid(le32(4), le32(8));
    }
    QTemporaryDir dir;
    QFile in(dir.filePath("in.eps"));
    if (!in.open(QIODevice::WriteOnly)) return {};
    in.write(ps);
    in.close();
    const QString out = dir.filePath("out.ppm");
    QProcess::execute("gs", {"-q", "-dBATCH", "-dSAFER", "-dNOPAUSE", "-dEPSCrop",
                             "-sDEVICE=ppmraw", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4",
                             "-r150x150", "-sOutputFile=" + out, "--", in.fileName()});
    return QImage(out);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Magick::InitializeMagick(nullptr);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_reference TESTDATA [DUMPDIR]\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString dump = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = root.relativeFilePath(it.next());
        const QString dir = f.section('/', 0, 0);
        if (f.contains("/broken/") || dir == "mdb" || !f.contains('/')) continue;
        files << f;
    }
    files.sort();
    std::printf("# file\tpage\twidth\theight\tsha256 of R,G,B,255 over white\tdecoder\n");
    for (const QString& f : files) {
        const QString path = root.filePath(f), dir = f.section('/', 0, 0);
        QList<QImage> pages;
        QString decoder;
        if (dir == "tiff") {
            QSet<int> sampled;
            pages = Tiff(path, sampled), decoder = "libtiff";
            if (!sampled.isEmpty()) decoder = "libtiff samples, rounded to 8 bits";
        } else if (dir == "eps") {
            pages = {Ghostscript(path)}, decoder = "ghostscript";
        } else if (dir == "wmf") {
            pages = ByMagick("WMF:" + path, 150), decoder = "graphicsmagick";
        } else if (dir == "jpeg") {
            pages = {ByQt(path)}, decoder = "qt";
        } else {
            const QString format = dir == "dcx" ? "DCX:" : dir == "tga" ? "TGA:" : "";
            // A BMP's fourth byte of 32 is no alpha unless a mask says so; none here does.
            const QList<QRgb> palette = dir == "pcx" ? PcxPalette(path) : QList<QRgb>();
            pages = ByMagick(format + path, 0, dir == "bmp", palette);
            decoder = palette.isEmpty() ? "graphicsmagick" : "graphicsmagick, header palette";
            if (dir == "gif") pages = pages.mid(0, 1); // the first frame is the page
        }
        for (int p = 0; p < pages.size(); ++p) {
            const QImage& img = pages[p];
            if (img.isNull()) {
                std::fprintf(stderr, "%s page %d: no reference\n", qPrintable(f), p);
                continue;
            }
            std::printf("%s\t%d\t%d\t%d\t%s\t%s\n", qPrintable(f), p, img.width(), img.height(),
                        CodecFixtures::PixelHash(img).constData(), qPrintable(decoder));
            if (!dump.isEmpty())
                CodecFixtures::OverWhite(img).save(
                    QDir(dump).filePath(QString(f).replace('/', '_') + QString("-%1.png").arg(p)));
        }
    }
    return 0;
}
