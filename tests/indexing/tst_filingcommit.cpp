// Filing the shown image with Commit New and Commit Append, in every format rule,
// with the questions asked and what each answer leaves on disk.
#include "filing_fixture.h"
#include "imaging/viewing.h"
#include "image/imagecodec.h"
#include "tests/filefaults.h"
#include "tests/testmain.h"

// Files the image on screen through the filing panel and checks the questions asked, the files on
// disk and the state left for a chain. A typical test shows a scan, calls Prepare for format and
// name, queues answers in dialogs and then presses a confirm button or calls CommitNew(). Showing
// comes before Prepare, and both before the command, since filing works on the shown page and the
// current settings. Success leaves the target path in the entry window's ImagefileBox();
// App().RecordCommandFailed holds 1 when a chain has to stop. The remaining tests cover deletion
// of the source, repeated presses and failures of the disk.
class TestFilingCommit : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    Editform* form = nullptr;
    FilingFrame* panel = nullptr;

    // Lists the messages since dialogs.calls was last cleared, in order, so an exact comparison
    // rules out additional ones as well.
    QStringList Texts() const {
        QStringList t;
        for (const auto& c : dialogs.messages())
            t << c.text;
        return t;
    }
    QString Doc(const QString& name) const { return QDir(fx->docs).filePath(name); }
    // Sets directory and format first and the name last. A test that needs another directory
    // changes App().DestDirectory after this call, as it would be overwritten before it.
    void Prepare(int format, const QString& name = QStringLiteral("ABC00001")) {
        fx->Choose(fx->docs + QLatin1Char('/'), format);
        panel->Filenamebox()->setText(name);
    }

