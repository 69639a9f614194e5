// Reading images: every shared fixture loads or fails cleanly; decoded pixels
// agree with independent decoders; pages, orientations, resolutions, errors.
#include "tests/image/codecfixtures.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "tests/testmain.h"

#include <Magick++.h>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <tiffio.h>
#include <vector>

namespace {

// Takes a GraphicsMagick file name rather than a plain path, so a format prefix and a page index
// such as "DCX:file[2]" work. The result is 24-bit RGB whatever the source held.
QImage MagickDecode(const QString& name) {
    // A static initialiser runs once, before the first image is made, however often the function
    // is called.
    static bool init = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)init;
    Magick::Image im;
    // GraphicsMagick reports small oddities in a file as exceptions too. Those are swallowed and
    // whatever was read is used; real errors pass through and fail the test.
    try {
        im.read(name.toStdString());
    } catch (const Magick::Warning&) {
    }
    QImage out(int(im.columns()), int(im.rows()), QImage::Format_RGB888);
    std::vector<uchar> rgb(size_t(out.width()) * out.height() * 3);
    im.write(0, 0, unsigned(out.width()), unsigned(out.height()), "RGB", Magick::CharPixel,
             rgb.data());
    // Copied row by row because QImage pads its lines to four bytes while the buffer is packed. A
    // picture 35 pixels wide has 105 bytes a row in the buffer and 108 in the image.
    for (int y = 0; y < out.height(); ++y)
        memcpy(out.scanLine(y), rgb.data() + size_t(y) * out.width() * 3, size_t(out.width()) * 3);
    return out;
}

// Pages count from 0. The source is dropped as soon as the page is read, so each call opens the
// file afresh; tests that need one source across several reads open it themselves.
ImagePage Load(const QString& relative, int page = 0) {
    return Codecs::Open(TestMain::TestData(relative))->ReadPage(page);
}

} // namespace

// Each test opens a file through Codecs::Open and reads pages from the source it returns. Pixels
// are then set against another decoder (libtiff or GraphicsMagick), against known values or
// against the page that was written. Tests on shared fixtures ask for them first with
// FILOMAT_REQUIRE_FIXTURES, in the _data slot as well as in the test; the others make their files
// in a temporary folder.
class TestCodecs : public QObject {
    Q_OBJECT
private slots:
    // Each fixture, broken ones included, loads or raises a numbered error naming the file.
    void everyFixture_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("path");
        QDirIterator it(TestMain::TestData(), QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // QDirIterator promises no order; sorting keeps the rows the same from run to run.
        files.sort();
        for (const QString& f : files) {
            // Leaves out what is not an image fixture: the mdb folder, notes and tables.
            if (f.contains(QLatin1String("/mdb/")) || f.endsWith(QLatin1String(".md")) ||
                f.endsWith(QLatin1String(".tsv")))
                continue;
            // The row is named by the path below the fixture folder; the extra 1 drops the slash.
            QTest::newRow(qPrintable(f.mid(TestMain::TestData().size() + 1))) << f;
        }
    }
    void everyFixture() {
        QFETCH(QString, path);
        // Whether an error is allowed depends on the folder alone. A file under /broken/ may also
        // load, as one with a damaged detail might.
        const bool broken = path.contains(QLatin1String("/broken/"));
        try {
            auto source = Codecs::Open(path);
            QVERIFY(source->PageCount() >= 1);
            // An upper bound, so a directory chain that runs in circles and is counted again and
            // again would show up here.
            QVERIFY(source->PageCount() < 1000);
            // Four pages at most are decoded, which keeps long files cheap.
            for (int p = 0; p < std::min(source->PageCount(), 4); ++p) {
                ImagePage page = source->ReadPage(p);
                QVERIFY(!page.image.isNull());
                QVERIFY(page.colorCount > 0);
                QVERIFY(page.bitsPerPixel > 0);
            }
        } catch (const Error& e) {
            // A fixture outside /broken/ must load, so any Error fails the row with its text.
            if (!broken) QFAIL(qPrintable(e.text()));
            // A broken file may not fail in just any way: the number has to be one of these three,
            // and the text has to name the file.
            QVERIFY2(e.number() == 321 || e.number() == 31036 || e.number() == 7,
                     qPrintable(e.text()));
            QVERIFY(e.text().contains(path));
        }
    }

