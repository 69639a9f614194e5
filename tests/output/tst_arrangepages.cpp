/*
 * Drives the page dialog through its grid and buttons and then compares the file on disk with what
 * it held before. A test writes a five-page file, has Open show it and raise the dialog over it,
 * clicks the numbered buttons (0 up, 1 down, 2 remove, 3 refresh) and then OK or close. The
 * content to compare with is read before OK, because a successful OK rewrites the file in place.
 * The tests share the fixture, the program folder set in App() and the data folder, which init and
 * cleanup reset around each one.
 */
#include "output/arrangepages.h"
#include "system/filelocations.h"
#include "output/pagearrangement.h"
#include "outputfixture.h"
#include "widgets/grid.h"
#include "widgets/imageman.h"
#include "image/pagerewrite.h"
#include "tests/filefaults.h"
#include "tests/testmain.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QtEndian>
#include <tiffio.h>

// The Renumber/Delete Pages dialog on real multi-page files: the list, its buttons, and
// the file on disk after OK.
class TestArrangePages : public QObject {
    Q_OBJECT
    std::unique_ptr<OutputFixture> f;

    // Five bilevel pages (G4 in a TIFF), each with a black bar at its own place.
    QString FivePages(const QString& name) {
        const QString path = f->Path(name);
        for (int p = 0; p < 5; ++p) {
            ImagePage page = OutputFixture::WhitePage(80, 40, 200, 200);
            // The bar moves 12 pixels right per page and is 8 wide: page 0 covers columns 10 to
            // 17, page 4 columns 58 to 65. No two pages look alike, so a page in the wrong place
            // shows up in a comparison.
            for (int y = 5; y < 35; ++y)
                for (int x = 10 + 12 * p; x < 18 + 12 * p; ++x)
                    page.image.setPixel(x, y, 1);
            // The first page starts the file and the later ones are appended. The lowered suffix
            // picks the format, so "FIVE.DCX" is written as dcx.
            Codecs::WritePage(path, page, p > 0, QFileInfo(name).suffix().toLower());
        }
        return path;
    }
    static QList<QImage> Pages(const QString& path) {
        QList<QImage> pages;
        auto source = Codecs::Open(path);
        // One common pixel format makes the later comparisons go by colour, not by how a codec
        // returns depth or palette.
        for (int i = 0; i < source->PageCount(); ++i)
            pages << source->ReadPage(i).image.convertToFormat(QImage::Format_RGB32);
        return pages;
    }
    // The compressed strips of a TIFF page, as stored.
    static QList<QByteArray> Strips(const QString& path, int page) {
        QList<QByteArray> strips;
        TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!tif) return strips;
        // Directories count from 0, like the page argument. A page that cannot be selected gives
        // an empty list.
        if (TIFFSetDirectory(tif, tdir_t(page))) {
            for (uint32_t i = 0; i < TIFFNumberOfStrips(tif); ++i) {
                QByteArray s(int(TIFFRawStripSize(tif, i)), '\0');
                // TIFFReadRawStrip returns -1 on failure, which becomes an empty strip here;
                // otherwise the buffer is cut to the bytes really read.
                s.truncate(int(qMax<tmsize_t>(0, TIFFReadRawStrip(tif, i, s.data(), s.size()))));
                strips << s;
            }
        }
        TIFFClose(tif);
        return strips;
    }
    // The PCX pages of a DCX file, as stored (the offset table after the 4-byte mark).
    static QList<QByteArray> DcxPages(const QString& path) {
        const QByteArray b = Bytes(path);
        QList<quint32> at;
        for (int i = 4; i + 4 <= b.size(); i += 4) {
            const quint32 o = qFromLittleEndian<quint32>(b.constData() + i);
            // A zero entry ends the offset table; reading on would take page data for offsets.
            if (!o) break;
            at << o;
        }
        QList<QByteArray> pages;
        // A page runs up to the next page's offset, the last one to the end of the file. This
        // relies on the offsets ascending.
        for (int i = 0; i < at.size(); ++i)
            pages << b.mid(at[i], (i + 1 < at.size() ? qsizetype(at[i + 1]) : b.size()) - at[i]);
        return pages;
    }
    // A file that cannot be opened reads as empty.
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList Column(ArrangePages* d, int col) {
        QStringList cells;
        // Row 0 holds the headings, so the pages start at row 1.
        for (int r = 1; r < d->Pagegrid()->Rows(); ++r)
            cells << d->Pagegrid()->TextAt(r, col);
        return cells;
    }
    ArrangePages* Open(const QString& file) {
        // ShowWindow takes no file: the dialog works on the image shown at that moment, so the
        // file must be shown first.
        f->Shown(file);
        return ArrangePages::ShowWindow();
    }
    QString DataFolder() const {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    static QStringList Numbers(int n) {
        QStringList s;
        for (int i = 1; i <= n; ++i)
            s << QString::number(i);
        return s;
    }

private slots:
    // Must come before the first init: init and cleanup delete the data folder with all it holds,
    // and without test mode that would be the user's real one.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        f = std::make_unique<OutputFixture>();
        QDir().mkpath(f->Path("program"));
        // The closing slash is needed because file names are appended to AppPath directly, as
        // removalKeepsACopyFirst does.
        App().AppPath = f->Path("program") + "/";
        App().Locations = ResolveFileLocations(App().AppPath, "filomat");
        // A copy left by an earlier run must not pass for one made by this test.
        QDir(DataFolder()).removeRecursively();
    }
    void cleanup() {
        f.reset();
        QDir(DataFolder()).removeRecursively();
    }

    void listAndButtons() {
        QPointer<ArrangePages> d = Open(FivePages("list.tif"));
        Grid* g = d->Pagegrid();
        QCOMPARE(d->Label1()->text(), ArrangePages::Instructions());
        QCOMPARE(g->TextAt(0, 0), QString("Sequence"));
        QCOMPARE(g->TextAt(0, 1), QString("Page"));
        QCOMPARE(g->ColWidth(0), 1080.0);
        QCOMPARE(g->Rows(), 6);
        QCOMPARE(Column(d, 0), Numbers(5));
        QCOMPARE(Column(d, 1), Numbers(5));
        QCOMPARE(g->Row(), 1);
        // Up on the first row and Down on the last do nothing.
        d->Updownbutton(0)->click();
        QCOMPARE(Column(d, 1), Numbers(5));
        g->SetRow(5);
        d->Updownbutton(1)->click();
        QCOMPARE(Column(d, 1), Numbers(5));
        QCOMPARE(g->Row(), 5);
        // Remove on the last row makes the new last row current; the page cell is selected.
        d->Updownbutton(2)->click();
        QCOMPARE(g->Row(), 4);
        QVERIFY(g->IsSelected(4, 1));
        QCOMPARE(d->PagesRemoved, int16_t(1));
        g->SetRow(1);
        // Page 5 is already gone. Each removal brings the next page up to row 1, so pages 1, 2 and
        // 3 go in turn and 4 remains.
        for (int i = 0; i < 3; ++i)
            d->Updownbutton(2)->click();
        QCOMPARE(Column(d, 1), QStringList{"4"});
        QCOMPARE(f->dialogs.messages().size(), 0);
        d->Updownbutton(2)->click();
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].text,
                 QString("Last page cannot be removed.  Use File Manager to delete file."));
        QCOMPARE(f->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        // Refresh: all pages again, nothing removed.
        d->Updownbutton(3)->click();
        QCOMPARE(Column(d, 1), Numbers(5));
        QCOMPARE(d->PagesRemoved, int16_t(0));
        // Closing discards the arrangement: the file is as it was.
        const QByteArray before = Bytes(d->ListedFile());
        // Gives the closing something to discard, so that an unchanged file proves it was not
        // written.
        d->Updownbutton(2)->click();
        d->close();
        // The pointer turns null when the dialog is destroyed, which may take a turn of the event
        // loop; hence the wait.
        QTRY_VERIFY(!d);
        QCOMPARE(Bytes(f->Path("list.tif")), before);
    }

    void newOrderIsWrittenPageForPage_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("G4 TIFF") << "five.tif";
        QTest::newRow("DCX") << "FIVE.DCX";
    }
    void newOrderIsWrittenPageForPage() {
        QFETCH(QString, name);
        const QString file = FivePages(name);
        const QList<QImage> before = Pages(file);
        const bool tiff = name.endsWith(".tif");
        QList<QList<QByteArray>> strips;
        // The condition includes tiff, so for the DCX file nothing is read and strips stays empty.
        for (int p = 0; tiff && p < 5; ++p)
            strips << Strips(file, p);
        const QList<QByteArray> pcx = tiff ? QList<QByteArray>() : DcxPages(file);

        QPointer<ArrangePages> d = Open(file);
        Grid* g = d->Pagegrid();
        g->SetRow(3);
        d->Updownbutton(0)->click();
        d->Updownbutton(0)->click(); // 3, 1, 2, 4, 5
        // The current row follows the moved page, which is why a second click on Up carries page 3
        // on from row 2 to row 1.
        QCOMPARE(g->Row(), 1);
        g->SetRow(4);
        d->Updownbutton(1)->click(); // 3, 1, 2, 5, 4
        QCOMPARE(Column(d, 1), (QStringList{"3", "1", "2", "5", "4"}));
        QCOMPARE(Column(d, 0), Numbers(5));
        d->OKButton()->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QTRY_VERIFY(!d);

        const QList<QImage> after = Pages(file);
        // The arrangement 3, 1, 2, 5, 4 counted from 0: new page i must be old page order[i].
        const QList<int> order{2, 0, 1, 4, 3};
        QCOMPARE(after.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(after[i] == before[order[i]], qPrintable(QString("page %1").arg(i + 1)));
            // Equal compressed bytes show that the page was carried over as stored; equal pixels
            // alone would also pass after a fresh encoding.
            if (tiff) QCOMPARE(Strips(file, i), strips[order[i]]);
        }
        if (!tiff) {
            // The PCX pages are moved as they are stored.
            const QList<QByteArray> moved = DcxPages(file);
            QCOMPARE(moved.size(), 5);
            for (int i = 0; i < 5; ++i)
                QVERIFY(moved[i] == pcx[order[i]]);
        }
        // No copy is kept when no page was removed, and nothing is left beside the file.
        QVERIFY(!QFileInfo::exists(SavedCopyPath(App().AppPath, file)));
        // Hidden files are listed too, so a leftover temporary with a leading dot would be
        // noticed. The program folder is not, as only files are asked for.
        QCOMPARE(QDir(f->Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void removalKeepsACopyFirst() {
        const QString file = FivePages("scan.TIF");
        const QByteArray old = Bytes(file);
        const QList<QImage> before = Pages(file);
        QPointer<ArrangePages> d = Open(file);
        d->Pagegrid()->SetRow(2);
        d->Updownbutton(2)->click();
        // The sequence column is numbered anew without a gap, while the page column keeps the
        // numbers the pages have in the file.
        QCOMPARE(Column(d, 0), Numbers(4));
        QCOMPARE(Column(d, 1), (QStringList{"1", "3", "4", "5"}));
        d->OKButton()->click();
        QTRY_VERIFY(!d);
        QCOMPARE(Pages(file), (QList<QImage>{before[0], before[2], before[3], before[4]}));
        // The copy keeps the suffix of the file as it is written, capitals included.
        const QString copy = App().AppPath + "saveimg.TIF";
        QCOMPARE(Bytes(copy), old);
    }

    void failedPageLeavesTheFile_data() {
        QTest::addColumn<bool>("shrunk");   // the file lost pages after the list was made
        QTest::addColumn<bool>("diskFull"); // the new file finds no room for all pages
        QTest::addColumn<bool>("removal");  // a page was removed too (a copy would be kept)
        QTest::newRow("a listed page is no longer in the file") << true << false << false;
        QTest::newRow("disk full while the pages are copied") << false << true << false;
        QTest::newRow("no longer in the file, one removed") << true << false << true;
        QTest::newRow("disk full, one removed") << false << true << true;
    }
    void failedPageLeavesTheFile() {
        QFETCH(bool, shrunk);
        QFETCH(bool, diskFull);
        QFETCH(bool, removal);
        const QString file = FivePages("fail.tif");
        QPointer<ArrangePages> d = Open(file);
        d->Pagegrid()->SetRow(5);
        // Swaps the last two pages, giving 1, 2, 3, 5, 4, so that there is a new order to write
        // even when nothing is removed.
        d->Updownbutton(0)->click();
        if (removal) {
            d->Pagegrid()->SetRow(1);
            d->Updownbutton(2)->click();
            QCOMPARE(Column(d, 1), (QStringList{"2", "3", "5", "4"}));
        }
        // Done behind the open dialog: its list still names page 5 while the file now has four
        // pages.
        if (shrunk) RemovePage(file, 4);
        // Read after the shrinking, since the file must stay as OK found it, not as FivePages
        // wrote it.
        const QByteArray before = Bytes(file);
        {
            std::unique_ptr<FileSizeLimit> limit;
            // Half the old size is meant to run out partway through the pages. The limit lives
            // only in this block, so it is gone before the checks below.
            if (diskFull) limit = std::make_unique<FileSizeLimit>(before.size() / 2);
            d->OKButton()->click();
        }
        QCOMPARE(f->dialogs.messages().size(), 1);
        const QString message = f->dialogs.messages()[0].text;
        QVERIFY(message.startsWith("The pages were not rewritten.  "));
        // The missing page is named as the list counts, from 1.
        if (shrunk)
            QVERIFY2(message.contains("Invalid page number 5: " + file + " has 4 page(s)"),
                     qPrintable(message));
        QVERIFY(d); // the arrangement stays for another try
        QCOMPARE(Bytes(file), before);
        QCOMPARE(QDir(f->Dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"fail.tif"});
        // No copy is kept of a file that was not rewritten.
        QVERIFY(QDir(f->Path("program")).isEmpty());
        d->close();
    }

    void readOnlyProgramFolderKeepsTheCopyInTheDataFolder() {
        const QString file = FivePages("ro.tif");
        const QByteArray old = Bytes(file);
        QPointer<ArrangePages> d = Open(file);
        // Row 1 is current when the dialog opens, so this removes page 1. A removal is needed, as
        // without one no copy is made.
        d->Updownbutton(2)->click();
        {
            // Only the program folder is locked; the image lies outside it and can still be
            // rewritten. The lock ends with the block, before the folder is inspected.
            LockedFolder lock(f->Path("program"));
            if (!lock.ok()) QSKIP("folders cannot be made read-only here");
            d->OKButton()->click();
        }
        // Falling back to the data folder is not reported to the user.
        QCOMPARE(f->dialogs.messages().size(), 0);
        QTRY_VERIFY(!d);
        QVERIFY(QDir(f->Path("program")).isEmpty());
        QCOMPARE(Bytes(SavedCopyPath(DataFolder(), file)), old);
        QCOMPARE(Codecs::Open(file)->PageCount(), 4);
    }

    void noPlaceForTheCopyStopsTheRewrite() {
        const QString file = FivePages("nocopy.tif");
        const QByteArray old = Bytes(file);
        // The data folder's place is taken by a file, and the program folder is locked.
        QDir().mkpath(QFileInfo(DataFolder()).path());
        // init has removed the data folder, so its path is free for a plain file, and no folder
        // can be created there while that file exists.
        QFile blocker(DataFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QPointer<ArrangePages> d = Open(file);
        d->Updownbutton(2)->click();
        {
            LockedFolder lock(f->Path("program"));
            if (!lock.ok()) QSKIP("folders cannot be made read-only here");
            d->OKButton()->click();
        }
        // cleanup could not do this: removeRecursively acts on folders and would leave a plain
        // file in place for the next test.
        QFile::remove(DataFolder());
        QCOMPARE(f->dialogs.messages().size(), 1);
        // With neither place able to take the copy, the removal is not carried out: the dialog
        // stays open and the file keeps its bytes.
        QVERIFY(d);
        QCOMPARE(Bytes(file), old);
        d->close();
    }
};

FILOMAT_TEST(TestArrangePages)
#include "tst_arrangepages.moc"
