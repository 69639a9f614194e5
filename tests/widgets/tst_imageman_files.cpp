// The image component on real files: paging, loading errors, saving, drawn images
// and every fixture.
#include "system/error.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"
#include "tests/widgets/imagetest.h"
#include "tests/testmain.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <tiffio.h>

using namespace ImageTest;

// Each slot builds its own component and, where it saves, its own temporary directory, so the
// slots can run in any order and the fixtures are only read. Expected failures go through
// ErrorNumberOf or CatchError, which turn a thrown Error into a value to compare.
class TestImageManFiles : public QObject {
    Q_OBJECT
private slots:
    // Pages count from 0, so the three pages of this file are 0, 1 and 2. The steps build on each
    // other: the refused page changes need page 2 shown, and the edit needs a file still loaded.
    void pagesOfAMultiPageTiff() {
        FILOMAT_REQUIRE_FIXTURES();
        ImageMan m;
        m.SetFileName(TestMain::TestData("tiff/g4-multi.tiff"));
        QCOMPARE(m.Format(), QString("TIFF"));
        QCOMPARE(m.PageCount(), 3);
        QCOMPARE(m.Page(), 0);
        QCOMPARE(m.ImageWidth(), 3307);
        QCOMPARE(m.CurrentImage().depth(), 1);
        QCOMPARE(m.ResolutionX(), 400.0);
        m.SetPage(2);
        QCOMPARE(m.Page(), 2);
        // 3 is one past the last page and -1 is before the first. Both must raise 380, leave page
        // 2 current and put a message in ErrString.
        for (int bad : {3, -1}) {
            QCOMPARE(ErrorNumberOf([&] { m.SetPage(bad); }), 380);
            QCOMPARE(m.Page(), 2);
            QVERIFY(!m.ErrString().isEmpty());
        }
        // An edit takes the file's name off the image but not its page count, so SetPage can still
        // reach the file afterwards and brings the name back with the page.
        m.Rotate(90);
        QCOMPARE(m.FileName(), QString());
        QCOMPARE(m.PageCount(), 3); // paging on restores the file's pages
        m.SetPage(1);
        QCOMPARE(m.FileName(), TestMain::TestData("tiff/g4-multi.tiff"));
        QCOMPARE(m.ImageWidth(), 3307);
        // An empty name unloads the file without raising an error; count, width and name all go
        // back to their empty values.
        m.SetFileName("");
        QCOMPARE(m.PageCount(), 0);
        QCOMPARE(m.ImageWidth(), 0);
        QCOMPARE(m.FileName(), QString());
    }

    // A file opened directly on a page shows that page; a page it does not have leaves
    // its first page shown and fails as a page change does.
    void opensDirectlyOnAPage() {
        FILOMAT_REQUIRE_FIXTURES();
        const QString file = TestMain::TestData("tiff/multipage.tif");
        ImageMan m;
        m.SetFileName(file, 2);
        QCOMPARE(m.Page(), 2);
        QCOMPARE(m.FileName(), file);
        // The expected pixels come straight from the codec, so the check is that the component
        // shows the page asked for, not that the decoder is right.
        QCOMPARE(m.CurrentImage(), Codecs::Open(file)->ReadPage(2).image);
        QCOMPARE(m.ResolutionX(), 300.0);
        // Page 2 was shown before this call and page 0 is shown after it: the failing open does
        // change the page, unlike a refused SetPage, which keeps the current one.
        QCOMPARE(ErrorNumberOf([&] { m.SetFileName(file, 3); }), 380);
        QCOMPARE(m.Page(), 0);
        QCOMPARE(m.FileName(), file);
        QCOMPARE(m.CurrentImage(), Codecs::Open(file)->ReadPage(0).image);
    }

    // A good file is loaded first, so that the empty name and the page count of 0 can only come
    // from the failed load. The thrown text and ErrString must be the same.
    void failedLoadEmptiesTheComponent() {
        FILOMAT_REQUIRE_FIXTURES();
        ImageMan m;
        m.SetFileName(TestMain::TestData("tiff/g4-multi.tiff"));
        const Error e = CatchError([&] { m.SetFileName("/nonexistent/a.tif"); });
        QCOMPARE(e.number(), 53);
        QCOMPARE(m.ErrString(), e.text());
        QCOMPARE(m.FileName(), QString());
        QCOMPARE(m.PageCount(), 0);
    }

