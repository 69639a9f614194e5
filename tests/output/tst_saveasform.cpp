/*
 * Drives the Save As dialog through its widgets, then decodes the written files again to check
 * them. Every test but the first starts from Open(), which shows source.tif, loads the dialog and
 * points it at the fixture's folder. Button 0 saves, button 1 appends and button 2 cancels. The
 * fixture's dialogs record each message box instead of waiting for a user, so a message count of 0
 * stands for a save that went through without a word. Each _data function feeds rows to the test
 * of the same name, and every row gets its own fixture.
 */
#include "output/saveasform.h"
#include "output/saveasname.h"
#include "outputfixture.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"
#include "tests/testmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

// The Save As dialog writing the shown image: formats, appended pages, the name rules.
class TestSaveasform : public QObject {
    Q_OBJECT
    std::unique_ptr<OutputFixture> f;

    // The shown image: 64 x 48 pixels, the left half black.
    QString Source() {
        const QString path = f->Path("source.tif");
        ImagePage page = OutputFixture::WhitePage(64, 48, 200, 200);
        // Only x below 32 of 64 is set, so the picture is not the same left to right: a blank,
        // inverted or mirrored result would fail the pixel comparisons.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 32; ++x)
                page.image.setPixel(x, y, 1);
        Codecs::WritePage(path, page, false, "tif");
        return path;
    }
    Saveasform* Open() {
        f->Shown(Source());
        Saveasform* d = Saveasform::ShowWindow();
        // Set after ShowWindow() because loading puts the folder list on the current directory;
        // without this line the saves would land in the program's working folder.
        d->Dir1()->SetPath(f->Dir());
        return d;
    }
    // Picks a type as a user would. QComboBox::setCurrentIndex() does not emit activated(), so
    // TypeChosen() is called directly. The type must be in the list: findText() gives -1 for an
    // unknown one.
    void Choose(Saveasform* d, const QString& type) {
        const int i = d->Typelist()->findText(type);
        d->Typelist()->setCurrentIndex(i);
        d->TypeChosen(i);
    }
    // Decodes one page, counted from 0. Both sides of a comparison go through Format_RGB32 because
    // QImage's equality also compares the pixel format, which differs between file types even
    // where the colours agree.
    static QImage Pixels(const QString& path, int page = 0) {
        return Codecs::Open(path)->ReadPage(page).image.convertToFormat(QImage::Format_RGB32);
    }
    // The expected picture comes from the image component, not from source.tif, so a test compares
    // the file with what is shown on screen.
    static QImage SourcePixels() {
        return App().CurrentImage->ImageMan1()->CurrentImage().convertToFormat(
            QImage::Format_RGB32);
    }
    // A file that cannot be opened reads as empty, so a comparison with "kept" fails in the usual
    // way.
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() { f = std::make_unique<OutputFixture>(); }
    // The form goes first: a save or Cancel only hides it, so it would otherwise stay loaded into
    // the next test with its old name and type, and outlive the fixture it was shown from.
    void cleanup() {
        App().Unload("Saveasform");
        f.reset();
    }

    // Does not use Open(), which would replace the starting folder that is checked here.
    void loadStartsOnTifInTheCurrentFolder() {
        f->Shown(Source());
        Saveasform* d = Saveasform::ShowWindow();
        QCOMPARE(SaveAsTypes().size(), d->Typelist()->count());
        QCOMPARE(d->Typelist()->currentText(), QString("*.tif"));
        QCOMPARE(d->Filenamebox()->text(), QString("*.tif"));
        QCOMPARE(d->File1()->Pattern(), QString("*.tif"));
        QCOMPARE(d->Dir1()->Path(), FileLists::CleanPath(QDir::currentPath()));
        QCOMPARE(d->Label3()->text(), d->Dir1()->Path());
        QVERIFY(d->Thebutton(1)->isVisibleTo(d));
        QCOMPARE(d->size(), Twips::Size(6645, 3855)); // a row for a PDF's text, one for progress
        QVERIFY(!d->Searchable()->isVisibleTo(d)); // offered for PDF names only
    }

