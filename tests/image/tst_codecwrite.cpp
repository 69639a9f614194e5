// Writing images: round trips per format and depth, multi-page appends in place,
// failed appends that leave the file as it was, and raw TIFF page copies.
#include "tests/image/codecfixtures.h"
#include "system/error.h"
#include "image/imagecodec.h"
#include "tests/filefaults.h"
#include "tests/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <tiffio.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so comparing two
// results says nothing about whether the file exists.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// Reads one tag of a zero-based page. A tag missing from the directory yields libtiff's default,
// while a file that does not open or a page that is not there yields 0. Use it only for tags that
// libtiff returns as a 16-bit value, since it writes straight into v.
uint16_t TiffTag16(const QString& path, int page, ttag_t tag) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    uint16_t v = 0;
    if (tif && TIFFSetDirectory(tif, tdir_t(page))) TIFFGetFieldDefaulted(tif, tag, &v);
    if (tif) TIFFClose(tif);
    return v;
}

// Returns the first strip of a page as stored, without decoding it, so two files can be compared
// by their compressed data. Later strips are not looked at.
QByteArray RawStrip(const QString& path, int page) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    QByteArray out;
    if (tif && TIFFSetDirectory(tif, tdir_t(page))) {
        // The buffer must have the stored size before libtiff fills it; the second resize then
        // cuts it to the count really read.
        out.resize(qsizetype(TIFFRawStripSize(tif, 0)));
        out.resize(qsizetype(TIFFReadRawStrip(tif, 0, out.data(), out.size())));
    }
    if (tif) TIFFClose(tif);
    return out;
}

// Converts to one common 16-bit format first, so images held in different formats compare sample
// by sample. Rows are fetched one at a time because QImage pads them to 4 bytes, and padding must
// not enter the list.
QList<quint16> Levels16(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale16);
    QList<quint16> levels;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            levels.append(reinterpret_cast<const quint16*>(grey.constScanLine(y))[x]);
    return levels;
}

} // namespace