    void aspectFromResolution() {
        FILOMAT_REQUIRE_FIXTURES();
        ImageMan m;
        m.SetFileName(TestMain::TestData("tiff/g3test.tif")); // 204 x 98 dpi fax
        // The aspect is the vertical over the horizontal resolution in thousandths: 98 / 204 =
        // 0.4804, which gives 480.
        QCOMPARE(m.AspectValue(), 480);
        m.SetAspectValue(1000);
        m.UpdateImage(); // keeps what the caller set
        QCOMPARE(m.AspectValue(), 1000);
        m.SetFileName(TestMain::TestData("tiff/G4.TIF"));
        QCOMPARE(m.AspectValue(), 1000);
        // UpdateImage reads the file's page again: the edit is gone.
        const QImage original = m.CurrentImage();
        m.Invert();
        QVERIFY(m.Modified());
        m.UpdateImage();
        QVERIFY(!m.Modified());
        QVERIFY(m.CurrentImage() == original);
    }

    // AppendPage 1 adds a page to the target with every save, so three saves give three pages;
    // AppendPage 0 then replaces all three with one.
    void saveAppendsOrWritesAnew() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString target = dir.filePath("out.tif");
        ImageMan m;
        m.SetFileName(TestMain::TestData("tiff/g4-multi.tiff"));
        m.SetAppendPage(1);
        m.SaveToFile(target); // a missing file is created
        m.SetPage(1);
        m.SaveToFile(target);
        m.SetPage(2);
        // The last page is inverted before it is saved, so the comparison below shows that the
        // edited pixels reach the file and not the page as the source has it.
        m.Invert();
        m.SaveToFile(target);
        ImageMan check;
        check.SetFileName(target);
        QCOMPARE(check.PageCount(), 3);
        check.SetPage(2);
        QImage inverted = m.CurrentImage();
        QVERIFY(SamePixels(check.CurrentImage(), inverted));
        QCOMPARE(check.ResolutionX(), 400.0);
        m.SetAppendPage(0);
        m.SaveToFile(target);
        // The target has been rewritten since check opened it, so it is loaded again before its
        // pages are counted.
        check.SetFileName(target);
        QCOMPARE(check.PageCount(), 1);

        // A single-page format holds the last page saved, whatever AppendPage says.
        const QString png = dir.filePath("out.png");
        m.SetAppendPage(1);
        m.SaveToFile(png);
        m.SaveToFile(png);
        check.SetFileName(png);
        QCOMPARE(check.PageCount(), 1);

        // The options force TIFF whatever the extension.
        const QString forced = dir.filePath("forced.pcx");
        m.SetSaveOptions("EXTENSION = TIF");
        m.SetAppendPage(0);
        m.SaveToFile(forced);
        // The name still ends in .pcx, so the codec can only report TIFF from the contents.
        QCOMPARE(Codecs::Open(forced)->Format(), QString("TIFF"));