private slots:
    // Runs before each data row as well, so form and panel point into the fixture of the current
    // row. Both are taken here because most tests use them directly.
    void init() {
        Start();
        form = fx->OpenEntry();
        QVERIFY(form);
        panel = fx->Panel();
    }
    void cleanup() { Stop(); }

    void commitNewFilesTheImage() {
        fx->Show(fx->Scan("IMG1.TIF", QSize(40, 30)));
        Prepare(0);
        panel->Confirmbutton(0)->click();
        QVERIFY(Texts().isEmpty());
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")), QList<QSize>{QSize(40, 30)});
        // The box, the tag and the caption all change to the filed path. The record saved next
        // takes its path from the box, so it will name the document and not the scan.
        QCOMPARE(form->ImagefileBox()->text(), Doc("ABC00001.tif"));
        QCOMPARE(App().CurrentImage->ImageMan1()->Tag(), Doc("ABC00001.tif"));
        QCOMPARE(App().CurrentImage->Caption(), Doc("ABC00001.tif"));
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        // Nothing is left beside the filed file.
        QCOMPARE(QDir(fx->docs).entryList(QDir::Files | QDir::Hidden), QStringList{"ABC00001.tif"});
    }

    // A format of one page (and "TIFF", which holds one page here) asks before it
    // replaces a filed document; No stops a chain.
    void singlePageTargetAsksBeforeReplacing_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("index"); // Commit New 0, Commit Append 1
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("before"); // questions asked before the replace question
        const QStringList none;
        // Four cases with two answers give eight rows. The suffix already starts with a blank, so
        // "bmp%s" becomes "bmp Yes" or "bmp No".
        for (int answer : {int(MsgResult::Yes), int(MsgResult::No)}) {
            const char* a = answer == int(MsgResult::Yes) ? " Yes" : " No";
            QTest::addRow("bmp%s", a) << 1 << 0 << answer << none;
            QTest::addRow("pcx%s", a) << 2 << 0 << answer << none;
            // The fixture's folder is not set up yet when Qt Test collects the rows, so the path
            // is written as a marker that the test replaces with the real target.
            QTest::addRow("TIFF onto a .TIF%s", a) << 14 << 0 << answer << QStringList{"<path>"};
            QTest::addRow("bmp by Commit Append%s", a)
                << 1 << 1 << answer << QStringList{"Pages not supported for BMP format."};
        }
    }
    void singlePageTargetAsksBeforeReplacing() {
        QFETCH(int, format);
        QFETCH(int, index);
        QFETCH(int, answer);
        QFETCH(QStringList, before);
        const QString source = fx->Scan("IMG1.TIF", QSize(24, 16));
        fx->Show(source);
        Prepare(format);
        // Asks TargetPath for the file name, so the document put in the way has exactly the
        // extension that filing will use for this format.
        const QString target =
            TargetPath(App().DestDirectory, "ABC00001", App().DestFileType, source).path;
        FilingFixture::WriteScan(target, QSize(8, 8));
        const QByteArray old = FilingFixture::Bytes(target);
        // One OK for each message that precedes the question, queued in the order they appear, so
        // that the answer under test reaches the replace question.
        for (int i = 0; i < before.size(); ++i)
            dialogs.answer(MsgResult::OK);
        dialogs.answer(MsgResult(answer));
        panel->Confirmbutton(index)->click();
        QStringList expected = before;
        expected.replaceInStrings("<path>", target);
        expected << "File already exists.  OK to replace it?";
        QCOMPARE(Texts(), expected);
        QCOMPARE(dialogs.messages().last().buttons, MsgButtons::YesNo);
        QCOMPARE(dialogs.messages().last().icon, MsgIcon::Question);
        if (MsgResult(answer) == MsgResult::Yes) {
            // Replaced by the shown page alone, not added to.
            auto filed = Codecs::Open(target);
            QCOMPARE(filed->PageCount(), 1);
            // The old document was 8 by 8 and the scan is 24 by 16, so the size shows which of the
            // two the file holds now.
            QCOMPARE(filed->ReadPage(0).image.size(), QSize(24, 16));
            QCOMPARE(form->ImagefileBox()->text(), target);
            QCOMPARE(App().RecordCommandFailed, int16_t(0));
        } else {
            // After No the old bytes are intact, the record's box does not name the target and the
            // flag tells a chain to stop.
            QCOMPARE(FilingFixture::Bytes(target), old);
            QVERIFY(form->ImagefileBox()->text() != target);
            QCOMPARE(App().RecordCommandFailed, int16_t(1));
        }
        // The target is the only file, hidden ones included, so neither answer leaves a temporary
        // file behind.
        QCOMPARE(QDir(fx->docs).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void commitNewOntoExistingTifAsksToAppend_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK appends") << int(MsgResult::OK);
        QTest::newRow("Cancel stops") << int(MsgResult::Cancel);
    }
    void commitNewOntoExistingTifAsksToAppend() {
        QFETCH(int, answer);
        // Two pages of 16 by 8 are in the document beforehand, so that the result shows where the
        // new page goes.
        FilingFixture::WriteScan(Doc("ABC00001.tif"), QSize(16, 8), 2);
        const QByteArray before = FilingFixture::Bytes(Doc("ABC00001.tif"));
        fx->Show(fx->Scan("IMG1.TIF", QSize(40, 30)));
        Prepare(0);
        dialogs.answer(MsgResult(answer));
        panel->CommitNew();
        QCOMPARE(Texts(), QStringList{"File already exists.  OK to append as a NEW PAGE?"});
        QCOMPARE(dialogs.messages()[0].buttons, MsgButtons::OKCancel);
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Question);
        if (MsgResult(answer) == MsgResult::Cancel) {
            QCOMPARE(App().RecordCommandFailed, int16_t(1));
            QCOMPARE(FilingFixture::Bytes(Doc("ABC00001.tif")), before);
            QVERIFY(form->ImagefileBox()->text() != Doc("ABC00001.tif"));
        } else {
            QCOMPARE(App().RecordCommandFailed, int16_t(0));
            // The existing pages keep their places and the new one comes last; a page put in front
            // would give a different list of sizes.
            const QList<QSize> pages{QSize(16, 8), QSize(16, 8), QSize(40, 30)};
            QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")), pages);
        }
    }

    // A target that cannot be read as pages is not appended to: it stays as it was.
    void appendingToAnUnreadableTargetLeavesIt() {
        FilingFixture::WriteText(Doc("ABC00001.tif"), "not an image");
        const QString source = fx->Scan("IMG1.TIF");
        fx->Show(source);
        Prepare(0);
        // Auto-Del is ticked so that the check on the source means something: a failed append must
        // not lead to its deletion.
        panel->Autodelete()->click();
        dialogs.calls.clear();
        panel->CommitNew(); // the append question is answered OK
        // The first message is the append question, the second the report of the failure.
        QCOMPARE(dialogs.messages().size(), 2);
        QCOMPARE(dialogs.messages()[1].icon, MsgIcon::Exclamation);
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(FilingFixture::Bytes(Doc("ABC00001.tif")), QByteArray("not an image"));
        QVERIFY(QFile::exists(source));
        QCOMPARE(QDir(fx->docs).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void commitAppendQuestions_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("bmp missing") << 1 << false
                                     << QStringList{"Pages not supported for BMP format.",
                                                    "File does not exist.  OK to create new file?"};
        // The target exists in this row, so the question about creating a file does not follow.
        QTest::newRow("TIFF counts as one page")
            << 14 << true << QStringList{"Pages not supported for TIFF format."};
        QTest::newRow("tif missing")
            << 0 << false << QStringList{"File does not exist.  OK to create new file?"};
    }
    void commitAppendQuestions() {
        QFETCH(int, format);
        QFETCH(bool, exists);
        QFETCH(QStringList, questions);
        const QString source = fx->Scan("IMG1.TIF");
        fx->Show(source);
        Prepare(format);
        const FilingTarget t =
            TargetPath(App().DestDirectory, "ABC00001", App().DestFileType, source);
        if (exists) FilingFixture::WriteScan(t.path, QSize(8, 8));
        const QByteArray before = FilingFixture::Bytes(t.path);
        // Every question is answered with Cancel: nothing is written, the chain is not stopped.
        for (int i = 0; i < 3; ++i)
            dialogs.answer(MsgResult::Cancel);
        panel->Confirmbutton(1)->click();
        QStringList asked = Texts();
        if (t.showPath) QCOMPARE(asked.takeFirst(), t.path);
        QCOMPARE(asked, questions.mid(0, 1));
        QCOMPARE(FilingFixture::Bytes(t.path), before);
        // Cancelling here leaves the flag at 0, unlike a cancelled append in CommitNew(), which
        // sets it to 1.
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        // Answered with OK, the questions follow one another.
        dialogs.calls.clear();
        // Unused Cancel answers would otherwise go to the second press. With nothing queued, the
        // questions are answered OK.
        dialogs.answers.clear();
        panel->Confirmbutton(1)->click();
        asked = Texts();
        if (t.showPath) asked.removeFirst();
        // Compares only the leading messages, so a message that follows the listed questions does
        // not fail the row.
        QCOMPARE(asked.mid(0, questions.size()), questions);
    }

    void tiffShowsThePathFirst() {
        const QString source = fx->Scan("IMG7.TIF", QSize(32, 20));
        fx->Show(source);
        Prepare(14);
        panel->CommitNew();
        // The path shown is that of the target, and format 14 gives it an upper-case .TIF, unlike
        // the .tif of format 0.
        QCOMPARE(Texts(), QStringList{Doc("ABC00001.TIF")});
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::None);
        QCOMPARE(dialogs.messages()[0].buttons, MsgButtons::OK);
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.TIF")), QList<QSize>{QSize(32, 20)});
    }

    void missingNameOrDirectory() {
        fx->Show(fx->Scan("IMG1.TIF"));
        // A name made of blanks counts as no name.
        Prepare(0, QStringLiteral("   "));
        panel->CommitNew();
        // Cleared after Prepare, which sets it. The name is filled in as well, so that only the
        // directory is missing at the second press.
        App().DestDirectory.clear();
        panel->Filenamebox()->setText("ABC00001");
        panel->CommitNew();
        // The calls are not cleared in between, so the list holds one message for each of the two
        // presses.
        QCOMPARE(Texts(), (QStringList{"Please enter file name.", "Please specify directory."}));
        QCOMPARE(dialogs.messages()[1].icon, MsgIcon::Exclamation);
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QVERIFY(QDir(fx->docs).isEmpty());
    }

    void autoDelDeletesTheSourceOnceFiled() {
        const QString source = fx->Scan("IMG1.TIF", QSize(40, 30));
        fx->Show(source);
        Prepare(0);
        panel->Autodelete()->click();
        panel->CommitNew();
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")).size(), 1);
        // The scan has a single page, so taking that page away means deleting the file.
        QVERIFY(!QFile::exists(source));
    }

    // Auto-Del takes from a scan of several pages only the page filed: the rest stay,
    // copied as they were, and the image window shows what the scan holds now.
    void autoDelTakesOnlyTheFiledPage_data() {
        QTest::addColumn<int>("shown");
        QTest::newRow("first of three") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
    }
    void autoDelTakesOnlyTheFiledPage() {
        QFETCH(int, shown);
        const QString source =
            fx->Scan("SCAN1.TIF", QList<QSize>{QSize(40, 30), QSize(41, 30), QSize(42, 30)});
        // Read before filing, as the scan is rewritten afterwards and could no longer serve as the
        // original.
        const QList<QImage> pages = FilingFixture::Pixels(source);
        frmImage* window = fx->Show(source);
        for (int i = 0; i < shown; ++i)
            NextPage(window);
        // Makes sure the window really is on the page under test; otherwise the row would silently
        // check another page.
        QCOMPARE(window->ImageMan1()->Page(), shown);
        Prepare(0);
        panel->Autodelete()->click();
        dialogs.calls.clear();
        panel->CommitNew();
        QVERIFY(Texts().isEmpty());
        QCOMPARE(FilingFixture::Pixels(Doc("ABC00001.tif")), QList<QImage>{pages[shown]});
        QList<QImage> left = pages;
        left.removeAt(shown);
        QCOMPARE(FilingFixture::Pixels(source), left);
        QCOMPARE(form->ImagefileBox()->text(), Doc("ABC00001.tif"));
        ImageMan* im = window->ImageMan1();
        QCOMPARE(im->FileName(), source);
        QCOMPARE(im->PageCount(), 2);
        // The window stays at the same place, or steps back if the last page went. Of widths 40,
        // 41 and 42, filing the first shows 41 at place 0, filing the middle one shows 42 at place
        // 1, and filing the last shows 41 at place 1.
        QCOMPARE(im->Page(), qMin(shown, 1));
        QCOMPARE(im->CurrentImage().size(), left[qMin(shown, 1)].size());
        // Hidden files are included, so a temporary file left from rewriting the scan would be
        // noticed.
        QCOMPARE(QDir(fx->scans).entryList(QDir::Files | QDir::Hidden), QStringList{"SCAN1.TIF"});
        // The next page goes the same way; the last one takes the scan with it.
        panel->Filenamebox()->setText("ABC00002");
        // The scan is not shown again in between: the window already holds the pages that are
        // left, and each press files the one on screen.
        panel->CommitNew();
        panel->Filenamebox()->setText("ABC00003");
        panel->CommitNew();
        QVERIFY(Texts().isEmpty());
        QVERIFY(!QFile::exists(source));
        QList<QImage> filed;
        for (const char* name : {"ABC00001.tif", "ABC00002.tif", "ABC00003.tif"})
            filed << FilingFixture::Pixels(Doc(name));
        QCOMPARE(filed.size(), 3);
        // The order of filing depends on the row. Starting from the last page it is 42, 41, 40, so
        // the pages are looked for in the whole set and not by position.
        for (const QImage& page : pages)
            QVERIFY(filed.contains(page));
    }

    // A second press for the same page and record files nothing again; another page of
    // the scan under the same name is a new page of that document.
    void theSamePageIsFiledOnce() {
        const QString source = fx->Scan("SCAN1.TIF", QList<QSize>{QSize(40, 30), QSize(41, 30)});
        frmImage* window = fx->Show(source);
        Prepare(0);
        panel->CommitNew();
        // The document now exists, and yet no question comes: this page is already filed for this
        // record, so the press does nothing and does not count as a failure.
        panel->CommitNew();
        QVERIFY(Texts().isEmpty());
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")), QList<QSize>{QSize(40, 30)});
        QCOMPARE(App().RecordCommandFailed, int16_t(0));
        // Moving to another page ends that protection. The same name now leads to the append
        // question and to a second page.
        NextPage(window);
        panel->CommitNew(); // the append question is answered OK
        QCOMPARE(Texts(), QStringList{"File already exists.  OK to append as a NEW PAGE?"});
        QCOMPARE(FilingFixture::Pages(Doc("ABC00001.tif")),
                 (QList<QSize>{QSize(40, 30), QSize(41, 30)}));
    }

    void copyWithAutoDelMovesTheFile() {
        // The double extension shows what a copy keeps: the part from the first dot on, so
        // IMG1.pcx.TIF becomes ABC00001.pcx.TIF.
        const QString source = fx->Scan("IMG1.pcx.TIF");
        const QByteArray bytes = FilingFixture::Bytes(source);
        fx->Show(source);
        Prepare(13);
        QCOMPARE(panel->Confirmbutton(0)->text(), QStringLiteral("&Copy"));
        panel->Autodelete()->click();
        // The caption follows the tick, because a copy whose source is deleted is a move.
        QCOMPARE(panel->Confirmbutton(0)->text(), QStringLiteral("&Move"));
        dialogs.calls.clear();
        panel->CommitNew();
        QVERIFY(Texts().isEmpty());
        QVERIFY(!QFile::exists(source));
        // The bytes are equal, so the file was carried over as it is and not decoded and written
        // anew.
        QCOMPARE(FilingFixture::Bytes(Doc("ABC00001.pcx.TIF")), bytes);
        QCOMPARE(form->ImagefileBox()->text(), Doc("ABC00001.pcx.TIF"));
    }

    // Declined, nothing is filed, and a chain stops there.
    void copyOverAnExistingFileAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes") << int(MsgResult::Yes) << true;
        QTest::newRow("No") << int(MsgResult::No) << false;
        QTest::newRow("Cancel") << int(MsgResult::Cancel) << false;
    }
    void copyOverAnExistingFileAsks() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString source = fx->Scan("IMG1.TIF");
        fx->Show(source);
        Prepare(13);
        // The file in the way is empty, so afterwards its bytes equal those of the scan only if it
        // was really replaced.
        FilingFixture::WriteText(Doc("ABC00001.TIF"), QByteArray());
        dialogs.answer(MsgResult(answer));
        panel->CommitNew();
        // This question differs from that of the image formats: it gives the whole path in
        // capitals and offers three buttons, of which No and Cancel have the same effect.
        QCOMPARE(Texts(),
                 QStringList{Doc("ABC00001.TIF").toUpper() + " already exists.  OK to overwrite?"});
        QCOMPARE(dialogs.messages()[0].buttons, MsgButtons::YesNoCancel);
        QCOMPARE(FilingFixture::Bytes(Doc("ABC00001.TIF")) == FilingFixture::Bytes(source),
                 replaced);
        QCOMPARE(App().RecordCommandFailed, int16_t(replaced ? 0 : 1));
    }

    // Every filing that fails stops a chain, names the target (never the temporary file
    // beside it) and leaves the source and the record's Imagefile box as they were.
    void failedFilingKeepsTheSource_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("diskFull"); // else the document directory is missing
        QTest::newRow("tif, no directory") << 0 << false;
        QTest::newRow("bmp, no directory") << 1 << false;
        QTest::newRow("COPY, no directory") << 13 << false;
        QTest::newRow("tif, disk full") << 0 << true;
        QTest::newRow("bmp, disk full") << 1 << true;
    }
    void failedFilingKeepsTheSource() {
        QFETCH(int, format);
        QFETCH(bool, diskFull);
        // The image is made larger than elsewhere so that writing it runs into the limit of 1000
        // bytes in the disk-full rows.
        const QString source = fx->Scan("IMG1.TIF", QSize(400, 300));
        const QByteArray bytes = FilingFixture::Bytes(source);
        fx->Show(source);
        Prepare(format);
        // Set after Prepare, which would otherwise put the existing folder back.
        if (!diskFull) App().DestDirectory = fx->docs + QStringLiteral("/missing/");
        // With Auto-Del ticked a failure could cost the only copy of the page, so the source is
        // compared byte for byte below.
        panel->Autodelete()->click();
        dialogs.calls.clear();
        const QString before = form->ImagefileBox()->text();
        {
            // The limit exists only in the disk-full rows and ends with this block, before the
            // files are read for the checks.
            std::unique_ptr<FileSizeLimit> limit;
            if (diskFull) limit = std::make_unique<FileSizeLimit>(1000);
            panel->CommitNew();
        }
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        const QString text = dialogs.messages()[0].text;
        // The path is compared without its extension, so one check serves both tif and bmp.
        QVERIFY2(text.contains(diskFull ? Doc("ABC00001") : fx->docs + "/missing"),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String(".~")) && !text.contains(QLatin1String(".tmp")),
                 qPrintable(text));
        QCOMPARE(App().RecordCommandFailed, int16_t(1));
        QCOMPARE(FilingFixture::Bytes(source), bytes);
        QCOMPARE(form->ImagefileBox()->text(), before);
        // Not even a partly written document may remain, under its own name or a hidden one.
        QCOMPARE(QDir(fx->docs).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void filingAFileOntoItselfKeepsIt() {
        // The scan lies in the document folder under the very name it will be filed as, so source
        // and target are one file.
        const QString source = QDir(fx->docs).filePath("ABC00001.tif");
        FilingFixture::WriteScan(source, QSize(20, 10));
        fx->Show(source);
        Prepare(0);
        panel->Autodelete()->click();
        dialogs.calls.clear();
        panel->CommitNew(); // appends its own page as a new one
        // Two pages: the append took place, and Auto-Del removed neither the file nor the page
        // just filed, although the source it would clear away is the document itself.
        QCOMPARE(FilingFixture::Pages(source).size(), 2);
    }
};

FILOMAT_TEST(TestFilingCommit)
#include "tst_filingcommit.moc"
