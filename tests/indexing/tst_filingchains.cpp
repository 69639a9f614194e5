// The chained record commands on a real archive, image window and scan folder: where
// each chain stops, and a batch of scans indexed one keystroke per document.
#include "filing_fixture.h"
#include "indexing/chains.h"
#include "image/pagerewrite.h"
#include "tests/filefaults.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"
#include "tools/demoarchive.h"

#include <QCryptographicHash>

#include <QMdiArea>

// Runs the chained commands of Indexing() against a real record table, a folder of scans and a
// folder of filed documents, then checks the messages, the Docs rows, the filed pages and the scan
// left on screen. A test shows a scan, binds form to the entry window, fills in the entry and file
// name, queues the answers the dialogs will need and only then calls the chain. The shared dialogs
// object hands out those answers and records the messages, so tests clear its calls when earlier
// messages must not count. App().RecordCommandFailed tells whether a chain was stopped. The last
// tests repeat the command over whole batches, with and without deletion of the sources.
class TestFilingChains : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    Editform* form = nullptr;

    // Returns the messages in the order they appeared since dialogs.calls was last cleared.
    // Comparing the whole list therefore also proves that no further message came up.
    QStringList Texts() const {
        QStringList t;
        for (const auto& c : dialogs.messages())
            t << c.text;
        return t;
    }
    // Needs an image window, so call it only once a scan has been shown. After a chain it tells
    // whether the next scan was opened or the old one stayed.
    QString Shown() const { return App().CurrentImage->ImageMan1()->FileName(); }
    QString Doc(const QString& name) const { return QDir(fx->docs).filePath(name); }
    // Scans IMG1.TIF.. of growing widths; the first is shown and the entry window is on it.
    QStringList Batch(int n) {
        QStringList paths;
        // The width identifies the scan: IMG1.TIF is 41 pixels wide, IMG2.TIF 42 and so on. A
        // filed page can thus be traced back to its source by its size alone.
        for (int i = 1; i <= n; ++i)
            paths << fx->Scan(QStringLiteral("IMG%1.TIF").arg(i), QSize(40 + i, 30));
        fx->Show(paths[0]);
        // The scan is shown before the entry window is asked for, so the window comes up on that
        // scan; the later checks of ImagefileBox() build on this.
        form = Editform::ShowForm();
        fx->Choose(fx->docs + QLatin1Char('/'), 0);
        return paths;
    }
    // Uses form, so Batch or an explicit ShowForm() must have run first. Entry 0 is left
    // untouched, since the Docs tests check only titles and page numbers.
    void Type(const QString& title, const QString& pages, const QString& name) {
        form->Entry(1)->setText(title);
        form->Entry(2)->setText(pages);
        fx->Panel()->Filenamebox()->setText(name);
    }
    bool EntryInFront() const { return fx->area->activeSubWindow() == form; }
    QStringList Docs() const {
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would upset the tests that count documents.
        return QDir(fx->docs).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    // Qt Test runs this before each test function and each data row, so no row sees the records or
    // files of another. It does not set form; that is left to Batch or to the test.
    void init() {
        Start();
        QVERIFY(fx->OpenEntry());
    }
    void cleanup() { Stop(); }

    void updateNextStopsOnABadNumber() {
        const QStringList scans = Batch(2);
        // "abc" cannot be stored as a page number, which makes the save the step that fails. The
        // flag is then 1, no row is written and the first scan stays on screen.
        Type("letter", "abc", "ABC00001");
        Indexing().UpdateNext();
        QCOMPARE(Texts(), QStringList{"Incorrect format."});
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(Shown(), scans[0]);
        QCOMPARE(fx->Count("Docs"), 0);
    }

    void updateNextSavesAndOpensTheNextScan() {
        const QStringList scans = Batch(2);
        // The file name is left blank on purpose: this chain saves and moves on without filing, so
        // the missing name raises no message.
        Type("first", "1", "");
        Indexing().UpdateNext();
        QVERIFY(Texts().isEmpty());
        QCOMPARE(fx->Count("Docs"), 1);
        // Without filing, the record names the scan itself and not a file in the document folder.
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs"), scans[0]);
        QCOMPARE(Shown(), scans[1]);
        QVERIFY(EntryInFront());
        // The box has to follow the new scan, or the next save would store the path of the
        // previous one.
        QCOMPARE(form->ImagefileBox()->text(), scans[1]);
    }

    void updateCommitNeedsAFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("directory");
        // The two rows reach the same message by different ways: a name made of blanks with a
        // directory set, and a good name with the directory box emptied.
        QTest::newRow("blank name") << "  " << true;
        QTest::newRow("no directory") << "ABC00001" << false;
    }
    void updateCommitNeedsAFileName() {
        QFETCH(QString, name);
        QFETCH(bool, directory);
        Batch(1);
        // This has to come after Batch, which chooses a directory as its last step and would
        // otherwise fill the box again.
        if (!directory) fx->Panel()->Dirbox()->clear();
        Type("first", "1", name);
        Indexing().UpdateCommit();
        QCOMPARE(Texts(), QStringList{"Filename is missing"});
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        // Both the folder and the table are checked, because a chain that saved the record before
        // noticing the missing name would leave a row without a document.
        QVERIFY(QDir(fx->docs).isEmpty());
        QCOMPARE(fx->Count("Docs"), 0);
    }

    void updateCommitFilesThenSaves() {
        const QStringList scans = Batch(2);
        Type("first", "1", "ABC00001");
        Indexing().UpdateCommit();
        QVERIFY(Texts().isEmpty());
        // The row holds the path of the filed document, not of the scan, which shows that filing
        // ran before the save and passed its result on through the record.
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs"), Doc("ABC00001.tif"));
        // A second scan is waiting, yet the first stays on screen: this chain ends with the save.
        QCOMPARE(Shown(), scans[0]);
    }

    void cancelledAppendStopsBeforeConfirm() {
        const QStringList scans = Batch(2);
        // A document already stands under the name about to be used, so filing in format 0 has to
        // ask before adding a page.
        FilingFixture::WriteScan(Doc("ABC00001.tif"), QSize(8, 8));
        Type("first", "1", "ABC00001");
        // Answers are queued before the command, since the question is put and answered while the
        // command runs.
        dialogs.answer(MsgResult::Cancel);
        Indexing().UpdateCommitNext();
        QCOMPARE(Texts(), QStringList{"File already exists.  OK to append as a NEW PAGE?"});
        QCOMPARE(fx->Count("Docs"), 0);
        QCOMPARE(Shown(), scans[0]);
        // The 8 by 8 page written above is still the only one, so the cancelled append did not
        // touch the document.
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")).size(), 1);
    }

    void lastScanFilesSavesAndSaysEndOfFile() {
        // With a single scan there is nothing to move on to. Filing and saving must still be
        // complete when the message appears, and the scan stays on screen.
        const QStringList scans = Batch(1);
        Type("only", "1", "ABC00001");
        Indexing().UpdateCommitNext();
        QCOMPARE(Texts(), QStringList{"End of File."});
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs"), Doc("ABC00001.tif"));
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")).size(), 1);
        QCOMPARE(Shown(), scans[0]);
        QVERIFY(EntryInFront());
    }

    // The same name for a second scan: a single-page format (and "TIFF") asks before
    // replacing the first scan's document, TIF before adding a page to it.
    void sameNameTwice_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QList<int>>("filed"); // the scans (1, 2) the document holds after
        const QString replace = "File already exists.  OK to replace it?";
        const QString append = "File already exists.  OK to append as a NEW PAGE?";
        QTest::newRow("bmp Yes") << 1 << int(MsgResult::Yes) << replace << QList<int>{2};
        QTest::newRow("bmp No") << 1 << int(MsgResult::No) << replace << QList<int>{1};
        // Format 14 also writes a TIFF file but follows the rule of the single-page formats: Yes
        // leaves scan 2 alone in the document, where format 0 would leave scans 1 and 2.
        QTest::newRow("TIFF Yes") << 14 << int(MsgResult::Yes) << replace << QList<int>{2};
        QTest::newRow("TIFF No") << 14 << int(MsgResult::No) << replace << QList<int>{1};
        QTest::newRow("tif OK") << 0 << int(MsgResult::OK) << append << QList<int>{1, 2};
        QTest::newRow("tif Cancel") << 0 << int(MsgResult::Cancel) << append << QList<int>{1};
    }
    void sameNameTwice() {
        QFETCH(int, format);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QList<int>, filed);
        const QStringList scans = Batch(3);
        // The pixels are read before anything is filed, so the expected pages come from the
        // untouched scans and not from what the chains produced.
        const QList<QImage> scanPixels[2] = {FilingFixture::Pixels(scans[0]),
                                             FilingFixture::Pixels(scans[1])};
        // Replaces the format 0 that Batch has just chosen, so it has to follow that call.
        fx->Choose(fx->docs + QLatin1Char('/'), format);
        // Format 14 first shows the target path in a message of its own. That message uses up one
        // answer and is the first text in the list, hence the extra OK and the removeFirst()
        // below.
        const bool showsPath = format == 14;
        Type("first", "1", "ABC00001");
        if (showsPath) dialogs.answer(MsgResult::OK);
        Indexing().UpdateCommitNext();
        QCOMPARE(Shown(), scans[1]);
        // Drops the messages of the first filing, so that the list checked below belongs to the
        // second scan alone.
        dialogs.calls.clear();
        Type("second", "2", "ABC00001");
        // Answers are used up in the order they are queued: the OK for the path message has to
        // precede the answer to the real question.
        if (showsPath) dialogs.answer(MsgResult::OK);
        dialogs.answer(MsgResult(answer));
        Indexing().UpdateCommitNext();
        QStringList asked = Texts();
        if (showsPath) asked.removeFirst();
        QCOMPARE(asked, QStringList{question});
        // The extension depends on the format, so the name is read from the folder. value(0) gives
        // an empty string for an empty folder, and the size check below then reports the failure
        // without an out-of-range access.
        const QString doc = Docs().value(0);
        QCOMPARE(Docs().size(), 1);
        QList<QImage> expected;
        for (int n : filed)
            expected << scanPixels[n - 1];
        QCOMPARE(FilingFixture::Pixels(Doc(doc)), expected);
        // Only a declined question leaves scan 1 alone in the document. The list {2} means it was
        // replaced and {1, 2} that a page was added; in both cases the chain ran to its end.
        const bool stopped = filed.size() == 1 && filed[0] == 1;
        // Declined, the chain stops: no record for the second scan, which stays on screen.
        QCOMPARE(fx->Count("Docs"), stopped ? 1 : 2);
        QCOMPARE(Shown(), stopped ? scans[1] : scans[2]);
        // Two records may name one document. After "tif OK" both rows hold the same path and the
        // count is 2; after "tif Cancel" only the first row exists and it is 1. Replacing the file
        // also gives 2, as the first record keeps its path.
        QCOMPARE(fx->Scalar("SELECT COUNT(*) FROM Docs WHERE Imagefile = ?", {Doc(doc)}),
                 QString::number(stopped ? 1 : 2));
    }

    // Whatever makes filing fail stops every chain before the record and the next scan.
    void missingDirectoryStopsEachChain_data() {
        QTest::addColumn<bool>("next"); // Update + Commit + Next, else Update and Commit
        QTest::addColumn<int>("format");
        const std::pair<int, const char*> formats[] = {{0, "tif"}, {1, "bmp"}, {13, "COPY"}};
        // Two chains times three formats give six rows, such as "UpdateCommit bmp" and
        // "UpdateCommitNext COPY", so writing pages and copying a file are both covered for each
        // chain.
        for (bool next : {false, true})
            for (const auto& [format, name] : formats)
                QTest::addRow("%s %s", next ? "UpdateCommitNext" : "UpdateCommit", name)
                    << next << format;
    }
    void missingDirectoryStopsEachChain() {
        QFETCH(bool, next);
        QFETCH(int, format);
        const QStringList scans = Batch(2);
        fx->Choose(fx->docs + QLatin1Char('/'), format);
        // The folder goes only after it has been chosen, so the directory setting is filled in and
        // the failure comes from the disk, not from the check for an empty directory.
        QVERIFY(QDir(fx->docs).removeRecursively());
        Type("first", "1", "ABC00001");
        if (next)
            Indexing().UpdateCommitNext();
        else
            Indexing().UpdateCommit();
        // One message in all: the steps after the failed filing must not add complaints of their
        // own.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY2(Texts()[0].contains(fx->docs), qPrintable(Texts()[0]));
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(fx->Count("Docs"), 0);
        QCOMPARE(Shown(), scans[0]);
        QVERIFY(QFile::exists(scans[0]));
        // A failed filing must not create the missing folder either.
        QVERIFY(!QFileInfo::exists(fx->docs));
    }

    // A record that cannot be saved files nothing; once mended it is filed once.
    void badNumberFilesNothing() {
        const QStringList scans = Batch(2);
        Type("letter", "abc", "ABC00001");
        Indexing().UpdateCommitNext();
        // The number is refused before filing begins. Were the page filed first, the corrected
        // second press would meet its own document and ask to append to it.
        QCOMPARE(Texts(), QStringList{"Incorrect format."});
        QVERIFY(form->Utility()->hasFocus());
        QVERIFY(Docs().isEmpty());
        QCOMPARE(fx->Count("Docs"), 0);
        QCOMPARE(Shown(), scans[0]);
        form->Entry(2)->setText("1");
        Indexing().UpdateCommitNext();
        // The calls are not cleared between the presses, so this one text is still that of the
        // first; the second press added none.
        QCOMPARE(Texts(), QStringList{"Incorrect format."});
        // A single page, 41 by 30, is the first scan filed once.
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")), QList<QSize>{QSize(41, 30)});
        // Joins path and page number into one value, so a single comparison covers both columns:
        // the text ends in "ABC00001.tif1".
        QCOMPARE(fx->Scalar("SELECT Imagefile || Pages FROM Docs"), Doc("ABC00001.tif") + "1");
        QCOMPARE(Shown(), scans[1]);
    }

    // A save that fails after filing leaves the record's box naming the filed file; the
    // next press saves the record without filing the page a second time.
    void recordRefusedAfterFilingIsNotFiledAgain() {
        const QStringList scans = Batch(2);
        // The unique index makes the database itself refuse the title. The entry passes the number
        // check, so the page is already filed when the save fails.
        fx->Exec("CREATE UNIQUE INDEX OneTitle ON Docs (Title)");
        fx->Exec("INSERT INTO Docs (Imagefile, Title, Pages) VALUES ('/old.tif', 'taken', 9)");
        Type("taken", "1", "ABC00001");
        Indexing().UpdateCommitNext();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        // The one row is the "taken" record inserted above; the chain added none.
        QCOMPARE(fx->Count("Docs"), 1);
        QCOMPARE(Shown(), scans[0]);
        QCOMPARE(form->ImagefileBox()->text(), Doc("ABC00001.tif"));
        dialogs.calls.clear();
        form->Entry(1)->setText("free");
        Indexing().UpdateCommitNext();
        // No append question comes up although the document exists, so the second press skipped
        // filing and went straight to the save.
        QVERIFY(Texts().isEmpty());
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")), QList<QSize>{QSize(41, 30)});
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs WHERE Title = 'free'"),
                 Doc("ABC00001.tif"));
        QCOMPARE(Shown(), scans[1]);
    }

    // Auto-Del that cannot touch the source: the page is filed, the record saved, the
    // source kept as it was and the clerk told why; the chain goes on.
    void undeletableSourceKeepsTheRecord_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("pages");
        QTest::newRow("tif, one page") << 0 << 1;
        QTest::newRow("tif, pages left") << 0 << 2;
        QTest::newRow("COPY moves") << 13 << 1;
    }
    void undeletableSourceKeepsTheRecord() {
        QFETCH(int, format);
        QFETCH(int, pages);
        const QStringList scans = Batch(2);
        // The scan is rewritten with one or two pages after Batch has shown it, so it has to be
        // shown again and the entry window brought onto it before the chain runs.
        FilingFixture::WriteScan(scans[0], QList<QSize>(pages, QSize(41, 30)));
        const QByteArray source = FilingFixture::Bytes(scans[0]);
        fx->Show(scans[0]);
        form = Editform::ShowForm();
        fx->Choose(fx->docs + QLatin1Char('/'), format);
        fx->Panel()->Autodelete()->click();
        // Messages from the preparation are dropped, so that the count of one below covers the
        // chain alone.
        dialogs.calls.clear();
        Type("kept", "1", "ABC00001");
        // Format 13 copies the file and keeps the extension of the source as written, .TIF,
        // whereas format 0 gives the document a lower-case .tif.
        const QString doc = format == 13 ? Doc("ABC00001.TIF") : Doc("ABC00001.tif");
        {
            // The lock lasts only for this block. The checks below and the clean-up of the folders
            // run after it has gone out of scope.
            Undeletable lock(scans[0]);
            if (!lock.ok()) QSKIP("files cannot be locked against deletion here");
            Indexing().UpdateCommitNext();
        }
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY2(Texts()[0].startsWith("The image was filed as " + doc + ", but its source " +
                                       scans[0] + " was kept: "),
                 qPrintable(Texts()[0]));
        // Byte for byte the same: with two pages the source must not be left rewritten with one
        // page fewer.
        QCOMPARE(FilingFixture::Bytes(scans[0]), source);
        // A copy carries over the whole file, while format 0 files the shown page alone. For "tif,
        // pages left" the document has 1 page although the scan has 2.
        QCOMPARE(FilingFixture::Pixels(doc).size(), format == 13 ? pages : 1);
        QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs WHERE Title = 'kept'"), doc);
        // The chain opens the next scan even when the kept source still holds a page that was not
        // filed.
        QCOMPARE(Shown(), scans[1]);
    }

    // One batch scan of three pages and a scan of one, Auto-Del ticked, one
    // Ctrl+Shift+F12 each: every page becomes a document of its own with its record, the
    // batch scan shrinks page by page, and the scans folder ends empty.
    void batchScanPageByPageWithAutoDel() {
        const QString batch =
            fx->Scan("SCAN1.TIF", QList<QSize>{QSize(50, 30), QSize(51, 30), QSize(52, 30)});
        const QString single = fx->Scan("SCAN2.TIF", QList<QSize>{QSize(60, 30)});
        // The pages are read now because the chain shrinks and finally deletes the scans. Entries
        // 0 to 2 come from the batch scan and entry 3 from the single one.
        QList<QImage> pages = FilingFixture::Pixels(batch);
        pages << FilingFixture::Pixels(single);
        fx->Show(batch);
        form = Editform::ShowForm();
        fx->Choose(fx->docs + QLatin1Char('/'), 0);
        fx->Panel()->Autodelete()->click();
        dialogs.calls.clear();
        Type("page 1", "1", "ABC00001");
        for (int i = 1; i <= 4; ++i) {
            Indexing().UpdateCommitNext();
            QVERIFY(EntryInFront());
            // After press 1 the batch holds 3 - 1 = 2 pages and the 51 wide one is shown; after
            // press 2 one page is left, 52 wide. Press 3 takes the last page and the file with it,
            // and press 4 reaches the end.
            if (i < 3) {
                QCOMPARE(Shown(), batch);
                QCOMPARE(MultiPageCount(batch), 3 - i);
                QCOMPARE(App().CurrentImage->ImageMan1()->CurrentImage().size(), pages[i].size());
                // The shown page is looked up as a new image.
                QCOMPARE(form->ImagefileBox()->text(), batch);
            } else if (i == 3) {
                QVERIFY(!QFile::exists(batch));
                QCOMPARE(Shown(), single);
            }
            // The next number gives the next page a new document name. If the name stayed, the
            // chain would ask to append to the document just filed.
            fx->Panel()->Nextnumberbox()->click();
            form->Entry(1)->setText(QStringLiteral("page %1").arg(i + 1));
            form->Entry(2)->setText(QString::number(i + 1));
        }
        QCOMPARE(Texts(), QStringList{"End of File."});
        QVERIFY(QDir(fx->scans).isEmpty());
        QCOMPARE(fx->Count("Docs"), 4);
        for (int i = 1; i <= 4; ++i) {
            const QString filed = Doc(QStringLiteral("ABC0000%1.tif").arg(i));
            QCOMPARE(FilingFixture::Pixels(filed), QList<QImage>{pages[i - 1]});
            // The page number typed for press i doubles as a key, so the lookup ties each document
            // to its own record.
            QCOMPARE(fx->Scalar("SELECT Imagefile FROM Docs WHERE Pages = ?", {i}), filed);
        }
    }

    // The demo archive's indexing loop with Auto-Del ticked: every page of every scan is
    // filed into a document of its own with its record, and no page is left behind.
    void demoArchiveLoopLeavesNoPageBehind() {
        Demo::Make(fx->dir.path(), QStringLiteral("filomat.ini"));
        const QString base = QFileInfo(fx->dir.path()).absoluteFilePath();
        const QString scans = base + "/demo/scans", filed = base + "/demo/filed";
        QStringList waiting = QDir(scans).entryList(QDir::Files, QDir::Name);
        // At least two scans are needed, or the loop would never have to move from one file to the
        // next.
        QVERIFY(waiting.size() > 1);
        // Each page by the digest of its pixels, as grey levels.
        auto Digests = [](const QString& path) {
            QStringList d;
            auto source = Codecs::Open(path);
            for (int i = 0; i < source->PageCount(); ++i) {
                // Reduced to grey so that a page has the same digest whatever pixel format it is
                // read back in, as long as the picture is the same.
                const QImage grey =
                    source->ReadPage(i).image.convertToFormat(QImage::Format_Grayscale8);
                QCryptographicHash h(QCryptographicHash::Sha1);
                // Hashes row by row and only width bytes of each. QImage pads its rows to four
                // bytes, so a row 41 pixels wide occupies 44, and the padding must not enter the
                // digest.
                for (int y = 0; y < grey.height(); ++y)
                    h.addData(QByteArrayView(grey.constScanLine(y), grey.width()));
                d << QString::fromLatin1(h.result().toHex());
            }
            return d;
        };
        QStringList pages;
        for (const QString& name : waiting)
            pages << Digests(QDir(scans).filePath(name));
        QVERIFY(pages.size() > waiting.size()); // some letters have several pages
        App().DatabaseName = base + "/DEMO.MDB";
        App().TableName = "Letters";
        // The entry window opened by init belongs to the fixture's own table. It is unloaded and
        // its deferred deletion carried out at once, so that ShowForm() builds a new one for the
        // Letters table.
        App().Unload("Editform");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fx->Show(QDir(scans).filePath(waiting[0]));
        form = Editform::ShowForm();
        QVERIFY(form);
        // The test chooses no directory itself here, so this value has to come from the settings
        // of the demo archive.
        QCOMPARE(App().DestDirectory, filed + '/');
        FilingFrame* panel = fx->Panel();
        panel->Autodelete()->click();
        panel->Filenamebox()->setText("NEW00001");
        dialogs.calls.clear();
        // The bound of three rounds per page ends the test with a failed comparison if the chain
        // stops making progress; normally the message ends the loop.
        for (int i = 0; i < 3 * pages.size() && !Texts().contains("End of File."); ++i) {
            // The four fields are typed again in every round, so the outcome does not depend on
            // what a chain leaves in them.
            for (int k = 0; k < 4; ++k)
                form->Entry(k)->setText(QStringList{"Clerk", "2026-12-20", "1.5", "1"}[k]);
            Indexing().UpdateCommitNext();
            panel->Nextnumberbox()->click();
        }
        QCOMPARE(Texts(), QStringList{"End of File."});
        QVERIFY(QDir(scans).isEmpty());
        // The filter picks out the documents named by this loop, which starts at NEW00001; other
        // files in the folder are not counted.
        const QStringList docs = QDir(filed).entryList({"NEW*"}, QDir::Files, QDir::Name);
        QCOMPARE(docs.size(), pages.size());
        QStringList filedPages;
        for (const QString& name : docs) {
            const QStringList d = Digests(QDir(filed).filePath(name));
            // One page per document: a name used twice would show up here as a document of two
            // pages.
            QCOMPARE(d.size(), 1);
            filedPages << d;
            auto q = DefaultWorkspace()
                         ->OpenDatabase(App().DatabaseName)
                         ->OpenQuery("SELECT COUNT(*) FROM Letters WHERE Imagefile = ?",
                                     {QDir(filed).filePath(name)});
            QCOMPARE(q->Value(0).toInt(), 1);
        }
        // Documents are listed by name and pages by scan, so both lists are sorted before they are
        // compared. Equal pages must still occur equally often in both, which catches a page lost
        // as well as one filed twice.
        pages.sort();
        filedPages.sort();
        QCOMPARE(filedPages, pages);
    }

    // Five scans, one Ctrl+Shift+F12 each: five records naming five filed files.
    void batchOfFiveScans() {
        const QStringList scans = Batch(5);
        Type("doc 1", "1", "ABC00001");
        // The command is looked up by its shortcut and triggered as an action, so this test also
        // covers the binding of the key to the chain, which the direct calls elsewhere pass by.
        const QAction* chain = nullptr;
        for (QAction* a : form->findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12)) chain = a;
        QVERIFY(chain);
        for (int i = 1; i <= 5; ++i) {
            QCOMPARE(Shown(), scans[i - 1]);
            QCOMPARE(form->ImagefileBox()->text(), scans[i - 1]);
            const_cast<QAction*>(chain)->trigger();
            // Four presses pass in silence and only the fifth, with no scan left, brings a
            // message.
            QCOMPARE(dialogs.messages().size(), i == 5 ? 1 : 0);
            QVERIFY(EntryInFront());
            if (i < 5) {
                fx->Panel()->Nextnumberbox()->click();
                form->Entry(1)->setText(QStringLiteral("doc %1").arg(i + 1));
                form->Entry(2)->setText(QString::number(i + 1));
            }
        }
        QCOMPARE(Texts(), QStringList{"End of File."});
        QCOMPARE(fx->Count("Docs"), 5);
        for (int i = 1; i <= 5; ++i) {
            const QString filed = Doc(QStringLiteral("ABC0000%1.tif").arg(i));
            QCOMPARE(
                fx->Scalar(QStringLiteral("SELECT Imagefile FROM Docs WHERE Pages = %1").arg(i)),
                filed);
            QCOMPARE(fx->Scalar(QStringLiteral("SELECT Title FROM Docs WHERE Pages = %1").arg(i)),
                     QStringLiteral("doc %1").arg(i));
            // The width ties document to scan: ABC00003.tif has to hold the page 43 pixels wide,
            // which is IMG3.TIF.
            QCOMPARE(FilingFixture::Pages(filed), QList<QSize>{QSize(40 + i, 30)});
            // Auto-Del is not ticked here, so the scans must all still be in their folder.
            QVERIFY(QFile::exists(scans[i - 1]));
        }
    }

    // With Auto-Dub each scan is filed under its own name; with Auto-Del the scans
    // folder empties as the batch goes.
    void batchWithAutoDubAndAutoDel() {
        const QStringList scans = Batch(3);
        fx->Panel()->Autodub()->click();
        fx->Panel()->Autodelete()->click();
        dialogs.calls.clear();
        // The name is that of the shown scan without its extension, filled in without any typing.
        QCOMPARE(fx->Panel()->Filenamebox()->text(), QStringLiteral("IMG1"));
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(Shown(), scans[i - 1]);
            // Only the page number is typed, as the key for the lookups below. The file name is
            // left to the chain, which has to renew it with each scan.
            form->Entry(2)->setText(QString::number(i));
            Indexing().UpdateCommitNext();
            // After press 1 the box reads IMG2 and after press 2 IMG3. The last press opens no
            // further scan, so the name is not checked then.
            if (i < 3)
                QCOMPARE(fx->Panel()->Filenamebox()->text(), QStringLiteral("IMG%1").arg(i + 1));
        }
        QCOMPARE(Texts(), QStringList{"End of File."});
        QVERIFY(QDir(fx->scans).isEmpty());
        for (int i = 1; i <= 3; ++i)
            QCOMPARE(
                fx->Scalar(QStringLiteral("SELECT Imagefile FROM Docs WHERE Pages = %1").arg(i)),
                Doc(QStringLiteral("IMG%1.tif").arg(i)));
    }
};

FILOMAT_TEST(TestFilingChains)
#include "tst_filingchains.moc"
