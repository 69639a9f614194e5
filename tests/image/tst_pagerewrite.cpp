// Rewriting a multi-page file with some of its pages in a new order: the pages kept are
// those of the source, pixel for pixel (and compressed strip for strip where they were
// copied raw); a rewrite that fails leaves the file byte for byte as it was.
#include "system/error.h"
#include "image/imagecodec.h"
#include "image/pagerewrite.h"
#include "tests/testmain.h"
#include "tests/filefaults.h"

#include <QDir>
#include <algorithm>
#include <QMap>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <tiffio.h>

namespace {
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QImage> Pixels(const QString& path) {
    QList<QImage> pages;
    auto source = Codecs::Open(path);
    for (int i = 0; i < source->PageCount(); ++i)
        pages.append(source->ReadPage(i).image.convertToFormat(QImage::Format_ARGB32));
    return pages;
}

// Every compressed strip or tile of one page, with the page's compression first.
QList<QByteArray> RawPieces(const QString& path, int page) {
    QList<QByteArray> pieces;
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return pieces;
    if (TIFFSetDirectory(tif, tdir_t(page))) {
        uint16_t compression = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        pieces.append(QByteArray::number(compression));
        const bool tiled = TIFFIsTiled(tif);
        const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        uint64_t* sizes = nullptr;
        TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &sizes);
        for (uint32_t i = 0; i < n && sizes; ++i) {
            QByteArray piece(qsizetype(sizes[i]), '\0');
            const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, piece.data(), piece.size())
                                       : TIFFReadRawStrip(tif, i, piece.data(), piece.size());
            piece.truncate(qsizetype(qMax<tmsize_t>(got, 0)));
            pieces.append(piece);
        }
    }
    TIFFClose(tif);
    return pieces;
}

// The entries of one directory of a classic TIFF file as stored: tag to type, count and
// value bytes (read where an offset points), in the file's own byte order.
// exif: the EXIF directory the page points at instead of the page's own.
QMap<quint16, QByteArray> Entries(const QString& path, int page, bool exif = false) {
    const QByteArray b = Bytes(path);
    const bool big = b.startsWith("MM");
    auto u16 = [&](qint64 at) {
        const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
        return big ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
    };
    auto u32 = [&](qint64 at) {
        return big ? quint32(u16(at)) << 16 | u16(at + 2) : quint32(u16(at + 2)) << 16 | u16(at);
    };
    static const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    QMap<quint16, QByteArray> entries;
    qint64 ifd = u32(4);
    for (int i = 0; i < page && ifd; ++i)
        ifd = u32(ifd + 2 + 12 * qint64(u16(ifd)));
    if (exif && ifd) {
        qint64 at = 0;
        for (int i = 0; i < u16(ifd); ++i)
            if (u16(ifd + 2 + 12 * qint64(i)) == TIFFTAG_EXIFIFD) at = u32(ifd + 2 + 12 * qint64(i) + 8);
        ifd = at;
    }
    if (!ifd) return entries;
    for (int i = 0; i < u16(ifd); ++i) {
        const qint64 e = ifd + 2 + 12 * qint64(i);
        const quint16 type = u16(e + 2);
        const qint64 bytes = qint64(u32(e + 4)) * (type < 14 ? sizes[type] : 1);
        const qint64 at = bytes <= 4 ? e + 8 : qint64(u32(e + 8));
        QByteArray value = b.mid(e + 2, 6) + b.mid(at, bytes);
        if (type == TIFF_BYTE || type == TIFF_SHORT || type == TIFF_LONG) {
            // The same numbers, in whichever width libtiff's definition of the tag takes.
            value = QByteArray::number(u32(e + 4)) + ':';
            for (qint64 r = at; r < at + bytes; r += sizes[type])
                value += QByteArray::number(type == TIFF_BYTE    ? uchar(b[r])
                                            : type == TIFF_SHORT ? u16(r)
                                                                 : u32(r)) +
                         ' ';
        } else if (type == TIFF_RATIONAL) { // the same fractions, in whatever terms
            value = b.mid(e + 2, 6);
            for (qint64 r = at; r < at + bytes; r += 8)
                value += QByteArray::number(double(u32(r)) / std::max(1u, u32(r + 4)), 'g', 6) + ' ';
        }
        entries.insert(u16(e), value);
    }
    return entries;
}

