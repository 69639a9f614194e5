/*
 * Checks how image files get into a window: mapping of stored paths, loading, showing a record's
 * image with its "Insert Disk" prompt, the Open dialog and the drive substitution form. Each test
 * runs on its own ImagingFixture, and the functions under test share their state through App():
 * the current window, the last path and the two path settings. Answers for message boxes are
 * queued in a ScriptedDialogs before the call that asks, because the call returns only after the
 * prompts are dealt with.
 */
#include "imaging/diskform.h"
#include "imaging/frmimage.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imagingfixture.h"
#include "widgets/dialogs.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"
#include "tests/testmain.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

class TestImageOpening : public QObject {
    Q_OBJECT
    std::unique_ptr<ImagingFixture> f;

private slots:
    // Building the fixture resets App(), so path settings made by one data row don't reach the
    // next.
    void init() { f = std::make_unique<ImagingFixture>(); }
    void cleanup() { f.reset(); }

    void mapStoredPath_data() {
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("substitution");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mapped");
        QTest::newRow("neither") << ""
                                 << ""
                                 << "/docs/A0001.TIF"
                                 << "/docs/A0001.TIF";
        // The fixed path is simply put in front of the stored one.
        QTest::newRow("fixed path in front") << "/archive"
                                             << ""
                                             << "/docs/A.TIF"
                                             << "/archive/docs/A.TIF";
        // The substitution takes the place of as many leading characters as it has itself: the
        // four of "/mnt" replace "/abc".
        QTest::newRow("drive replaced") << ""
                                        << "/mnt"
                                        << "/abc/docs/A.TIF"
                                        << "/mnt/docs/A.TIF";
        // The fixed path goes in first, giving "/x/docs/A.TIF". The ten characters of "/media/usb"
        // then replace "/x/docs/A.", folder borders or not, and only "TIF" is left.
        QTest::newRow("both, blindly") << "/x"
                                       << "/media/usb"
                                       << "/docs/A.TIF"
                                       << "/media/usbTIF";
        // When the stored path is shorter than the substitution, nothing of it remains and the
        // result is the substitution alone.
        QTest::newRow("substitution longer than path") << ""
                                                       << "/very/long/drive"
                                                       << "/a"
                                                       << "/very/long/drive";
    }
    void mapStoredPath() {
        QFETCH(QString, fixed);
        QFETCH(QString, substitution);
        QFETCH(QString, stored);
        QFETCH(QString, mapped);
        App().FixedPath = fixed;
        App().DriveSubstitution = substitution;
        QCOMPARE(MapStoredPath(stored), mapped);
    }

    void loadImageFileShowsPathAndPageStatus() {
        const QString three = f->WriteTiff("three.tif", 3);
        const QString one = f->WriteTiff("one.tif", 1);
        NewImageWindow();
        frmImage* w = App().CurrentImage;
        LoadImageFile(three);
        // The page status is added only for files of more than one page; the one-page file below
        // has its bare path as caption.
        QCOMPARE(w->Caption(), three + " Page 1 of 3");
        // This is the Magnification the fixture put into App().
        QCOMPARE(w->ImageMan1()->Zoom(), 48.0);
        QCOMPARE(App().LastImagePath, three);
        LoadImageFile(one);
        QCOMPARE(w->Caption(), one);
        // A file that cannot be read leaves the window empty, without a message.
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        LoadImageFile(f->Path("missing.tif"));
        QCOMPARE(w->ImageMan1()->FileName(), QString());
        QCOMPARE(w->Caption(), QString());
        // Looks at every recorded call, not just message boxes, so no other kind of prompt may
        // appear either.
        QVERIFY(dialogs.calls.isEmpty());
    }

    void loadImageFileCorrectsPcxAspectAndFitsDrawings() {
        ImagePage page;
        page.image = QImage(40, 20, QImage::Format_Mono);
        page.image.fill(0);
        // Half as many dots per inch down as across, so the page would look squashed if its pixels
        // were shown as square. The aspect checked below makes up for this.
        page.dpiX = 200;
        page.dpiY = 100;
        page.colorCount = 2;
        page.bitsPerPixel = 1;
        const QString pcx = f->Path("fax.pcx");
        Codecs::WritePage(pcx, page, false);
        NewImageWindow();
        ImageMan* im = App().CurrentImage->ImageMan1();
        LoadImageFile(pcx);
        QCOMPARE(im->AspectValue(), 500);
        QCOMPARE(im->FitMode(), 0);
        // Only the drawing comes from the test data folder. The check stands here so that the PCX
        // part, which writes its own file, runs without that folder.
        FILOMAT_REQUIRE_FIXTURES();
        LoadImageFile(TestMain::TestData("wmf/test.wmf"));
        QCOMPARE(im->ImageKind(), 1);
        // The same window changes from no fitting to fitting when a drawing follows a bitmap.
        QCOMPARE(im->FitMode(), 1);
    }