    // Our native TIFF decoding against libtiff's own RGBA rendering.
    void tiffPixelsMatchLibtiff_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("page");
        for (const char* f : {"G4.TIF",
                              "G31D.TIF",
                              "G32D.TIF",
                              "CCITT_1.TIF",
                              "fax2d.tif",
                              "g3test.tif",
                              "test-single-gray-compression-type-2.tiff",
                              "packbits-fillorder-2.tif",
                              "bitmap-zip-pc.tif",
                              "bitonal.tif",
                              "palette1bpp.tif",
                              "gray8-packbits-be.tif",
                              "gray8-packbits-le.tif",
                              "cramps.tif",
                              "flower-minisblack-02.tif",
                              "flower-minisblack-04.tif",
                              "flower-minisblack-16.tif",
                              "16bit.deflate.tif",
                              "16bit.MM.deflate.tif",
                              "flower-palette-02.tif",
                              "flower-palette-04.tif",
                              "flower-palette-08.tif",
                              "color64-lzw-mac.tif",
                              "jello.tif",
                              "rgb8-lzw-pc.tif",
                              "rgb8-zip-mac.tif",
                              "quad-lzw.tif",
                              "quad-tile.tif",
                              "sm_colors_pb_tile.tif",
                              "rgb8-separate.tif",
                              "FLAG_T24.TIF",
                              "cmyk8-lzw.tif",
                              "flower-separated-contig-08.tif",
                              "flower-rgb-contig-16.tif",
                              "zackthecat.tif",
                              "group3_1d.tif",
                              "group3_2d.tif",
                              "group4_6x4.tif"})
            QTest::newRow(f) << QString::fromLatin1(f) << 0;
        // One row for each page of a file whose pages differ in size and depth, so reading the
        // wrong page shows at once.
        for (int p = 0; p < 3; ++p)
            QTest::addRow("multipage.tif %d", p) << QStringLiteral("multipage.tif") << p;
        // Pages count from 0, so index 1 is page 2.
        QTest::newRow("doc page 2") << QStringLiteral("doc-1211625-8-1.tiff") << 1;
    }
    void tiffPixelsMatchLibtiff() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(int, page);
        const QString path = TestMain::TestData(QStringLiteral("tiff/") + file);
        // Goes through Codecs, while the reference below lets libtiff render the same page to
        // RGBA.
        ImagePage ours = Codecs::Open(path)->ReadPage(page);
        QImage reference = CodecFixtures::LibtiffRgba(path, page);
        // Checked first, since a null reference would say nothing about our decoder.
        QVERIFY(!reference.isNull());
        // Sizes must agree before the pixels are compared one against the other.
        QCOMPARE(ours.image.size(), reference.size());
        // A difference of 1 in a channel is let pass, room for the two decoders to round
        // differently when they bring colours to 8 bits. Compare ownCodecsMatchMagick, which
        // allows none.
        QVERIFY2(CodecFixtures::MaxDifference(ours.image, reference) <= 1,
                 qPrintable(QString::number(CodecFixtures::MaxDifference(ours.image, reference))));
    }

    void bilevelPagesStayOneBit() {
        FILOMAT_REQUIRE_FIXTURES();
        for (const char* f :
             {"tiff/G4.TIF", "tiff/packbits-fillorder-2.tif", "tiff/palette1bpp.tif"}) {
            ImagePage p = Load(QString::fromLatin1(f));
            QCOMPARE(p.image.format(), QImage::Format_Mono);
            // Holds for fax, PackBits and palette files alike: however the file itself assigns its
            // two values, the page comes out with index 0 white.
            QCOMPARE(p.image.color(0), 0xFFFFFFFFu); // 0 white, 1 black
            QCOMPARE(p.colorCount, 2);
            QCOMPARE(p.bitsPerPixel, 1);
        }
    }

    void faxResolution_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("dpiY");
        // The heights bear out the resolutions: 1103 rows at 98 to the inch are about 11.3 inches,
        // and in the "fine" row 2156 at 196 are exactly 11. Taking 98 for 196 would make the page
        // twice as tall.
        QTest::newRow("g3test") << "tiff/g3test.tif" << QSize(1728, 1103) << 98.0;
        QTest::newRow("fax2d") << "tiff/fax2d.tif" << QSize(1728, 1082) << 98.0;
        QTest::newRow("modified huffman")
            << "tiff/test-single-gray-compression-type-2.tiff" << QSize(1728, 1146) << 98.0;
        QTest::newRow("fine") << "tiff/total-pages-zero.tif" << QSize(1728, 2156) << 196.0;
    }
    void faxResolution() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(double, dpiY);
        ImagePage p = Load(file);
        QCOMPARE(p.image.size(), size);
        // Across, all four files have the same 204 dpi; down, the value varies, so the two axes
        // must be kept apart.
        QCOMPARE(p.dpiX, 204.0);
        QCOMPARE(p.dpiY, dpiY);
    }

    void orientations_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("file");
        QTest::newRow("3") << "tiff/g4_orientation_3.tif";
        QTest::newRow("6") << "tiff/g4_orientation_6.tif";
        QTest::newRow("8") << "tiff/g4_orientation_8.tif";
    }
    void orientations() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        // The same page stored upright is the yardstick; the row names are the Orientation values
        // of the files compared with it.
        ImagePage upright = Load(QStringLiteral("tiff/g4_orientation_1.tif"));
        ImagePage p = Load(file);
        QCOMPARE(p.image.format(), QImage::Format_Mono);
        // For 6 and 8 the stored picture is turned by a quarter, so equal sizes already show that
        // width and height were swapped.
        QCOMPARE(p.image.size(), upright.image.size());
        // The fixtures were rendered separately and differ in a few edge pixels;
        // a wrong turn or flip differs in thousands.
        const int limit = p.image.width() * p.image.height() / 200;
        // The limit is half a percent of the pixels: on a page of 1,000,000 it would be 5000, and
        // a mirrored page would have to differ in more than 50,000.
        QVERIFY(CodecFixtures::DifferentPixels(p.image, upright.image) < limit);
        // Shows that the test can fail at all: on a page that looked much the same mirrored, a
        // wrong flip would slip through the check above.
        QVERIFY(CodecFixtures::DifferentPixels(p.image.mirrored(true, false), upright.image) >
                10 * limit);
        QVERIFY(CodecFixtures::DifferentPixels(p.image.mirrored(false, true), upright.image) >
                10 * limit);
    }
    void rotatedScanIsUpright() {
        FILOMAT_REQUIRE_FIXTURES();
        ImagePage p = Load(QStringLiteral("tiff/a33.tif")); // stored 2464 x 3444, Orientation 8
        // The stored width and height have changed places, as a quarter turn demands.
        QCOMPARE(p.image.size(), QSize(3444, 2464));
        QCOMPARE(p.image.format(), QImage::Format_Mono);
    }

    void pageCounts_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        // The total that the PageNumber tag gives is not to be believed: it is 0 here, yet three
        // directories follow one another.
        QTest::newRow("PageNumber total 0") << "tiff/total-pages-zero.tif" << 3;
        QTest::newRow("g4 multi") << "tiff/g4-multi.tiff" << 3;
        QTest::newRow("mixed") << "tiff/multipage.tif" << 3;
        // Layers are not pages, so a layered file still counts as one.
        QTest::newRow("photoshop layers") << "tiff/rgb8-lzw-mac.tif" << 1;
        // A directory that points back to an earlier one ends the count. Each is counted once, so
        // the chain gives 2 and the directory that names itself gives 1.
        QTest::newRow("loop") << "tiff/broken/loop.tif" << 2;
        QTest::newRow("self loop") << "tiff/broken/multipage_single_frame_loop.tiff" << 1;
        QTest::newRow("dcx") << "dcx/multipage.dcx" << 3;
        QTest::newRow("dcx one") << "dcx/hopper.dcx" << 1;
        // The frames of an animation are not counted as pages.
        QTest::newRow("animated gif") << "gif/chi.gif" << 1;
    }
    void pageCounts() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(int, pages);
        QCOMPARE(Codecs::Open(TestMain::TestData(file))->PageCount(), pages);
    }

    void randomPageAccess() {
        FILOMAT_REQUIRE_FIXTURES();
        auto source = Codecs::Open(TestMain::TestData(QStringLiteral("tiff/multipage.tif")));
        // Read out of order on purpose: last, first, middle, all from one source, so a reader that
        // can only move forward would fail.
        ImagePage third = source->ReadPage(2);
        ImagePage first = source->ReadPage(0);
        ImagePage second = source->ReadPage(1);
        QCOMPARE(third.image.size(), QSize(128, 128));
        QCOMPARE(third.dpiX, 300.0);
        QCOMPARE(first.image.size(), QSize(184, 808));
        QCOMPARE(first.bitsPerPixel, 1);
        QCOMPARE(second.bitsPerPixel, 4);
        QCOMPARE(second.colorCount, 16);
        // Reading the third page again must give the same pixels, whatever the reads in between
        // left behind in the source.
        QCOMPARE(CodecFixtures::MaxDifference(source->ReadPage(2).image, third.image), 0);
    }

    // PCX, DCX and TGA decoding against GraphicsMagick's decoders.
    void ownCodecsMatchMagick_data() {
        FILOMAT_REQUIRE_FIXTURES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("magickName");
        QTest::addColumn<int>("page");
        // Here the name for GraphicsMagick is simply the path, and the page is 0.
        for (const char* f : {"pcx/CGA_BW.PCX", "pcx/CGA_FSD.PCX", "pcx/pil184.pcx", "pcx/rose.pcx", "pcx/SW0024.PCX",
                              "pcx/odd_stride.pcx", "pcx/input.pcx", "tga/200x32_rgb_bl_raw.tga",
                              "tga/200x32_rgb_bl_rle.tga", "tga/200x32_rgb_tl_raw.tga",
                              "tga/200x32_p_bl_raw.tga", "tga/200x32_l_bl_rle.tga",
                              "tga/cross_scan_line.tga", "tga/UTC24.TGA", "tga/CTC24.TGA"})
            QTest::newRow(f) << QString::fromLatin1(f) << TestMain::TestData(QString::fromLatin1(f))
                             << 0;
        // For DCX the page index goes into GraphicsMagick's own name, in brackets, so both
        // decoders are asked for the same page: row 1 reads index 1 and compares it with
        // "DCX:...[1]".
        for (int p = 0; p < 3; ++p)
            QTest::addRow("dcx page %d", p)
                << QStringLiteral("dcx/multipage.dcx")
                << QStringLiteral("DCX:%1[%2]").arg(TestMain::TestData("dcx/multipage.dcx")).arg(p)
                << p;
    }
    void ownCodecsMatchMagick() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, file);
        QFETCH(QString, magickName);
        QFETCH(int, page);
        // Both sides start from the same bytes but share no decoder, so a mistake would have to be
        // made twice to go unseen.
        ImagePage ours = Load(file, page);
        QImage reference = MagickDecode(magickName);
        QCOMPARE(ours.image.size(), reference.size());
        QCOMPARE(ours.image.size(), reference.size());
        // No tolerance: these formats store their pixels without loss, so the two must agree
        // exactly.
        QCOMPARE(CodecFixtures::MaxDifference(ours.image, reference), 0);
    }

    void pcxDetails() {
        FILOMAT_REQUIRE_FIXTURES();
        ImagePage cga = Load(QStringLiteral("pcx/CGA_BW.PCX"));
        QCOMPARE(cga.image.format(), QImage::Format_Mono);
        QCOMPARE(cga.dpiX, 0.0); // the header holds the screen size, not a resolution
        ImagePage doc = Load(QStringLiteral("pcx/pil184.pcx"));
        QCOMPARE(doc.dpiX, 298.0);
        // Version 3 files carry no palette: the header bytes are left-overs, the EGA colours apply.
        ImagePage animals = Load(QStringLiteral("pcx/animals.pcx"));
        QCOMPARE(animals.colorCount, 8);
        // Each entry is the opaque colour as 0xAARRGGBB. The comparison is limited to the eight
        // colours that count, so the table itself may be longer.
        QCOMPARE(animals.image.colorTable().mid(0, 8),
                 QList<QRgb>({0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000,
                              0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA}));
        ImagePage cga4 = Load(QStringLiteral("pcx/CGA_FSD.PCX"));
        // Two bits a pixel give 4 colours, and the table checked below has exactly that many.
        QCOMPARE(cga4.bitsPerPixel, 2);
        QCOMPARE(cga4.colorCount, 4);
        // the four colours the header gives: black, light cyan, light magenta, white
        QCOMPARE(cga4.image.colorTable(),
                 QList<QRgb>({0xFF000000, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF}));
        // The top left pixel is black in the picture; of the four colours black and light cyan
        // have no red, so this rules out the other two.
        QCOMPARE(qRed(cga4.image.pixel(0, 0)), 0);
    }

    void qtFormatDetails() {
        FILOMAT_REQUIRE_FIXTURES();
        // The size comes after the turn the file's orientation asks for.
        QCOMPARE(Load(QStringLiteral("jpeg/orientation_rectangle.jpg")).image.size(), QSize(1, 2));
        ImagePage cm = Load(QStringLiteral("jpeg/jfif_unit_cm.jpg"));
        // JFIF can give density in dots per centimetre, which must be multiplied by 2.54 to become
        // dpi. The two axes differ in this file, so one value used for both would show.
        QVERIFY(cm.dpiX > 0 && cm.dpiX != cm.dpiY);
        QCOMPARE(Load(QStringLiteral("jpeg/hopper.jpg")).dpiX, 96.0);
        QCOMPARE(Load(QStringLiteral("jpeg/photoshop-200dpi.jpg")).dpiX, 200.0);
        // A palette format can come back as a one-bit page when its colours are just black and
        // white; twoColourGifKeepsItsColours tests where the line is drawn.
        QCOMPARE(Load(QStringLiteral("gif/text_mono.gif")).image.format(), QImage::Format_Mono);
        QCOMPARE(Load(QStringLiteral("bmp/pal4.bmp")).bitsPerPixel, 4);
    }

    // A GIF of two colours is bilevel only when they are black and white.
    void twoColourGifKeepsItsColours_data() {
        QTest::addColumn<QRgb>("first");
        QTest::addColumn<QRgb>("second");
        QTest::addColumn<bool>("bilevel");
        QTest::newRow("red and blue") << qRgb(255, 0, 0) << qRgb(0, 0, 255) << false;
        // Near black and white, but not the same: turning the grey into black would change the
        // picture, so this must stay a palette image.
        QTest::newRow("white and grey") << qRgb(255, 255, 255) << qRgb(128, 128, 128) << false;
        // Black is index 0 here, while bilevel pages elsewhere have white at 0, so the order of
        // the palette must not matter.
        QTest::newRow("black and white") << qRgb(0, 0, 0) << qRgb(255, 255, 255) << true;
    }
    void twoColourGifKeepsItsColours() {
        QFETCH(QRgb, first);
        QFETCH(QRgb, second);
        QFETCH(bool, bilevel);
        ImagePage page;
        page.image = QImage(40, 20, QImage::Format_Indexed8);
        page.image.setColorTable({first, second});
        // A chequerboard of blocks 5 wide and 4 high: pixel (7, 2) gives 1 + 0 = 1, the second
        // colour, and (7, 5) gives 1 + 1 = 2, back to the first.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                page.image.setPixel(x, y, (x / 5 + y / 4) % 2);
        page.bitsPerPixel = 8;
        page.colorCount = 2;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two.gif"));
        Codecs::WritePage(path, page, false);
        // What is judged is the whole round trip, so a colour lost in writing fails just like one
        // lost in reading.
        const ImagePage back = Codecs::Open(path)->ReadPage(0);
        // Tested both ways: a black and white file must come back as one bit, and the other two
        // must not.
        QCOMPARE(back.image.format() == QImage::Format_Mono, bilevel);
        // Whatever the format became, the colours must have survived unchanged.
        QCOMPARE(CodecFixtures::MaxDifference(back.image, page.image), 0);
    }

    void drawnFormats() {
        FILOMAT_REQUIRE_FIXTURES();
        for (const char* f : {"wmf/drawing.wmf", "eps/zero_bb.eps", "eps/1.eps"}) {
            ImagePage p = Load(QString::fromLatin1(f));
            // `drawn` must be set on pages rendered from drawing commands, as WMF and EPS are.
            QVERIFY(p.drawn);
            QVERIFY(!p.image.isNull());
        }
    }

    // An EPS page is its bounding box at 150 dpi, wherever the box is given; without
    // one, an A4 page.
    void epsPageIsItsBox_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("lineStart"); // where the line from (10, 10) begins, in pixels
        // The line starts 10 points from both edges of the coordinate system, which is exactly the
        // lower left corner of the box in the first two rows.
        const QByteArray draw("2 setlinewidth 10 10 moveto 50 50 lineto stroke showpage\n");
        // The box is 50 x 70 points. At 150 dpi that is 50 * 150 / 72 = 104.2 and 70 * 150 / 72 =
        // 145.8, rounded to 104 x 146. PostScript counts upwards from the bottom, so the corner
        // lands in the last row, 145.
        QTest::newRow("header") << "%%BoundingBox: 10 10 60 80\n" + draw << QSize(104, 146)
                                << QPoint(0, 145);
        // "(atend)" puts the real box off to the trailer, so a reader that stops at the first
        // BoundingBox line would miss it. Size and start are the same as in the first row.
        QTest::newRow("trailer") << "%%BoundingBox: (atend)\n" + draw +
                                        "%%Trailer\n%%BoundingBox: 10 10 60 80\n"
                                 << QSize(104, 146) << QPoint(0, 145);
        // With no box the page keeps its origin: 10 points are 20.8 pixels, so the line starts
        // about 21 columns in and as many rows above the bottom.
        QTest::newRow("none") << draw << QSize(1240, 1754) << QPoint(21, 1754 - 22);
    }
    void epsPageIsItsBox() {
        QFETCH(QByteArray, text);
        QFETCH(QSize, size);
        QFETCH(QPoint, lineStart);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("box.eps"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%!PS-Adobe-3.0 EPSF-3.0\n" + text);
        // Closed before it is opened for reading, so the text is on disk and not in a buffer.
        f.close();
        const ImagePage page = Codecs::Open(path)->ReadPage(0);
        QCOMPARE(page.image.size(), size);
        QVERIFY(page.drawn);
        // the box's lower left corner is the page's; its upper right stays white
        QVERIFY(qRed(page.image.pixel(lineStart)) < 128);
        // The line ends at (50, 50) and the box reaches to (60, 80), so ink in this corner would
        // mean the picture was shifted or flipped.
        QCOMPARE(page.image.pixel(size.width() - 1, 0), qRgb(255, 255, 255));
    }

    // Ghostscript renders EPS in its safe mode: a file that reads another file
    // (outside the temporary folder, which Ghostscript itself permits) fails.
    void epsRunsInSafeMode() {
        // The file must exist, or opening it would fail for that reason and the test would pass
        // without safe mode.
        QVERIFY(QFile::exists(QStringLiteral("/etc/passwd")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("nosy.eps"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Opens the file, discards the handle and then draws an ordinary line. If the opening were
        // allowed, the page would render and no error would come.
        f.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\n(/etc/passwd) (r) file pop\n"
                "0 0 moveto 20 20 lineto stroke\nshowpage\n");
        f.close();
        Error e = CatchError([&] { Codecs::Open(path)->ReadPage(0); });
        QCOMPARE(e.number(), 321);
    }

    void errors() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("nothing.tif"));
        // Only Open is called: a missing file is reported there and does not wait for the first
        // page.
        Error e = CatchError([&] { Codecs::Open(missing); });
        QCOMPARE(e.number(), 53);
        // The full text is compared, so the wording and the path are both fixed.
        QCOMPARE(e.text(), QStringLiteral("File not found: ") + missing);

        const QString text = dir.filePath(QStringLiteral("notes.tif"));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The name says TIFF and the content is plain text, so the error has to come from looking
        // at the bytes.
        f.write("just some words, no picture");
        f.close();
        // Either call may raise the error; the test does not care which.
        e = CatchError([&] { Codecs::Open(text)->ReadPage(0); });
        QCOMPARE(e.number(), 321);
        QVERIFY(e.text().contains(text));

        auto source = Codecs::Open(TestMain::TestData(QStringLiteral("tiff/multipage.tif")));
        // The file has pages 0 to 2, so 3 is the first index past the end and -1 the last before
        // the start.
        QCOMPARE(CatchError([&] { source->ReadPage(3); }).number(), 380);
        QCOMPARE(CatchError([&] { source->ReadPage(-1); }).number(), 380);

        // A PCX header claiming 30000 x 30000 pixels is refused before anything is allocated.
        QByteArray pcx(200, '\0');
        pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 1;
        // The header holds the last column and row, so 29999 means 30000 pixels. One plane at 8
        // bits then needs 900,000,000 bytes, and the file has 72 after its header.
        const int side = 29999;
        pcx[8] = char(side & 0xFF), pcx[9] = char(side >> 8), pcx[10] = char(side & 0xFF),
        pcx[11] = char(side >> 8);
        pcx[66] = char(30000 & 0xFF), pcx[67] = char(30000 >> 8);
        const QString huge = dir.filePath(QStringLiteral("huge.pcx"));
        QFile h(huge);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write(pcx);
        h.close();
        e = CatchError([&] { Codecs::Open(huge)->ReadPage(0); });
        QCOMPARE(e.number(), 7);
        // The message must give the size as reckoned, 30000, and not the 29999 that stands in the
        // header.
        QVERIFY(e.text().contains(QStringLiteral("30000 x 30000")));
    }

    void features() {
        QVERIFY(Codecs::Features(QStringLiteral("tif")).multiPage);
        // Capitals on purpose: the extension is matched whatever its case.
        QVERIFY(Codecs::Features(QStringLiteral("DCX")).multiPage);
        QVERIFY(!Codecs::Features(QStringLiteral("pcx")).multiPage);
        QVERIFY(Codecs::Features(QStringLiteral("gif")).write);
        QVERIFY(Codecs::Features(QStringLiteral("wmf")).read);
        QVERIFY(!Codecs::Features(QStringLiteral("wmf")).write);
        // An unknown extension is answered with a plain no and raises no error.
        QVERIFY(!Codecs::Features(QStringLiteral("xyz")).read);
    }

    // What a source tells of a page without decoding it (TIFF reads its directory only)
    // is what decoding the page gives, on every page of every fixture that decodes.
    void factsAreThoseOfTheDecodedPage() {
        FILOMAT_REQUIRE_FIXTURES();
        QDirIterator it(TestMain::TestData(), QDir::Files, QDirIterator::Subdirectories);
        // Counts the pages really compared. Files and pages that fail are skipped below, so
        // without the check at the end the test would pass even if nothing decoded.
        int compared = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains("/mdb/") || path.endsWith(".md") || path.endsWith(".tsv")) continue;
            std::unique_ptr<ImageSource> source;
            // CatchError gives number 0 when nothing was thrown, so any other number means the
            // file would not open. The source is declared outside the lambda so that it outlives
            // the call.
            if (CatchError([&] { source = Codecs::Open(path); }).number() != 0) continue;
            for (int p = 0; p < source->PageCount(); ++p) {
                ImagePage page;
                if (CatchError([&] { page = source->ReadPage(p); }).number() != 0) continue;
                // The expected facts are derived from the decoded page itself, so there is no
                // table of values to keep up to date.
                const PageFacts want = ImageSource::FactsOf(page);
                // A new source for every page: one that had just decoded the page might answer
                // from memory and hide a mistake in reading the header.
                auto fresh = Codecs::Open(path); // facts first, as the info tool asks
                const PageFacts got = fresh->Facts(p);
                // Counted from 1 in the message, so page index 0 reads as "page 1".
                const QString where = QStringLiteral("%1 page %2").arg(path).arg(p + 1);
                QVERIFY2(got.width == want.width && got.height == want.height, qPrintable(where));
                QVERIFY2(got.bitsPerPixel == want.bitsPerPixel, qPrintable(where));
                QVERIFY2(got.colorCount == want.colorCount, qPrintable(where));
                // Compared as exact numbers, so Facts and ReadPage must reach the resolution by
                // the same arithmetic, rounding included.
                QVERIFY2(got.dpiX == want.dpiX && got.dpiY == want.dpiY, qPrintable(where));
                ++compared;
            }
        }
        QVERIFY(compared > 50);
    }
};
FILOMAT_TEST(TestCodecs)
#include "tst_codecs.moc"
