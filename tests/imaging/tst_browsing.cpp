/*
 * Checks moving from one image file to its neighbours, both along the Open dialog's listing and by
 * the serial number in the file name. Every test gets a new main window and a temporary folder
 * with three one-page files. The stepping functions take no arguments: they work from the dialog's
 * selection, the current window and App().LastImagePath, so a test sets these up first and then
 * looks at what the window shows. Message boxes and beeps are caught by a ScriptedDialogs whose
 * Scope is opened before the step that raises them.
 */
#include "imaging/browsing.h"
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
#include <QLineEdit>
#include <QTest>
#include <ctime>
#include <sys/time.h>

class TestImageBrowsing : public QObject {
    Q_OBJECT
    std::unique_ptr<ImagingFixture> f;

    // The texts of all boxes recorded so far, oldest first; the record isn't cleared, so later
    // comparisons include the earlier messages.
    static QStringList Messages(const ScriptedDialogs& d) {
        QStringList texts;
        for (const auto& c : d.messages())
            texts << c.text;
        return texts;
    }

private slots:
    // Qt Test calls this before each test function and each data row.
    void init() {
        f = std::make_unique<ImagingFixture>();
        f->WriteTiff("A0001.tif");
        f->WriteTiff("A0002.tif");
        f->WriteTiff("A0003.tif");
    }
    // The old fixture has to go before init builds the next. Left to the assignment there, its
    // destructor would run after the new one was built and reset the application state under it.
    void cleanup() { f.reset(); }

    void selectFileInBrowserFindsTheEntry() {
        // The surrounding blanks and the different letter case must not keep the entry from being
        // found; the file box then shows the name as listed.
        SelectFileInBrowser("  " + f->Path("a0002.TIF") + " ");
        Openfile* d = OpenDialog();
        QCOMPARE(d->Dir1()->Path(), f->Dir());
        QCOMPARE(d->File1()->ListIndex(), 1);
        QCOMPARE(d->Filebox()->text(), QString("A0002.tif"));
        // A file that isn't in the folder leaves nothing selected, not the earlier entry.
        SelectFileInBrowser(f->Path("A0009.tif"));
        QCOMPARE(d->File1()->ListIndex(), -1);
    }

    void nextAndPriorStepThroughTheListing() {
        frmImage* w = f->Shown(f->Path("A0001.tif"));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        OpenNextFile();
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0002.tif"));
        QCOMPARE(w->Caption(), f->Path("A0002.tif"));
        OpenNextFile();
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0003.tif"));
        // A step past the last entry gives a message and leaves the shown file as it is.
        OpenNextFile();
        QCOMPARE(Messages(dialogs), QStringList{"End of File."});
        QCOMPARE(dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0003.tif"));
        OpenPriorFile();
        OpenPriorFile();
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0001.tif"));
        // Page Up on a one-page image that is the listing's first entry.
        emit w->ImageMan1()->ImageKeyDown(Qt::Key_PageUp, 0);
        QCOMPARE(Messages(dialogs), (QStringList{"End of File.", "Beginning of File."}));
        // With no further page in the file, the key goes on to the next file.
        emit w->ImageMan1()->ImageKeyDown(Qt::Key_PageDown, 0);
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0002.tif"));
    }

    void noSelectionAndAnEmptyWindow() {
        NewImageWindow();
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        OpenNextFile();
        OpenPriorFile();
        QCOMPARE(Messages(dialogs),
                 (QStringList{"No initial file selected.", "No initial file selected."}));
    }

    void shownFileNotInTheListing() {
        // Another type is chosen in the Open dialog: the shown file is not listed.
        QFile::copy(f->Path("A0001.tif"), f->Path("Z.gif.tif"));
        frmImage* w = f->Shown(f->Path("A0002.tif"));
        Openfile* d = OpenDialog();
        d->SetFolder(f->Dir());
        d->SetPattern("*.gif");
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        // No name in the folder ends in .gif, so the listing is empty and there is nothing before
        // the shown file.
        OpenPriorFile();
        QCOMPARE(Messages(dialogs), QStringList{"Beginning of File."});
        d->SetPattern("Z*");
        // Only Z.gif.tif matches now. A step forward from a file that isn't listed goes to that
        // entry.
        OpenNextFile();
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("Z.gif.tif"));
    }