        // The parent directories do not exist in the new temporary directory. The error number is
        // left open; what counts is that one is raised and that ErrString repeats its text.
        const Error e = CatchError([&] { m.SaveToFile(dir.filePath("missing/dir/x.tif")); });
        QVERIFY(e.number() != 0);
        QCOMPARE(m.ErrString(), e.text());
    }

    void unchangedTiffPageIsCopiedAsCompressed() {
        FILOMAT_REQUIRE_FIXTURES();
        // CCITT_1.TIF is G4 with FillOrder 2: a decode and encode would not give its bytes back.
        QTemporaryDir dir;
        const QString source = TestMain::TestData("tiff/CCITT_1.TIF");
        const QString target = dir.filePath("copy.tif");
        ImageMan m;
        m.SetFileName(source);
        m.SetAppendPage(0);
        m.SaveToFile(target);
        // Reads the first strip as stored, without decompressing it, so the comparison sees the
        // compressed bytes and not the pixels. A file that does not open gives an empty array.
        auto rawStrip = [](const QString& path) {
            TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
            if (!tif) return QByteArray();
            QByteArray bytes(qsizetype(TIFFRawStripSize(tif, 0)), 0);
            TIFFReadRawStrip(tif, 0, bytes.data(), bytes.size());
            TIFFClose(tif);
            return bytes;
        };
        // Without this, two files that both failed to open would compare as equal.
        QVERIFY(!rawStrip(source).isEmpty());
        QCOMPARE(rawStrip(target), rawStrip(source));
    }

    void appendAPageToItsOwnFile() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString path = dir.filePath("self.tif");
        QVERIFY(QFile::copy(TestMain::TestData("tiff/multipage.tif"), path));
        // QFile::copy carries the permissions over, so a read-only fixture would give a copy that
        // cannot be appended to.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)); // as a user's file
        ImageMan m;
        m.SetFileName(path);
        m.SetPage(1);
        // Kept before the save as the reference for the appended page, which is looked up later
        // through a second component.
        const QImage second = m.CurrentImage();
        m.SetAppendPage(1);
        m.SaveToFile(path);
        m.SetPage(2); // the open file still reads its pages
        ImageMan check;
        check.SetFileName(path);
        QCOMPARE(check.PageCount(), 4);
        // The file had pages 0 to 2, so the appended copy of page 1 is expected at index 3.
        check.SetPage(3);
        QVERIFY(SamePixels(check.CurrentImage(), second));
    }

    void failedAppendLeavesTheFile() {
        FILOMAT_REQUIRE_FIXTURES();
        QTemporaryDir dir;
        const QString target = dir.filePath("damaged.tif");
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("II*\0garbage that is no TIFF directory");
        f.close();
        // The bytes are read back from disk through a handle that closes when the lambda returns,
        // so the later comparison is with what the file really held and no handle is open during
        // the save.
        const QByteArray before = [&] {
            QFile r(target);
            r.open(QIODevice::ReadOnly);
            return r.readAll();
        }();
        ImageMan m;
        m.SetFileName(TestMain::TestData("tiff/G4.TIF"));
        m.Invert(); // encoded anew, not copied
        m.SetAppendPage(1);
        QVERIFY(ErrorNumberOf([&] { m.SaveToFile(target); }) != 0);
        QFile r(target);
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), before);
        QVERIFY(!m.ErrString().isEmpty());
    }

    // Changing the zoom, rotating, inverting and copying a selection must each be refused with
    // 31002 on an image of kind 1.
    void drawnImagesRefuseZoomAndEdits() {
        FILOMAT_REQUIRE_FIXTURES();
        auto m = Shown(QSize(400, 300));
        m->SetFileName(TestMain::TestData("wmf/drawing.wmf"));
        QCOMPARE(m->ImageKind(), 1);
        QCOMPARE(ErrorNumberOf([&] { m->SetZoom(200); }), 31002);
        QCOMPARE(ErrorNumberOf([&] { m->Rotate(90); }), 31002);
        QCOMPARE(ErrorNumberOf([&] { m->Invert(); }), 31002);
        QCOMPARE(ErrorNumberOf([&] { m->CopySelection(); }), 31002);
        // Shown fitted.
        const double fit = std::min(400.0 / m->ImageWidth(), 300.0 / m->ImageHeight());
        // The smaller ratio is the one at which both sides fit: an 800 x 300 drawing would give
        // min(0.5, 1.0) = 0.5. It is enough that one axis matches it within 1e-9.
        QVERIFY(std::abs(m->ScaleX() - fit) < 1e-9 || std::abs(m->ScaleY() - fit) < 1e-9);
    }

    // One component is reused for all the files, so each load also has to cope with whatever the
    // previous file, loaded or failed, left behind.
    void everyFixtureLoadsOrFailsCleanly() {
        FILOMAT_REQUIRE_FIXTURES();
        auto m = Shown(QSize(320, 240));
        QDirIterator it(TestMain::TestData(), QDir::Files, QDirIterator::Subdirectories);
        int loaded = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains("/mdb/") || path.endsWith(".md") || path.endsWith(".tsv")) continue;
            const Error e = CatchError([&] {
                m->SetFileName(path);
                // One page that fails ends the loop for its file, and the whole file then counts
                // as not loaded.
                for (int p = 0; p < m->PageCount(); ++p) {
                    m->SetPage(p);
                    // Grabbing makes the widget paint, so the drawing code runs on every page and
                    // not just the decoder.
                    m->grab();
                }
            });
            if (e.number() == 0)
                ++loaded;
            else
                QVERIFY2(!e.text().isEmpty(), qPrintable(path));
        }
        // Errors with a text are accepted above, so without this floor the test would pass even if
        // no file loaded at all.
        QVERIFY(loaded > 50);
    }
};

FILOMAT_TEST(TestImageManFiles)
#include "tst_imageman_files.moc"