    void savesEachType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("lossless");
        for (const char* t : {"*.bmp", "*.gif", "*.tif", "*.pcx", "*.dcx", "*.pdf"})
            QTest::newRow(t) << QString(t) << true;
        QTest::newRow("*.jpg") << "*.jpg" << false;
        QTest::newRow("*.eps") << "*.eps" << false;
    }
    void savesEachType() {
        QFETCH(QString, type);
        QFETCH(bool, lossless);
        Saveasform* d = Open();
        d->Filenamebox()->setText("scan");
        Choose(d, type);
        // The last three characters of the type are the extension: "*.gif" gives "gif", so "scan"
        // becomes "scan.gif".
        const QString name = "scan." + type.right(3);
        QCOMPARE(d->Filenamebox()->text(), name);
        QCOMPARE(d->Thebutton(1)->isVisibleTo(d), type == "*.tif" || type == "*.dcx" || type == "*.pdf");
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QVERIFY(!d->isVisible()); // hidden, not closed
        QCOMPARE(App().Form("Saveasform"), d);
        const QString path = f->Path(name);
        std::unique_ptr<ImageSource> saved = Codecs::Open(path);
        QCOMPARE(saved->PageCount(), 1);
        // Formats are compared by their first three letters. JPEG needs its own case because its
        // format name starts with "JPE" while the extension gives "JPG".
        QCOMPARE(saved->Format().left(3),
                 type == "*.jpg" ? QString("JPE") : type.right(3).toUpper());
        // Lossy JPEG can only be held to its size. EPS enters neither branch: for it the page
        // count and the format are the whole check.
        if (lossless)
            QCOMPARE(Pixels(path), SourcePixels());
        else if (type == "*.jpg")
            QCOMPARE(Pixels(path).size(), QSize(64, 48));
    }

    // Filing into a TIFF archive leaves "EXTENSION = TIF" on the image component; a
    // Save As after it still writes the format of the name given.
    void optionsOfAnEarlierSaveDoNotChangeTheFormat() {
        Saveasform* d = Open();
        App().CurrentImage->ImageMan1()->SetSaveOptions("EXTENSION = TIF");
        d->Filenamebox()->setText("scan");
        Choose(d, "*.pcx");
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(Codecs::Open(f->Path("scan.pcx"))->Format(), QString("PCX"));
        QCOMPARE(Pixels(f->Path("scan.pcx")), SourcePixels());
    }

    // The upper-case row shows that the extension is recognised in either case.
    void appendAddsAPage_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("tif") << "book.tif";
        QTest::newRow("dcx") << "BOOK.DCX";
    }
    void appendAddsAPage() {
        QFETCH(QString, name);
        Saveasform* d = Open();
        d->Filenamebox()->setText(name);
        d->Thebutton(0)->click(); // the first page, a new file
        // The first save hid the dialog, so it is shown again; the name typed before is still in
        // the box. One save and two appends make the 3 pages expected below, and no question about
        // replacing the file is asked.
        Saveasform::ShowWindow();
        d->Thebutton(1)->click();
        d->Thebutton(1)->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        const QString path = f->Path(name);
        QCOMPARE(Codecs::Open(path)->PageCount(), 3);
        for (int p = 0; p < 3; ++p)
            QCOMPARE(Pixels(path, p), SourcePixels());
    }

    // The rows also fix the order of the two checks. "scan.*" holds a wildcard but is told about
    // the format, because its extension is not three characters long; "*.tif" passes that check
    // and so reaches the wildcard message.
    void refusesNamesWithoutAFormatExtension_data() {
        const QString format = "Please specify the File Format (file extension).";
        const QString wildcard = "Please enter a file name without wildcards (* or ?).";
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("four characters") << "scan.jpeg" << format;
        QTest::newRow("an earlier full stop") << "my.scan.tif" << format;
        QTest::newRow("the star of *.*") << "scan.*" << format;
        QTest::newRow("no full stop") << "scan" << format;
        QTest::newRow("the type as the name") << "*.tif" << wildcard;
        QTest::newRow("a question mark") << "sc?n.tif" << wildcard;
    }
    void refusesNamesWithoutAFormatExtension() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Saveasform* d = Open();
        QCOMPARE(d->Filenamebox()->text(), QString("*.tif")); // as the dialog loads
        d->Filenamebox()->setText(name);
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].text, message);
        QCOMPARE(f->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(d->isVisible());
        // A refused name must not create a file, not even an empty one.
        QCOMPARE(QDir(f->Dir()).entryList(QDir::Files), QStringList{"source.tif"});
    }

    // The name is cut at its first full stop and given the type's extension, so "a.b.c" with
    // "*.dcx" becomes "a.dcx". A blank name takes the whole type, "*.gif". Choosing "*.*" gives
    // "scan.*", a name that a save then refuses.
    void typeChoiceRewritesTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("scan.tif, gif") << "scan.tif"
                                       << "*.gif"
                                       << "scan.gif";
        QTest::newRow("scan, pcx") << "scan"
                                   << "*.pcx"
                                   << "scan.pcx";
        QTest::newRow("empty, gif") << "  "
                                    << "*.gif"
                                    << "*.gif";
        QTest::newRow("scan.tif, *.*") << "scan.tif"
                                       << "*.*"
                                       << "scan.*";
        QTest::newRow("a.b.c, dcx") << "a.b.c"
                                    << "*.dcx"
                                    << "a.dcx";
    }
    void typeChoiceRewritesTheName() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        Saveasform* d = Open();
        d->Filenamebox()->setText(name);
        Choose(d, type);
        QCOMPARE(d->Filenamebox()->text(), expected);
        // The Append button must follow the rewritten name, not the one typed before the choice.
        QCOMPARE(d->Thebutton(1)->isVisibleTo(d), OffersAppend(expected));
        QCOMPARE(d->File1()->Pattern(), type);
    }

    void aWholePathIsSavedWhereItSays() {
        Saveasform* d = Open();
        QVERIFY(QDir(f->Dir()).mkdir("archive"));
        const QString path = f->Path("archive/SCAN.TIF");
        // The blanks are there for the next check only: the extension is tested on the text as
        // typed, and the trailing blank spoils it. The path is then set again without them.
        d->Filenamebox()->setText("  " + path + " ");
        QVERIFY(!HasFormatExtension(d->Filenamebox()->text())); // blanks count in the check
        d->Filenamebox()->setText(path);
        // A folder name with a full stop fails the check, as any earlier full stop does.
        QVERIFY(!f->Dir().contains('.'));
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(Pixels(path), SourcePixels());
        // SaveTarget() itself trims the name, and a folder that already ends in a slash does not
        // get a second one.
        QCOMPARE(SaveTarget(" scan.tif ", "/data/"), QString("/data/scan.tif"));
    }

    // A colon is a character of the name: the file goes into the folder shown, not into
    // the program's working folder.
    void aNameWithAColonGoesIntoTheFolderShown() {
        Saveasform* d = Open();
        const QString elsewhere = QDir::currentPath() + "/scan:1.tif";
        // Checked before the save too, so that a file left in the working folder by something else
        // is not taken for this test's result.
        QVERIFY(!QFileInfo::exists(elsewhere));
        d->Filenamebox()->setText("scan:1.tif");
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 0);
        QCOMPARE(Pixels(f->Path("scan:1.tif")), SourcePixels());
        QVERIFY(!QFileInfo::exists(elsewhere));
        // "D:" is not read as a drive either: the whole text is joined to the folder.
        QCOMPARE(SaveTarget("D:SCAN.TIF", "/data"), QString("/data/D:SCAN.TIF"));
    }

    void replacingAnExistingFileIsAsked_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(MsgResult::Yes);
        QTest::newRow("No") << int(MsgResult::No);
    }
    void replacingAnExistingFileIsAsked() {
        QFETCH(int, answer);
        Saveasform* d = Open();
        const QString path = f->Path("old.bmp");
        {
            // The inner scope closes the file, which flushes "kept" to disk before the dialog
            // looks at it.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("kept");
        }
        d->Filenamebox()->setText("old.bmp");
        // The answer has to be queued before the click, because the question is asked and answered
        // inside click().
        f->dialogs.answer(MsgResult(answer));
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].text, QString("File already exists.  OK to replace it?"));
        QCOMPARE(f->dialogs.messages()[0].buttons, MsgButtons::YesNo);
        QCOMPARE(f->dialogs.messages()[0].icon, MsgIcon::Question);
        if (MsgResult(answer) == MsgResult::Yes) {
            QCOMPARE(Pixels(path), SourcePixels());
            QVERIFY(!d->isVisible());
        } else {
            QCOMPARE(Bytes(path), QByteArray("kept"));
            QVERIFY(d->isVisible());
        }
        // Nothing is left beside the target.
        QCOMPARE(QDir(f->Dir()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void aFailedSaveShowsItsErrorAndStays() {
        Saveasform* d = Open();
        // The folder "missing" is never made, so the name passes the checks and it is the writing
        // that fails.
        d->Filenamebox()->setText(f->Path("missing/scan.tif"));
        d->Thebutton(0)->click();
        QCOMPARE(f->dialogs.messages().size(), 1);
        QCOMPARE(f->dialogs.messages()[0].icon, MsgIcon::Exclamation);
        QVERIFY(d->isVisible());
        // Cancel hides; the next opening finds the name as it was left.
        d->Thebutton(2)->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(Saveasform::ShowWindow(), d);
        QCOMPARE(d->Filenamebox()->text(), f->Path("missing/scan.tif"));
    }
};

// The .moc file is included after this because a class with Q_OBJECT defined in a .cpp file needs
// its generated code in the same translation unit.
FILOMAT_TEST(TestSaveasform)
#include "tst_saveasform.moc"