// What a page rewrite must keep of a directory: every entry but where the data lies, the
// page's number and where its EXIF directory lies (that directory is compared apart).
QMap<quint16, QByteArray> KeptEntries(const QString& path, int page) {
    QMap<quint16, QByteArray> e = Entries(path, page);
    for (quint16 tag : {TIFFTAG_STRIPOFFSETS, TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_TILEOFFSETS,
                        TIFFTAG_TILEBYTECOUNTS, TIFFTAG_PAGENUMBER, TIFFTAG_EXIFIFD,
                        TIFFTAG_SUBFILETYPE})
        e.remove(tag);
    return e;
}

} // namespace

class TestPageRewrite : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // A copy of a shared fixture in the test's own folder, to be rewritten.
    QString Work(const QString& fixture) {
        const QString path = dir.filePath(QFileInfo(fixture).fileName());
        QFile::remove(path);
        if (!QFile::copy(TestMain::TestData(fixture), path)) return QString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // A DCX file of three pages that differ (the shared one's pages are all alike), each
    // with a black bar at its own place.
    QString DistinctDcx() {
        const QString path = dir.filePath("distinct.dcx");
        QFile::remove(path);
        for (int p = 0; p < 3; ++p) {
            ImagePage page;
            page.image = QImage(64, 32, QImage::Format_Mono);
            page.image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            page.image.fill(0);
            for (int y = 4; y < 28; ++y)
                for (int x = 8 + 16 * p; x < 16 + 16 * p; ++x)
                    page.image.setPixel(x, y, 1);
            page.dpiX = page.dpiY = 200;
            page.colorCount = 2;
            page.bitsPerPixel = 1;
            Codecs::WritePage(path, page, p > 0, QStringLiteral("dcx"));
        }
        return path;
    }
    QStringList Folder() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    void init() {
        // Every case rewrites a copy of a shared fixture.
        FILOMAT_REQUIRE_FIXTURES();
        for (const QString& f : Folder())
            QFile::remove(dir.filePath(f));
    }

    void keepsTheListedPagesInOrder_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QVector<int>>("pages");
        QTest::addColumn<bool>("raw"); // TIFF pages copied as compressed data
        QTest::newRow("G4 reversed") << "tiff/g4-multi.tiff" << QVector<int>{2, 1, 0} << true;
        QTest::newRow("G4 middle dropped") << "tiff/g4-multi.tiff" << QVector<int>{0, 2} << true;
        QTest::newRow("G3 and LZW palette pages, last first")
            << "tiff/multipage.tif" << QVector<int>{2, 0, 1} << true;
        QTest::newRow("16-bit Deflate big-endian, twice")
            << "tiff/16bit.MM.deflate.tif" << QVector<int>{0, 0} << true;
        QTest::newRow("tiled LZW") << "tiff/quad-tile.tif" << QVector<int>{0, 0} << true;
        QTest::newRow("JPEG pages, decoded and stored losslessly")
            << "tiff/doc-1211625-8-1.tiff" << QVector<int>{1, 0} << false;
        QTest::newRow("DCX") << "dcx/multipage.dcx" << QVector<int>{2, 0} << false;
        QTest::newRow("DCX of distinct pages, reordered")
            << "distinct.dcx" << QVector<int>{2, 0, 1} << false;
    }
    void keepsTheListedPagesInOrder() {
        QFETCH(QString, fixture);
        QFETCH(QVector<int>, pages);
        QFETCH(bool, raw);
        const bool built = fixture == QLatin1String("distinct.dcx");
        const QString file = built ? DistinctDcx() : Work(fixture);
        QVERIFY(!file.isEmpty());
        const QList<QImage> before = Pixels(file);
        // A wrong order shows only where the pages differ.
        if (built) QVERIFY(before[0] != before[1] && before[1] != before[2] && before[0] != before[2]);
        QList<QList<QByteArray>> strips;
        for (int p = 0; p < before.size(); ++p)
            strips.append(RawPieces(file, p));

        RewritePages(file, pages);

        QCOMPARE(MultiPageCount(file), int(pages.size()));
        const QList<QImage> after = Pixels(file);
        QCOMPARE(after.size(), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(after[i].size(), before[pages[i]].size());
            QVERIFY2(after[i] == before[pages[i]], qPrintable(QStringLiteral("page %1").arg(i)));
            if (raw) QCOMPARE(RawPieces(file, i), strips[pages[i]]);
        }
        QCOMPARE(Folder(), QStringList{QFileInfo(file).fileName()});
    }

    // Every tag of a page survives a rewrite and a copy into a new file (the ICC profile,
    // WhitePoint, XMP, Photoshop and private tags alike, and the EXIF directory with all
    // of its tags), and PageNumber tells the page's place in the new file.
    void keepsEveryTag_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QList<quint16>>("tags"); // among those the fixture has
        QTest::newRow("G4 with PageNumber and WhitePoint")
            << "tiff/group4_6x4.tif" << QList<quint16>{TIFFTAG_WHITEPOINT};
        QTest::newRow("LZW CMYK with XMP, Photoshop data and EXIF")
            << "tiff/cmyk8-lzw.tif"
            << QList<quint16>{TIFFTAG_XMLPACKET, TIFFTAG_PHOTOSHOP, TIFFTAG_EXIFIFD};
        QTest::newRow("LZW RGB with a private tag and EXIF") << "tiff/rgb8-lzw-mac.tif"
                                                    << QList<quint16>{37724, TIFFTAG_SOFTWARE, TIFFTAG_EXIFIFD};
    }
    void keepsEveryTag() {
        QFETCH(QString, fixture);
        QFETCH(QList<quint16>, tags);
        const QString file = Work(fixture);
        QVERIFY(!file.isEmpty());
        const QMap<quint16, QByteArray> before = KeptEntries(file, 0);
        const QMap<quint16, QByteArray> exifBefore = Entries(file, 0, true);
        for (quint16 tag : tags)
            QVERIFY2(Entries(file, 0).contains(tag), qPrintable(QString::number(tag)));
        QCOMPARE(exifBefore.isEmpty(), !tags.contains(TIFFTAG_EXIFIFD));
        const QByteArray source = Bytes(file);
        const QString copy = dir.filePath(QStringLiteral("copy.tif"));
        CopyTiffPages(file, {0, 0, 0}, copy);
        QCOMPARE(Bytes(file), source); // the source is only read
        RewritePages(file, {0, 0});
        for (const auto& [path, count] : {std::pair{file, 2}, std::pair{copy, 3}}) {
            QCOMPARE(MultiPageCount(path), count);
            for (int i = 0; i < count; ++i) {
                const QMap<quint16, QByteArray> after = KeptEntries(path, i);
                for (auto t = before.begin(); t != before.end(); ++t)
                    QVERIFY2(after.value(t.key()) == t.value(),
                             qPrintable(QStringLiteral("%1 page %2 tag %3")
                                            .arg(path).arg(i).arg(t.key())));
                QCOMPARE(Entries(path, i, true), exifBefore);
                TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
                QVERIFY(tif && TIFFSetDirectory(tif, tdir_t(i)));
                uint16_t number = 0, pages = 0;
                QVERIFY(TIFFGetField(tif, TIFFTAG_PAGENUMBER, &number, &pages));
                TIFFClose(tif);
                QCOMPARE(int(number), i);
                QCOMPARE(int(pages), count);
            }
        }
        QCOMPARE(Pixels(copy)[2], Pixels(file)[0]);
    }

    void copyIntoAnotherFileLeavesTargetOnFailure() {
        const QString file = Work("tiff/g4-multi.tiff");
        const QString target = dir.filePath(QStringLiteral("target.tif"));
        QFile t(target);
        QVERIFY(t.open(QIODevice::WriteOnly) && t.write("kept") == 4);
        t.close();
        const Error e = CatchError([&] { CopyTiffPages(file, {0, 5}, target); });
        QVERIFY(e.number() != 0);
        QCOMPARE(Bytes(target), QByteArray("kept"));
        QCOMPARE(Folder().size(), 2);
    }

    void removePageKeepsTheOthers() {
        const QString file = Work("tiff/multipage.tif");
        const QList<QImage> before = Pixels(file);
        RemovePage(file, 1);
        QCOMPARE(Pixels(file), (QList<QImage>{before[0], before[2]}));
        RemovePage(file, 0);
        QCOMPARE(Pixels(file), QList<QImage>{before[2]});
        // The only page stays: a file is deleted, never rewritten to nothing.
        const QByteArray last = Bytes(file);
        const Error e = CatchError([&] { RemovePage(file, 0); });
        QVERIFY(e.number() != 0);
        QCOMPARE(Bytes(file), last);
    }

    void failureLeavesTheFileAsItWas_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QVector<int>>("pages");
        QTest::addColumn<qint64>("writeLimit"); // bytes this process may write; 0 no limit
        QTest::newRow("page outside the file") << "tiff/g4-multi.tiff" << QVector<int>{0, 3} << 0LL;
        QTest::newRow("negative page") << "dcx/multipage.dcx" << QVector<int>{-1} << 0LL;
        QTest::newRow("no page kept") << "tiff/g4-multi.tiff" << QVector<int>{} << 0LL;
        QTest::newRow("single-page format") << "bmp/rgb24.bmp" << QVector<int>{0} << 0LL;
        QTest::newRow("page that cannot be read")
            << "tiff/broken/libtiff_segfault.tif" << QVector<int>{0, 0} << 0LL;
        QTest::newRow("disk full, TIFF") << "tiff/multipage.tif" << QVector<int>{2, 1, 0} << 2048LL;
        QTest::newRow("disk full, DCX") << "dcx/multipage.dcx" << QVector<int>{1, 0} << 8192LL;
    }
    void failureLeavesTheFileAsItWas() {
        QFETCH(QString, fixture);
        QFETCH(QVector<int>, pages);
        QFETCH(qint64, writeLimit);
        const QString file = Work(fixture);
        QVERIFY(!file.isEmpty());
        const QByteArray before = Bytes(file);
        Error e(0, QString());
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (writeLimit) limit = std::make_unique<FileSizeLimit>(writeLimit);
            e = CatchError([&] { RewritePages(file, pages); });
        }
        QVERIFY(e.number() != 0);
        // The message names the file, never the temporary one beside it.
        QVERIFY2(e.text().contains(file), qPrintable(e.text()));
        QVERIFY2(!e.text().contains(QLatin1String(".tmp")), qPrintable(e.text()));
        QCOMPARE(Bytes(file), before);
        QCOMPARE(Folder(), QStringList{QFileInfo(file).fileName()});
    }

    void fileThatCannotBeReplacedStays() {
        const QString file = Work("tiff/g4-multi.tiff");
        const QByteArray before = Bytes(file);
        Error e(0, QString());
        {
            Undeletable lock(file);
            if (!lock.ok()) QSKIP("files cannot be locked against deletion here");
            e = CatchError([&] { RemovePage(file, 0); });
        }
        QVERIFY(e.number() != 0);
        QVERIFY2(e.text().contains(file), qPrintable(e.text()));
        QCOMPARE(Bytes(file), before);
        QCOMPARE(Folder(), QStringList{QFileInfo(file).fileName()});
    }
};

FILOMAT_TEST(TestPageRewrite)
#include "tst_pagerewrite.moc"