    void insertDiskRetryAfterTheFileAppears() {
        const QString source = f->WriteTiff("source.tif", 2);
        const QString wanted = f->Path("scan.tif");
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        // One answer for each of the two boxes expected.
        dialogs.answer(MsgResult::Retry);
        dialogs.answer(MsgResult::Retry);
        // Puts the file in place while the second box is up: the first Retry still finds nothing,
        // the second succeeds. The count of 2 relies on a box being recorded before this hook
        // runs.
        dialogs.onCall = [&](const ScriptedDialogs::Call& c) {
            if (c.kind == "MsgBox" && dialogs.messages().size() == 2) QFile::copy(source, wanted);
        };
        ShowRecordImage(wanted);
        const auto messages = dialogs.messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].text, wanted + " file not found. ");
        QCOMPARE(messages[0].title, QString("Insert Disk"));
        QCOMPARE(messages[0].buttons, MsgButtons::RetryCancel);
        QCOMPARE(messages[0].icon, MsgIcon::Exclamation);
        frmImage* w = App().CurrentImage;
        QVERIFY(w);
        QCOMPARE(w->ImageMan1()->FileName(), wanted);
        QCOMPARE(w->Caption(), wanted + " Page 1 of 2");
        QCOMPARE(App().LastImagePath, wanted);
    }

    void insertDiskCancelEndsAtOnce() {
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        // A single answer is enough, as Cancel must not lead to another prompt.
        dialogs.answer(MsgResult::Cancel);
        App().LastImagePath = "before";
        ShowRecordImage(f->Path("gone.tif"));
        QCOMPARE(dialogs.messages().size(), 1);
        // A file that was not shown must not become the last path, from which the serial steps
        // count.
        QCOMPARE(App().LastImagePath, QString("before"));
        // The window is opened before the file is looked for, so it stays behind empty with its
        // first caption.
        QCOMPARE(App().CurrentImage->Caption(), QString("New"));
    }

    void recordImageTwiceDoesNotReload() {
        const QString tif = f->WriteTiff("rec.tif");
        ShowRecordImage(tif);
        frmImage* w = App().CurrentImage;
        // The tag and the zoom serve as marks: loading the file again would set the zoom back to
        // 48, and a new control would lack the tag.
        w->ImageMan1()->SetTag("kept");
        w->ImageMan1()->SetZoom(75);
        ShowRecordImage(tif);
        QCOMPARE(w->ImageMan1()->Tag(), QString("kept"));
        QCOMPARE(w->ImageMan1()->Zoom(), 75.0);
        QCOMPARE(OpenImageWindows().size(), 1);
    }

    void recordImageLandsInTheWindowCurrentAtTheStart() {
        // Another window's activation waiting in the queue runs while the image is
        // shown; the image and its caption still go to the window that was current.
        const QString tif = f->WriteTiff("rec.tif", 2);
        NewImageWindow();
        frmImage* other = App().CurrentImage;
        NewImageWindow();
        frmImage* target = App().CurrentImage;
        bool switched = false;
        // A zero timer fires when events are next processed, which here happens inside
        // ShowRecordImage. It captures locals by reference, so it has to run before this function
        // ends.
        QTimer::singleShot(0, f->Area(), [&] {
            f->Area()->setActiveSubWindow(other);
            switched = App().CurrentImage == other;
        });
        ShowRecordImage(tif);
        // Shows that the other window really became current during the call; without that the
        // checks below would prove nothing.
        QVERIFY(switched);
        QCOMPARE(target->ImageMan1()->FileName(), tif);
        QCOMPARE(target->Caption(), tif + " Page 1 of 2");
        QCOMPARE(other->ImageMan1()->FileName(), QString());
        QCOMPARE(other->Caption(), QString("New"));
    }

    void ensureImageWindowSkipsMinimisedOnes() {
        NewImageWindow();
        frmImage* first = App().CurrentImage;
        // A usable window is already there, so no second one is opened.
        EnsureImageWindow();
        QCOMPARE(App().CurrentImage, first);
        QCOMPARE(OpenImageWindows().size(), 1);
        first->showMinimized();
        // The only window is minimised now, so a new one is made and becomes current; its tag is
        // the next number.
        EnsureImageWindow();
        QCOMPARE(OpenImageWindows().size(), 2);
        QVERIFY(App().CurrentImage != first);
        QCOMPARE(App().CurrentImage->Tag(), QString("2"));
    }

    void openDialogFiltersAndAsksForAFile() {
        f->WriteTiff("a.tif");
        f->WriteTiff("b.TIF");
        QFile text(f->Path("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.close();
        Openfile* d = OpenDialog();
        QCOMPARE(d->windowTitle(), QString("Open"));
        QCOMPARE(d->Typebox()->currentText(), QString("All Files(*.*)"));
        QCOMPARE(d->Filebox()->text(), QString("*.*"));
        d->SetFolder(f->Dir());
        QCOMPARE(d->File1()->ListCount(), 3);
        d->show();
        // A pattern in the file box makes Ok filter the listing and keep the dialog open. Two of
        // the three files remain, as the match ignores letter case.
        d->Filebox()->setText("*.tif");
        d->Ok();
        QVERIFY(d->isVisible());
        QCOMPARE(d->File1()->ListCount(), 2);
        QCOMPARE(d->File1()->List(1), QString("b.TIF"));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        // A typed name doesn't count as a choice: with no entry selected in the list, Ok asks for
        // a file and the dialog stays.
        d->Filebox()->setText("a.tif");
        d->Ok();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages()[0].text, QString("Please select a file."));
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(d->isVisible());
        // Selecting an entry copies its name into the file box, and Ok then accepts it.
        d->File1()->SetListIndex(1);
        QCOMPARE(d->Filebox()->text(), QString("b.TIF"));
        d->Ok();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->TakeChosenPath(), f->Dir() + "/b.TIF");
        QCOMPARE(d->TakeChosenPath(), QString()); // handed over once
        // The dialog is kept for reuse, so code may meet the same object again with its earlier
        // folder and pattern.
        QCOMPARE(OpenDialog(), d); // hidden, not closed
    }

    // "item" is the position in the list of file types, counted from 0, so reordering that list
    // means changing these rows.
    void openDialogTypePatterns_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("all graphics") << 0 << Openfile::AllGraphicsPattern;
        QTest::newRow("all files") << 1 << "*.*";
        QTest::newRow("tiff") << 2 << "*.tif";
        QTest::newRow("metafiles") << 8 << "*.wmf";
        QTest::newRow("encapsulated") << 9 << "*.eps";
    }
    void openDialogTypePatterns() {
        QFETCH(int, item);
        QFETCH(QString, pattern);
        Openfile* d = OpenDialog();
        d->TypeChosen(item);
        QCOMPARE(d->File1()->Pattern(), pattern);
        // The pattern must reach both the listing and the file box, since Ok works from the text
        // in the box.
        QCOMPARE(d->Filebox()->text(), pattern);
    }

    void diskformSetsAndClearsTheSubstitution() {
        QLabel* box = f->Main()->Diskdrivebox();
        QLabel* alert = f->Main()->Diskdrivealert();
        diskform* d = ShowDiskform();
        QCOMPARE(d->windowTitle(), QString("Disk Drive Substitution"));
        // Item 0 is chosen next, so the machine running the test must offer at least one drive.
        QVERIFY(d->Drive1()->count() > 0);
        d->Drive1()->setCurrentIndex(0);
        d->Ok();
        // The form stores the text of the chosen entry as it stands, and the main window's box
        // repeats it.
        QCOMPARE(App().DriveSubstitution, d->Drive1()->itemText(0));
        QCOMPARE(box->text(), App().DriveSubstitution);
        QCOMPARE(alert->text(), QString("Disk Drive Substitution in effect"));
        QVERIFY(!d->isVisible());
        // Ok has hidden the form, so it is shown again first. Delete empties the setting and both
        // labels, which have to change together.
        ShowDiskform()->Delete();
        QCOMPARE(App().DriveSubstitution, QString());
        QCOMPARE(box->text(), QString());
        QCOMPARE(alert->text(), QString());
    }
};
FILOMAT_TEST(TestImageOpening)
#include "tst_opening.moc"