    void listingIsReadAgainOnlyWhenTheFolderChanged() {
        f->Shown(f->Path("A0001.tif"));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        OpenNextFile();
        // Dropping the selection makes the next step look up the shown file again, which is where
        // a needless reading would occur.
        OpenDialog()->File1()->SetListIndex(-1);
        const int readings = OpenDialog()->Readings();
        OpenNextFile(); // re-selects the shown file in the unchanged folder
        QCOMPARE(OpenDialog()->Readings(), readings);
        f->WriteTiff("A0004.tif");
        QFile::remove(f->Path("A0001.tif"));
        // The folder's time moves on, however coarse the file system's clock.
        const struct timeval later[2] = {{time(nullptr) + 10, 0}, {time(nullptr) + 10, 0}};
        // Sets the access and modification times ten seconds ahead. This must follow the changes
        // to the files, which themselves set the folder's time.
        QCOMPARE(::utimes(QFile::encodeName(f->Dir()).constData(), later), 0);
        OpenDialog()->File1()->SetListIndex(-1);
        // The window shows A0003 by now, so reaching A0004 proves that the new listing was read.
        OpenNextFile();
        QCOMPARE(App().CurrentImage->ImageMan1()->FileName(), f->Path("A0004.tif"));
    }

    // An empty "shown" means the window keeps A0001.tif, the file it started with.
    void priorSerialNumber_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("lastAfter");
        QTest::addColumn<int>("beeps");
        QTest::newRow("one lower") << "A0003.tif"
                                   << "A0002.tif"
                                   << "A0002.tif" << 0;
        // The number in front of the letter is counted down and the letter kept. That file doesn't
        // exist, hence the beep, yet the last path still moves to it.
        QTest::newRow("letter after number") << "A0003B.tif"
                                             << ""
                                             << "A0002B.tif" << 1;
        QTest::newRow("missing number beeps") << "A0005.tif"
                                              << ""
                                              << "A0004.tif" << 1;
        // There is no number below zero, so the path stays too.
        QTest::newRow("zero beeps") << "A0000.tif"
                                    << ""
                                    << "A0000.tif" << 1;
    }
    void priorSerialNumber() {
        QFETCH(QString, last);
        QFETCH(QString, shown);
        QFETCH(QString, lastAfter);
        QFETCH(int, beeps);
        frmImage* w = f->Shown(f->Path("A0001.tif"));
        // The serial step counts from this path and not from the file in the window, which is
        // A0001 in each row.
        App().LastImagePath = f->Path(last);
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        w->MenuEntry("mnuPriorFile")->trigger();
        QCOMPARE(dialogs.beeps(), beeps);
        QCOMPARE(App().LastImagePath, f->Path(lastAfter));
        QCOMPARE(w->ImageMan1()->FileName(),
                 shown.isEmpty() ? f->Path("A0001.tif") : f->Path(shown));
        if (!shown.isEmpty()) QCOMPARE(w->Caption(), f->Path(shown));
    }

    void priorSerialStepsOverAMissingNumber() {
        QFile::remove(f->Path("A0002.tif"));
        frmImage* w = f->Shown(f->Path("A0003.tif"));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        OpenPriorSerialFile();
        QCOMPARE(dialogs.beeps(), 1);
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0003.tif"));
        // The failed step still moved the last path to A0002, so this one tries A0001.
        OpenPriorSerialFile();
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0001.tif"));
        QCOMPARE(dialogs.beeps(), 1);
    }

    void recordImageDoesNotMoveTheBrowsingPosition() {
        frmImage* w = f->Shown(f->Path("A0001.tif"));
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        OpenNextFile(); // A0002, selected in the listing
        ShowRecordImage(f->Path("A0003.tif"));
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0003.tif"));
        // Counted from the selected A0002, this gives A0001; counted from the record's image it
        // would give A0002.
        OpenPriorFile();
        QCOMPARE(w->ImageMan1()->FileName(), f->Path("A0001.tif"));
    }
};
FILOMAT_TEST(TestImageBrowsing)
#include "tst_browsing.moc"