// Tests of Codecs::WritePage and Codecs::CopyTiffPage, mostly by writing into one temporary folder
// and opening the result again. Qt Test runs each private slot as a test, with the slot of the
// same name ending in _data supplying its rows. The tests share nothing but the folder, which init
// empties, so they may run alone or in any order.
class TestCodecWrite : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Qt Test calls this before each test function and again before each data row. Several tests
    // count the files in the folder to prove that no temporary stays behind, so leftovers of an
    // earlier row would fail them. Hidden files are included because a temporary may have a dot
    // name.
    void init() {
        QVERIFY(dir_.isValid());
        for (const QString& f : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(Path(f));
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("depth");
        // 0 demands identical pixels; a larger value is the limit for the mean difference over the
        // page.
        QTest::addColumn<int>("tolerance");
        // False for tga and gif, whose rows skip the resolution check.
        QTest::addColumn<bool>("keepsDpi");
        QTest::addColumn<bool>("keepsOneBit");
        const struct {
            const char* ext;
            bool dpi;
            QStringList depths;
        } formats[] = {
            {"tif", true, {"mono", "indexed4", "indexed8", "grey8", "grey16", "rgb"}},
            {"dcx", true, {"mono", "indexed4", "indexed8", "grey8", "rgb"}},
            {"pcx", true, {"mono", "indexed4", "indexed8", "grey8", "rgb"}},
            {"bmp", true, {"mono", "indexed8", "grey8", "rgb"}},
            {"png",
             true,
             {"mono", "indexed8", "grey8", "rgb"}}, // Qt writes 16-bit grey PNG as 8-bit
            {"tga", false, {"mono", "indexed8", "grey8", "rgb"}},
            {"img", true, {"mono", "indexed4", "indexed8", "grey8"}},
            {"gif", false, {"mono", "indexed4", "indexed8"}},
            {"jpg", true, {"grey8", "rgb"}},
        };
        // Makes one row per format and depth. For example "tif mono" gets tolerance 0, with both
        // the resolution and the one-bit depth checked, while "jpg rgb" gets tolerance 2 and no
        // one-bit check.
        for (const auto& f : formats)
            for (const QString& d : f.depths)
                QTest::addRow("%s %s", f.ext, qPrintable(d))
                    << QString::fromLatin1(f.ext) << d << (QByteArray(f.ext) == "jpg" ? 2 : 0)
                    << f.dpi << (d == QLatin1String("mono") && QByteArray(f.ext) != "jpg");
    }
    // Writes one page to a fresh file, opens it again and compares size, pixels, resolution and
    // depth as far as the row says the format keeps them.
    void roundTrip() {
        QFETCH(QString, ext);
        QFETCH(QString, depth);
        QFETCH(int, tolerance);
        QFETCH(bool, keepsDpi);
        QFETCH(bool, keepsOneBit);
        ImagePage page = CodecFixtures::Page(depth);
        // Neighbouring pixels differ by small steps here. In the rgb case the pixel at x 10, y 20
        // becomes red 10, green 40, blue 15.
        if (ext == QLatin1String("jpg")) // a smooth page: what JPEG is meant for
            for (int y = 0; y < page.image.height(); ++y)
                for (int x = 0; x < page.image.width(); ++x)
                    page.image.setPixel(x, y,
                                        depth == QLatin1String("rgb") ? qRgb(x, 2 * y, (x + y) / 2)
                                                                      : uint(x));
        const QString path = Path(QStringLiteral("page.") + ext);
        Codecs::WritePage(path, page, false);
        auto source = Codecs::Open(path);
        QCOMPARE(source->PageCount(), 1);
        ImagePage back = source->ReadPage(0);
        QCOMPARE(back.image.size(), page.image.size());
        if (tolerance == 0) {
            const int diff = CodecFixtures::MaxDifference(back.image, page.image);
            QVERIFY2(diff == 0, qPrintable(QString::number(diff)));
        } else { // lossy: the fixture's sharp patterns blur a little
            const double diff = CodecFixtures::MeanDifference(back.image, page.image);
            QVERIFY2(diff <= tolerance, qPrintable(QString::number(diff)));
        }
        // Equal pixels are not enough: a black and white page widened to 8 bits would pass the
        // comparison above but fail here.
        if (keepsOneBit) QCOMPARE(back.image.depth(), 1);
        if (depth == QLatin1String("grey16")) // every 16-bit level kept, not just the high byte
            QCOMPARE(Levels16(back.image), Levels16(page.image));
        // 300 dpi is 84.67 microns per dot. Stored as 85 it reads back as 298.8 dpi, and as 84 it
        // gives 302.4, so both lie within 3. 200 dpi is 127 microns exactly.
        if (keepsDpi && ext == QLatin1String("img")) {
            QVERIFY(qAbs(back.dpiX - 300) <= 3 &&
                    qAbs(back.dpiY - 200) <= 2); // stored in whole microns
        } else if (keepsDpi) {
            // PNG and BMP hold whole dots per metre: 300 dpi becomes 11811, which is 299.9994 dpi.
            // QCOMPARE allows doubles only a tiny relative error, so equality needs the reader to
            // round the value back.
            QCOMPARE(back.dpiX, 300.0);
            QCOMPARE(back.dpiY, 200.0);
        }
        if (ext == QLatin1String("tif") || ext == QLatin1String("pcx") ||
            ext == QLatin1String("dcx"))
            QCOMPARE(back.bitsPerPixel, page.bitsPerPixel);
        QVERIFY(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size() ==
                1); // no temporary left
    }

    // Builds one file of three pages, the first call starting it and the next two appending, then
    // reads each page's tags. Page numbers therefore follow the order of the calls.
    void tiffCompressionByDepth() {
        const QString path = Path(QStringLiteral("kinds.tif"));
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("mono")), false);
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("grey8")), true);
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("rgb")), true);
        QCOMPARE(TiffTag16(path, 0, TIFFTAG_COMPRESSION), uint16_t(COMPRESSION_CCITTFAX4));
        QCOMPARE(TiffTag16(path, 1, TIFFTAG_COMPRESSION), uint16_t(COMPRESSION_LZW));
        // libtiff's default for a missing predictor tag is 1, no prediction, so this value can
        // only come from a tag that was written.
        QCOMPARE(TiffTag16(path, 1, TIFFTAG_PREDICTOR), uint16_t(PREDICTOR_HORIZONTAL));
        QCOMPARE(TiffTag16(path, 2, TIFFTAG_COMPRESSION), uint16_t(COMPRESSION_LZW));
    }

    // The two resolutions differ widely, 204 across and 98 down, so a writer or reader that swaps
    // the axes or keeps just one of them is caught.
    void faxPageKeepsItsResolution() {
        FILOMAT_REQUIRE_FIXTURES();
        ImagePage fax =
            Codecs::Open(TestMain::TestData(QStringLiteral("tiff/g3test.tif")))->ReadPage(0);
        for (const char* ext : {"tif", "pcx", "dcx", "png", "bmp"}) {
            const QString path = Path(QStringLiteral("fax.") + QLatin1String(ext));
            Codecs::WritePage(path, fax, false);
            ImagePage back = Codecs::Open(path)->ReadPage(0);
            QCOMPARE(back.dpiX, 204.0);
            QCOMPARE(back.dpiY, 98.0);
            QCOMPARE(CodecFixtures::MaxDifference(back.image, fax.image), 0);
        }
    }

    void appendInPlace_data() {
        QTest::addColumn<QString>("ext");
        QTest::newRow("tiff") << "tif";
        QTest::newRow("dcx") << "dcx";
    }
    // Appends pages of different depths one by one and checks after each step that the earlier
    // bytes stayed in place, then reads the pages back.
    void appendInPlace() {
        QFETCH(QString, ext);
        const QString path = Path(QStringLiteral("multi.") + ext);
        const QStringList depths{"mono", "grey8", "indexed4", "rgb"};
        Codecs::WritePage(path, CodecFixtures::Page(depths[0]), true); // a missing file is created
        for (int i = 1; i < depths.size(); ++i) {
            const QByteArray before = Bytes(path);
            // The width carries the index, so page 2 is 102 by 50 and cannot be mistaken for its
            // neighbours. The expected pages below must be built with the same numbers.
            Codecs::WritePage(path, CodecFixtures::Page(depths[i], 100 + i, 50), true);
            const QByteArray after = Bytes(path);
            // Must come before the loop, which indexes the new bytes with positions of the old
            // ones.
            QVERIFY(after.size() > before.size());
            // Only a link or a table entry of the old part changes; its pages stay where they were.
            int changed = 0;
            for (qsizetype k = 0; k < before.size(); ++k)
                changed += before[k] != after[k];
            // A link in a classic TIFF and an entry in a DCX table take 4 bytes each, so 8 allows
            // for two such values. A file written anew with its data shifted would differ in far
            // more places.
            QVERIFY2(changed <= 8, qPrintable(QString::number(changed)));
        }
        auto source = Codecs::Open(path);
        QCOMPARE(source->PageCount(), depths.size());
        // Read from last to first, so a source that can only step forward through the pages would
        // fail.
        for (int i = depths.size() - 1; i >= 0; --i) {
            const ImagePage expected = i == 0 ? CodecFixtures::Page(depths[0])
                                              : CodecFixtures::Page(depths[i], 100 + i, 50);
            QCOMPARE(CodecFixtures::MaxDifference(source->ReadPage(i).image, expected.image), 0);
        }
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("mono")), false); // anew
        QCOMPARE(Codecs::Open(path)->PageCount(), 1);
    }

    // DCX files made by others: a table with no free entry is written anew with a
    // full one; a table of 1023 pages takes no more.
    void dcxTables() {
        // A small real PCX file whose bytes serve as the page data of the DCX files built by hand
        // below.
        const QString one = Path(QStringLiteral("one.pcx"));
        Codecs::WritePage(one, CodecFixtures::Page(QStringLiteral("mono"), 16, 4), false);
        const QByteArray pcx = Bytes(one);
        // Builds a DCX file in memory: a 4-byte header value, a table of tableEntries offsets,
        // then a single PCX. The used entries share one offset, so 1023 pages cost no more data
        // than one. Entries from index pages onwards are 0, which ends the list, so tableEntries
        // must exceed pages for a terminator to exist.
        auto dcx = [&](int pages, int tableEntries) {
            QByteArray out;
            // Appends the low byte first, whatever the byte order of the machine.
            auto le32 = [&](quint32 v) {
                for (int i = 0; i < 4; ++i)
                    out.append(char((v >> (8 * i)) & 0xFF));
            };
            le32(987654321);
            // The PCX starts right behind header and table: 3 entries give 4 + 12 = 16, and 1024
            // entries give 4100.
            const quint32 first = quint32(4 + 4 * tableEntries);
            for (int i = 0; i < tableEntries; ++i)
                le32(i < pages ? first : 0);
            return out + pcx;
        };
        const QString tight = Path(QStringLiteral("tight.dcx"));
        QFile t(tight);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(dcx(2, 3)); // two entries and the terminator, nothing spare
        t.close();
        Codecs::WritePage(tight, CodecFixtures::Page(QStringLiteral("rgb"), 30, 20), true);
        // A larger table pushes the page data back, so the old entries, which held 16, have to be
        // moved along with it. Reading old page 1 at its old size shows that they were.
        auto grown = Codecs::Open(tight);
        QCOMPARE(grown->PageCount(), 3);
        QCOMPARE(grown->ReadPage(1).image.size(), QSize(16, 4));
        QCOMPARE(grown->ReadPage(2).image.size(), QSize(30, 20));

        const QString full = Path(QStringLiteral("full.dcx"));
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1023 entries plus the terminator: the largest table, with its last page at index 1022.
        f.write(dcx(1023, 1024));
        f.close();
        const QByteArray before = Bytes(full);
        auto source = Codecs::Open(full);
        QCOMPARE(source->PageCount(), 1023);
        QCOMPARE(source->ReadPage(1022).image.size(), QSize(16, 4));
        // The refused append must report the limit in its text and leave the file's bytes alone.
        Error e = CatchError(
            [&] { Codecs::WritePage(full, CodecFixtures::Page(QStringLiteral("mono")), true); });
        QCOMPARE(e.number(), 75);
        QVERIFY(e.text().contains(QStringLiteral("1023")));
        QCOMPARE(Bytes(full), before);
    }

    // PCX holds one page, so asking to append to it is not an error: the new page takes the place
    // of the old. The sizes differ so that the surviving page can be told apart.
    void appendToSinglePageFormatReplaces() {
        const QString path = Path(QStringLiteral("one.pcx"));
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("rgb")), true);
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("mono"), 20, 10), true);
        ImagePage back = Codecs::Open(path)->ReadPage(0);
        QCOMPARE(back.image.size(), QSize(20, 10));
    }

    // A write that runs out of room leaves the file byte for byte as it was.
    void failedAppendLeavesFileIntact_data() {
        // The extension column may end in " new", which makes the test replace the file instead of
        // appending to it. The part before the space is the real extension.
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("shortBy"); // bytes short of the whole write; -1: fails early
        QTest::newRow("tiff") << "tif" << -1;
        // Fails while the directory is written, after the old last one was linked to it.
        QTest::newRow("tiff directory") << "tif" << 20;
        QTest::newRow("dcx") << "dcx" << -1;
        QTest::newRow("dcx last byte") << "dcx" << 1;
        QTest::newRow("tiff anew") << "tif new" << -1;
        QTest::newRow("png anew") << "png new" << -1;
    }
    // Puts a small page in the file, caps the file size so that writing a big page must fail, and
    // then checks that the old contents, the page count and the folder are unchanged.
    void failedAppendLeavesFileIntact() {
        QFETCH(QString, ext);
        QFETCH(int, shortBy);
        const bool anew = ext.endsWith(QLatin1String(" new"));
        const QString path = Path(QStringLiteral("keep.") + ext.section(QLatin1Char(' '), 0, 0));
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("mono")), false);
        const QByteArray before = Bytes(path);
        // 1500 by 1500 pixels at 3 bytes each are 6,750,000 bytes, far above the 4096 bytes of
        // extra room granted below.
        ImagePage big = CodecFixtures::Page(QStringLiteral("rgb"), 1500, 1500);
        for (int y = 0; y < 1500; ++y) // noise, so it does not compress away
            for (int x = 0; x < 1500; ++x)
                big.image.setPixel(x, y, uint(x * 2654435761u ^ y * 40503u));
        // The default room lets the write begin and run out soon after, for the rows with shortBy
        // -1.
        qint64 room = before.size() + 4096;
        // The probe starts as a copy of the same file because an append's final size includes what
        // is already there. With shortBy 1 the room is one byte less than the finished file, so
        // the failure comes at the very end.
        if (shortBy >= 0) { // learn the size of the whole append on a copy
            const QString probe =
                Path(QStringLiteral("probe.") + ext.section(QLatin1Char(' '), 0, 0));
            QVERIFY(QFile::copy(path, probe));
            Codecs::WritePage(probe, big, !anew);
            room = QFileInfo(probe).size() - shortBy;
            // The probe must go, or the count of files at the end would be 2.
            QVERIFY(QFile::remove(probe));
        }
        // Declared outside the block so that it outlives the limit, whose scope covers the failing
        // write alone and not the checks that follow.
        Error e(0, QString());
        {
            FileSizeLimit limit(room);
            e = CatchError([&] { Codecs::WritePage(path, big, !anew); });
        }
        QCOMPARE(e.number(), 75);
        QVERIFY(e.text().contains(path));
        QCOMPARE(Bytes(path), before);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // Opening the file once more shows that the old page is still reachable and that no
        // half-written second page is linked.
        QCOMPARE(Codecs::Open(path)->PageCount(), 1);
    }

    // Three failures that need no full disk: a folder that does not exist, an extension that
    // cannot be written, and an append to a file of the wrong kind. The last has its own number,
    // 321, where the other two give 75.
    void writeErrors() {
        const QString nowhere = Path(QStringLiteral("no/such/folder/x.tif"));
        Error e = CatchError([&] {
            Codecs::WritePage(nowhere, CodecFixtures::Page(QStringLiteral("mono")), false);
        });
        QCOMPARE(e.number(), 75);
        QVERIFY(e.text().contains(nowhere));
        e = CatchError([&] {
            Codecs::WritePage(Path("x.wmf"), CodecFixtures::Page(QStringLiteral("mono")), false);
        });
        QCOMPARE(e.number(), 75);
        // Appending to a file that is no TIFF leaves it alone.
        const QString fake = Path(QStringLiteral("fake.tif"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a tiff at all");
        f.close();
        e = CatchError(
            [&] { Codecs::WritePage(fake, CodecFixtures::Page(QStringLiteral("mono")), true); });
        QCOMPARE(e.number(), 321);
        QCOMPARE(Bytes(fake), QByteArray("not a tiff at all"));
    }

    // The fourth argument decides the format when the extension says nothing useful. The file is
    // still recognised on opening, where neither its name nor a hint tells that it is a TIFF.
    void explicitFormat() {
        const QString path = Path(QStringLiteral("scan.dat"));
        Codecs::WritePage(path, CodecFixtures::Page(QStringLiteral("mono")), false,
                          QStringLiteral("tif"));
        QCOMPARE(Codecs::Open(path)->Format(), QStringLiteral("TIFF"));
    }

    // Collects pages from three files into one and compares them with their sources. The two fax
    // pages are compared as compressed strips as well, which shows that they were not encoded
    // again; the page from the mixed file is compared by its pixels. Page numbers are zero-based.
    void copyTiffPageKeepsCompressedData() {
        FILOMAT_REQUIRE_FIXTURES();
        const QString g4 = TestMain::TestData(QStringLiteral("tiff/g4-multi.tiff"));
        const QString mixed = TestMain::TestData(QStringLiteral("tiff/multipage.tif"));
        const QString fill = TestMain::TestData(QStringLiteral("tiff/CCITT_1.TIF")); // FillOrder 2
        const QString path = Path(QStringLiteral("copy.tif"));
        Codecs::CopyTiffPage(g4, 1, path, true);
        Codecs::CopyTiffPage(mixed, 2, path, true);
        Codecs::CopyTiffPage(fill, 0, path, true);
        auto out = Codecs::Open(path);
        QCOMPARE(out->PageCount(), 3);
        QCOMPARE(RawStrip(path, 0), RawStrip(g4, 1));
        // Equal raw bytes mean the bits were not reversed, so the copy must also carry the fill
        // order; without it the pixel comparison for this page below would fail.
        QCOMPARE(RawStrip(path, 2), RawStrip(fill, 0));
        QCOMPARE(CodecFixtures::MaxDifference(out->ReadPage(0).image,
                                              Codecs::Open(g4)->ReadPage(1).image),
                 0);
        QCOMPARE(CodecFixtures::MaxDifference(out->ReadPage(1).image,
                                              Codecs::Open(mixed)->ReadPage(2).image),
                 0);
        QCOMPARE(CodecFixtures::MaxDifference(out->ReadPage(2).image,
                                              Codecs::Open(fill)->ReadPage(0).image),
                 0);
        QCOMPARE(out->ReadPage(1).dpiX, 300.0);
        // A page index past the end is refused with 380. The final count of 4, three copies plus
        // the JPEG page, also proves that this attempt added nothing.
        QCOMPARE(CatchError([&] { Codecs::CopyTiffPage(g4, 3, path, true); }).number(), 380);
        // A JPEG page is decoded and written again.
        Codecs::CopyTiffPage(TestMain::TestData(QStringLiteral("tiff/quad-jpeg.tif")), 0, path,
                             true);
        QCOMPARE(Codecs::Open(path)->PageCount(), 4);
    }

    // Samples of 16 bits copied raw keep their values whatever the byte order of the file
    // they come from and the file they go to.
    void copyTiffPageKeepsWideSamples_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("into"); // an existing file the page is added to, or none
        QTest::newRow("big-endian, new file") << "tiff/16bit.MM.deflate.tif" << QString();
        QTest::newRow("big-endian uncompressed, new file")
            << "tiff/flower-minisblack-16.tif" << QString();
        QTest::newRow("big-endian into little-endian")
            << "tiff/16bit.MM.deflate.tif" << "tiff/16bit.deflate.tif";
        QTest::newRow("little-endian into big-endian")
            << "tiff/16bit.deflate.tif" << "tiff/16bit.MM.deflate.tif";
    }
    // Copies one page to a new file or onto an existing one and compares the full 16-bit levels
    // with the source. Swapped bytes would turn a level such as 0x0102 into 0x0201, which this
    // comparison catches.
    void copyTiffPageKeepsWideSamples() {
        FILOMAT_REQUIRE_FIXTURES();
        QFETCH(QString, source);
        QFETCH(QString, into);
        const QString src = TestMain::TestData(source);
        const QString path = Path(QStringLiteral("copy16.tif"));
        QFile::remove(path);
        if (!into.isEmpty()) {
            // The copy takes the fixture's read-only mode: made writable, as the user's is.
            QVERIFY(QFile::copy(TestMain::TestData(into), path));
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        }
        Codecs::CopyTiffPage(src, 0, path, true);
        auto out = Codecs::Open(path);
        // The copy is the last page in both cases: index 0 in a new file, index 1 behind the
        // single page of an existing one.
        QCOMPARE(out->PageCount(), into.isEmpty() ? 1 : 2);
        QCOMPARE(Levels16(out->ReadPage(out->PageCount() - 1).image),
                 Levels16(Codecs::Open(src)->ReadPage(0).image));
    }

    // The bits beyond a bilevel row's width are not the page's: however they were left,
    // the file holds them clear (our PCX and IMG readers keep the bytes as stored).
    void bilevelRowPaddingIsWrittenClear_data() {
        QTest::addColumn<QString>("ext");
        QTest::newRow("pcx") << "pcx";
        QTest::newRow("img") << "img";
        QTest::newRow("dcx") << "dcx";
    }
    // Dirties the unused bits of each row before writing, then checks that the picture is
    // unchanged and that those bits come back as 0.
    void bilevelRowPaddingIsWrittenClear() {
        QFETCH(QString, ext);
        const QString path = Path(QStringLiteral("padding.") + ext);
        // A width of 203 leaves 3 pixels in byte 25 of a row (203 = 25 * 8 + 3). Format_Mono puts
        // the leftmost pixel in the highest bit, so the 5 low bits, mask 0x1F, are padding.
        ImagePage page = CodecFixtures::Page(QStringLiteral("mono"), 203, 40);
        const QImage drawn = page.image.copy();
        for (int y = 0; y < page.image.height(); ++y)
            page.image.scanLine(y)[203 / 8] |= 0x1F; // the 5 bits past pixel 202
        Codecs::WritePage(path, page, false);
        const ImagePage back = Codecs::Open(path)->ReadPage(0);
        // The mask below fits only this format; with the lowest bit first the padding would sit at
        // the other end of the byte.
        QCOMPARE(back.image.format(), QImage::Format_Mono);
        QCOMPARE(CodecFixtures::DifferentPixels(back.image, drawn), 0);
        for (int y = 0; y < back.image.height(); ++y)
            QCOMPARE(int(back.image.constScanLine(y)[203 / 8] & 0x1F), 0);
    }

    // A BMP row is stored to a multiple of 4 bytes: the bytes past the width are zero,
    // not what memory held.
    void bmpRowPaddingIsWrittenClear() {
        // 203 one-byte pixels are padded to 204, so each row has exactly one spare byte, at index
        // 203. QImage aligns its rows to 4 bytes too, so writing to that index stays inside the
        // row.
        const QString path = Path(QStringLiteral("padding.bmp"));
        ImagePage page = CodecFixtures::Page(QStringLiteral("indexed8"), 203, 10);
        for (int y = 0; y < page.image.height(); ++y)
            page.image.scanLine(y)[203] = 0xAB;
        Codecs::WritePage(path, page, false);
        const QByteArray b = Bytes(path);
        // Guards the header bytes read next; 54 is the 14-byte file header plus the 40-byte info
        // header.
        QVERIFY(b.size() > 54);
        // The offset of the pixel data, low byte first. Three of its four bytes are enough for
        // offsets below 16 MB.
        const int offset = uchar(b[10]) | uchar(b[11]) << 8 | uchar(b[12]) << 16;
        // 204 * 10 = 2040 bytes must follow the offset: rows stored uncompressed, with nothing
        // behind them. The row positions in the loop depend on this.
        QCOMPARE(b.size() - offset, 204 * 10);
        for (int y = 0; y < 10; ++y)
            QCOMPARE(int(uchar(b[offset + y * 204 + 203])), 0);
    }

    // An EPS page comes back as a drawing rendered to pixels, not as the stored image, so the flag
    // and the size are checked instead of the pixels. 144 pixels at 72 dpi are 2 inches, hence 300
    // pixels at 150 dpi, give or take 4.
    void epsWritesAndReadsBack() {
        const QString path = Path(QStringLiteral("page.eps"));
        ImagePage page = CodecFixtures::Page(QStringLiteral("mono"), 144, 72);
        page.dpiX = page.dpiY = 72;
        Codecs::WritePage(path, page, false);
        ImagePage back = Codecs::Open(path)->ReadPage(0);
        QVERIFY(back.drawn);
        QVERIFY(qAbs(back.image.width() - 300) <= 4); // 2 inches at 150 dpi
    }
};
FILOMAT_TEST(TestCodecWrite)
#include "tst_codecwrite.moc"
