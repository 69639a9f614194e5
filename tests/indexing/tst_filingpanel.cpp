// The filing panel's set-up from the settings file, its check boxes and name commands,
// and the document directory window.
#include "filing_fixture.h"
#include "indexing/savedirform.h"
#include "widgets/filelists.h"
#include "system/profile.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QComboBox>

// Opens the entry window through the scripted fixture, works the filing panel and the directory
// window as a clerk would, and compares widgets, App() and the raw settings file. Stored settings
// count only if written before the entry window opens, because the panel takes its directory, type
// and check boxes from them as it loads. Choices made later reach the file through a click on
// Auto-Dub or on the directory window's OK. Messages and beeps are collected by the fixture's
// dialogs, so a test can also show that nothing was said.
class TestFilingPanel : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT

    void Setting(const QString& key, const QString& value) {
        // A failed QVERIFY leaves only this helper: the calling test is marked as failed but still
        // runs on.
        QVERIFY(Profile::Write("EditSetup", key, value, App().IniFile));
    }
    // The value of the key as the settings file shows it, "none" when it is not there.
    QString Stored(const QString& key) {
        // The '=' belongs to the prefix so that a longer key starting with the same letters does
        // not match. Section headings are not looked at: the first line with this key wins,
        // whatever section it stands in.
        const QString prefix = key + '=';
        // Reading the bytes instead of asking Profile keeps the leading space of values such as "
        // 1" visible to the tests.
        for (const QString& line :
             QString::fromUtf8(FilingFixture::Bytes(App().IniFile)).split('\n'))
            if (line.startsWith(prefix)) return line.mid(prefix.size()).remove('\r');
        // An empty stored value comes back as "", so "none" tells a missing key from a blank one.
        return QStringLiteral("none");
    }

private slots:
    void init() { Start(); }
    void cleanup() { Stop(); }

    // The first three columns are the stored text, the others what the panel must show. Numbers
    // appear both with the leading space the panel itself writes (" 0") and without it ("13").
    void setupFromSettings_data() {
        QTest::addColumn<QString>("destFile");
        QTest::addColumn<QString>("fileType"); // "" leaves the key out
        QTest::addColumn<QString>("autoDub");
        QTest::addColumn<QString>("dirbox");
        QTest::addColumn<QString>("destDirectory");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("commitNew");
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("dubbed");
        // The label drops the closing slash while DestDirectory keeps it.
        QTest::newRow("tif") << "/docs/"
                             << " 0"
                             << " 1"
                             << "/docs"
                             << "/docs/"
                             << "File Name (TIF)"
                             << "&Commit &New" << true << true;
        // A directory stored without its closing slash gains one in DestDirectory, so a file name
        // can be appended directly. COPY hides the append button and renames the other one.
        QTest::newRow("COPY") << "/docs"
                              << "13"
                              << "0"
                              << "/docs"
                              << "/docs/"
                              << "File Name (COPY)"
                              << "&Copy" << false << false;
        // Loading type 14 from the settings leaves the append button visible, whereas choosing it
        // in the directory window hides it; see directoryWindowOk.
        QTest::newRow("TIFF shows append") << "/Docs/Mixed"
                                           << "14"
                                           << ""
                                           << "/Docs/Mixed"
                                           << "/Docs/Mixed/"
                                           << "File Name (TIFF)"
                                           << "&Commit &New" << true << false;
        // The root is the one path whose slash must not be stripped for the label, as nothing
        // would be left.
        QTest::newRow("root") << "/"
                              << "1"
                              << ""
                              << "/"
                              << "/"
                              << "File Name (BMP)"
                              << "&Commit &New" << true << false;
        // "/archive/" has 9 characters, so the label must show 159 and DestDirectory 160 with its
        // closing slash.
        const QString deep = "/archive/" + QString(150, 'd'); // read whole, no buffer cut
        QTest::newRow("150-character directory") << deep + "/"
                                                 << " 0"
                                                 << ""
                                                 << deep << deep + "/"
                                                 << "File Name (TIF)"
                                                 << "&Commit &New" << true << false;
        // With no keys stored the type stays at the 3 set by the test, hence DCX, and the
        // directory stays empty.
        QTest::newRow("no type keeps the last") << ""
                                                << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "File Name (DCX)"
                                                << "&Commit &New" << true << false;
        // The format list has 15 entries, 0 to 14, so 40 is ignored without a message and type 3
        // stays.
        QTest::newRow("type out of range") << ""
                                           << "40"
                                           << ""
                                           << ""
                                           << ""
                                           << "File Name (DCX)"
                                           << "&Commit &New" << true << false;
    }
    void setupFromSettings() {
        QFETCH(QString, destFile);
        QFETCH(QString, fileType);
        QFETCH(QString, autoDub);
        QFETCH(QString, dirbox);
        QFETCH(QString, destDirectory);
        QFETCH(QString, label);
        QFETCH(QString, commitNew);
        QFETCH(bool, append);
        QFETCH(bool, dubbed);
        // Has to precede OpenEntry. A value other than 0 lets the last two rows tell a kept type
        // from a fall back to the first format.
        App().DestFileTypeIndex = 3; // chosen earlier in this run
        // An empty column writes nothing, so the key is absent rather than present with a blank
        // value.
        if (!destFile.isEmpty()) Setting("DestFile", destFile);
        if (!fileType.isEmpty()) Setting("FileType", fileType);
        if (!autoDub.isEmpty()) Setting("AutoDub", autoDub);
        QVERIFY(fx->OpenEntry());
        FilingFrame* panel = fx->Panel();
        QCOMPARE(panel->Dirbox()->text(), dirbox);
        QCOMPARE(App().DestDirectory, destDirectory);
        QCOMPARE(panel->Fileboxlabel()->text(), label);
        QCOMPARE(panel->Confirmbutton(0)->text(), commitNew);
        // isVisibleTo asks whether the button would show along with its panel, so the result does
        // not depend on the windows above being on screen.
        QCOMPARE(panel->Confirmbutton(1)->isVisibleTo(panel), append);
        QCOMPARE(panel->AutoDubChecked(), dubbed);
        QVERIFY(!panel->AutoDelChecked());
        QVERIFY(dialogs.messages().isEmpty());
    }

    void autoDelWarnsAndRenamesCommitNew_data() {
        // Only the format differs on the way in; the other columns are the first button's caption
        // after the first and the second click.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("unticked");
        // A copy whose source is then deleted is a move, and the caption follows the check box.
        QTest::newRow("COPY") << 13 << "&Move"
                              << "&Copy";
        QTest::newRow("tif") << 0 << "Commit &New"
                             << "Commit &New";
    }
    void autoDelWarnsAndRenamesCommitNew() {
        QFETCH(int, format);
        QFETCH(QString, ticked);
        QFETCH(QString, unticked);
        QVERIFY(fx->OpenEntry());
        // The format is chosen before the click because the caption depends on it as well as on
        // the check box.
        fx->Choose(fx->docs + '/', format);
        QCheckBox* box = fx->Panel()->Autodelete();
        // Queued before the click, since the message is answered while click() is still running.
        dialogs.answer(MsgResult::Cancel); // the answer changes nothing
        box->click();
        QVERIFY(box->isChecked());
        QCOMPARE(dialogs.messages().size(), 1);
        const auto m = dialogs.messages()[0];
        QCOMPARE(m.text,
                 QStringLiteral(
                     "Auto-Delete is activated.  The source files will be deleted automatically."));
        QCOMPARE(m.title, QStringLiteral("Auto-Delete"));
        QCOMPARE(m.icon, MsgIcon::Exclamation);
        QCOMPARE(m.buttons, MsgButtons::OKCancel);
        QCOMPARE(box->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
        QCOMPARE(fx->Panel()->Confirmbutton(0)->text(), ticked);
        box->click();
        // The count is still 1: unticking asks nothing.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(box->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(fx->Panel()->Confirmbutton(0)->text(), unticked);
    }

    void autoDubIsStoredAtEachClick() {
        Editform* form = fx->OpenEntry();
        // The dubbed name is taken from this box: directory and extension go and the letters are
        // raised, so img00017.tif gives IMG00017.
        form->ImagefileBox()->setText("/scan/img00017.tif");
        FilingFrame* panel = fx->Panel();
        panel->Autodub()->click();
        QCOMPARE(panel->Filenamebox()->text(), QStringLiteral("IMG00017"));
        QCOMPARE(Stored("AutoDub"), QStringLiteral(" 1"));
        // The numeric reader accepts the leading space that the line above found in the file.
        QCOMPARE(Profile::ReadNumber("EditSetup", "AutoDub", "0", 5, App().IniFile), 1.0);
        panel->Autodub()->click();
        // Unticking empties the name box, and the setting is then stored as " 0" rather than
        // removed.
        QCOMPARE(panel->Filenamebox()->text(), QString());
        QCOMPARE(Stored("AutoDub"), QStringLiteral(" 0"));
    }

    void nameCommands() {
        Editform* form = fx->OpenEntry();
        FilingFrame* panel = fx->Panel();
        // LONGNAME1 has nine characters, one more than can be typed into the name box. Dub empties
        // the box instead of cutting the name to eight or leaving "keep".
        form->ImagefileBox()->setText("/scan/LONGNAME1.TIF");
        panel->Filenamebox()->setText("keep");
        panel->Dubbutton()->click();
        QCOMPARE(panel->Filenamebox()->text(), QString());
        // The digits 99999999 plus 1 carry into a ninth digit, so the name grows from 10 to 11
        // characters.
        panel->Filenamebox()->setText("AB99999999");
        panel->Nextnumberbox()->click();
        QCOMPARE(panel->Filenamebox()->text(), QStringLiteral("AB100000000")); // may grow past 8
        QCOMPARE(App().FileNameBoxText, QStringLiteral("AB100000000"));
        // Without digits there is nothing to count up: the name stays and a beep is given.
        panel->Filenamebox()->setText("ABC");
        panel->Nextnumberbox()->click();
        QCOMPARE(panel->Filenamebox()->text(), QStringLiteral("ABC"));
        QCOMPARE(dialogs.beeps(), 1);
        // A blank name is passed over silently, so the beep count does not move.
        panel->Filenamebox()->setText("  ");
        panel->Nextnumberbox()->click();
        QCOMPARE(dialogs.beeps(), 1);
    }

    void typingStopsAtEightCharacters() {
        fx->OpenEntry();
        fx->Choose(fx->docs + '/', 0);
        QLineEdit* box = fx->Panel()->Filenamebox();
        box->clear();
        // Ten keys are sent and the last two are dropped. The limit holds for typing only:
        // nameCommands sets longer names through setText.
        QTest::keyClicks(box, "ABCDE12345");
        QCOMPARE(box->text(), QStringLiteral("ABCDE123"));
    }

    void incrementImageFile() {
        Editform* form = fx->OpenEntry();
        // The count goes up inside the path, with the zeros and the extension kept: 000017 becomes
        // 000018.
        form->ImagefileBox()->setText("/d/AB000017.TIF");
        Indexing().IncrementImageFile();
        QCOMPARE(form->ImagefileBox()->text(), QStringLiteral("/d/AB000018.TIF"));
        // A name of the single digit 1 is refused with a beep and the path is left alone. The
        // total of one beep also shows that the first call was silent.
        form->ImagefileBox()->setText("/1.TIF");
        Indexing().IncrementImageFile();
        QCOMPARE(form->ImagefileBox()->text(), QStringLiteral("/1.TIF"));
        QCOMPARE(dialogs.beeps(), 1);
    }

    // The document directory window.
    void directoryWindowStandsLeftOfTheEntryWindow() {
        Editform* form = fx->OpenEntry();
        // Moved before the directory window opens, because that window takes its place from the
        // entry window's position.
        form->move(700, 10);
        Savedirform* w = Savedirform::ShowWindow();
        QWidget* frame = w->parentWidget();
        QCOMPARE(frame->width(), Twips::ToPixels(2715));
        QVERIFY(frame->height() >= Twips::ToPixels(4695));
        // The buttons at the foot of the window are inside it, below the menu bar.
        for (QPushButton* button : {w->OKbutton(), w->Closebutton()}) {
            // Button coordinates are relative to their own parent, so they are mapped to the frame
            // before the rectangles are compared.
            const QRect inFrame(button->mapTo(frame, QPoint(0, 0)), button->size());
            QVERIFY(frame->rect().contains(inFrame));
        }
        // One pixel column stays free between the windows: a frame 200 wide would start at 499,
        // end at 698 and leave 699 empty.
        QCOMPARE(frame->pos(), QPoint(700 - frame->width() - 1, 10));
        // The position in this list is the number stored as FileType, so order and count matter to
        // existing settings files.
        QCOMPARE(w->Formatlist()->count(), 15);
        QCOMPARE(w->Formatlist()->itemText(13), QStringLiteral("COPY"));
    }

    // Of these formats only dcx and tif offer the append button after OK.
    void directoryWindowOk_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("commitNew");
        QTest::newRow("COPY") << 13 << false << "&Copy";
        QTest::newRow("dcx") << 3 << true << "&Commit &New";
        QTest::newRow("tif") << 0 << true << "&Commit &New";
        QTest::newRow("TIFF") << 14 << false << "&Commit &New";
        QTest::newRow("bmp") << 1 << false << "&Commit &New";
    }
    void directoryWindowOk() {
        QFETCH(int, format);
        QFETCH(bool, append);
        QFETCH(QString, commitNew);
        fx->OpenEntry();
        Savedirform* w = Savedirform::ShowWindow();
        w->Dir1()->SetPath(fx->docs);
        QCOMPARE(w->Directorybox()->text(), fx->docs + '/');
        w->Formatlist()->setCurrentIndex(format);
        w->OKbutton()->click();
        QCOMPARE(App().DestDirectory, fx->docs + '/');
        // Runs the pending deferred deletions now, as no event loop turns between the click and
        // the lookup of the form.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!App().Form("Savedirform"));
        FilingFrame* panel = fx->Panel();
        QCOMPARE(panel->Dirbox()->text(), fx->docs);
        QCOMPARE(panel->Confirmbutton(1)->isVisibleTo(panel), append);
        QCOMPARE(panel->Confirmbutton(0)->text(), commitNew);
        QCOMPARE(panel->Fileboxlabel()->text(),
                 "File Name (" + App().FileTypeNames[format].toUpper() + ")");
        QCOMPARE(App().DestFileType, App().FileTypeNames[format]);
        // The directory is stored without its closing slash and the type with a leading space,
        // both of which setupFromSettings shows being read back.
        QCOMPARE(Stored("DestFile"), fx->docs);
        QCOMPARE(Stored("FileType"), " " + QString::number(format));
        // The stored choice comes back when the entry window loads again.
        App().Unload("Editform");
        // The old entry window has to be gone before ShowEditform, so that a new one loads and
        // reads the settings.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Cleared so that the directory found below can only have come from the settings file.
        App().DestDirectory.clear();
        Indexing().ShowEditform();
        QCOMPARE(App().DestDirectory, fx->docs + '/');
        QCOMPARE(fx->Panel()->Dirbox()->text(), fx->docs);
    }

    // With no directory set the window chooses none: filing is refused rather than
    // going to the root; the root itself can be chosen.
    void directoryWindowRootAndNoDirectory() {
        fx->OpenEntry();
        fx->Show(fx->Scan("IMG1.TIF"));
        Savedirform* w = Savedirform::ShowWindow();
        QCOMPARE(w->Directorybox()->text(), QString());
        QCOMPARE(App().DestDirectory, QString());
        w->Closebutton()->click();
        QCOMPARE(App().DestDirectory, QString());
        // With a scan shown and a name given, the directory is the only thing still lacking.
        fx->Panel()->Filenamebox()->setText("A1");
        fx->Panel()->CommitNew();
        QCOMPARE(dialogs.messages().last().text, QStringLiteral("Please specify directory."));
        // This is the path an empty directory joined to the name by a slash would give.
        QVERIFY(!QFileInfo::exists("/A1.tif"));
        QCOMPARE(App().RecordCommandFailed, int16_t(1));

        w = Savedirform::ShowWindow();
        w->Dir1()->SetPath("/");
        QCOMPARE(w->Directorybox()->text(), QStringLiteral("/"));
        w->Ok();
        QCOMPARE(fx->Panel()->Dirbox()->text(), QStringLiteral("/"));
        QCOMPARE(App().DestDirectory, QStringLiteral("/"));
        QCOMPARE(Stored("DestFile"), QStringLiteral("/"));
        // Only the path is worked out, so the test writes nothing to the real root. It also shows
        // that the slash is not doubled.
        QCOMPARE(TargetPath(App().DestDirectory, "A1", "tif", "/s/x.tif").path,
                 QStringLiteral("/A1.tif"));
    }

    // Browsing and then Close changes nothing: the label, DestDirectory and the next
    // filing keep the directory the clerk chose before.
    void directoryWindowCloseStoresNothing() {
        fx->OpenEntry();
        const QString scan = fx->Scan("IMG1.TIF");
        fx->Show(scan);
        fx->Choose(fx->docs + '/', 3); // chosen earlier in this run; no FileType stored
        Savedirform* w = Savedirform::ShowWindow();
        // The window opens with the current format selected, even though it was never stored.
        QCOMPARE(w->Formatlist()->currentIndex(), 3);
        w->Dir1()->SetPath(fx->scans);
        QCOMPARE(w->Directorybox()->text(), fx->scans + '/');
        w->Formatlist()->setCurrentIndex(1);
        w->Closebutton()->click();
        // Both keys are still missing, so neither the browsing nor the earlier choice reached the
        // settings file.
        QCOMPARE(Stored("DestFile"), QStringLiteral("none"));
        QCOMPARE(Stored("FileType"), QStringLiteral("none"));
        QCOMPARE(App().DestFileType, QStringLiteral("dcx"));
        QCOMPARE(App().DestDirectory, fx->docs + '/');
        QCOMPARE(fx->Panel()->Dirbox()->text(), fx->docs);
        fx->Panel()->Filenamebox()->setText("ABC00001");
        fx->Panel()->CommitNew();
        QVERIFY(dialogs.messages().isEmpty());
        // The type is still dcx and the file lands in docs, although bmp and the scans directory
        // were selected when the window closed.
        QCOMPARE(QDir(fx->docs).entryList(QDir::Files), QStringList{"ABC00001.dcx"});
        QCOMPARE(QDir(fx->scans).entryList(QDir::Files), QStringList{"IMG1.TIF"});
    }

    void directoryWindowOpensFromThePanel_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("file-name box without a directory") << 0;
        QTest::newRow("...") << 1;
        QTest::newRow("directory label") << 2;
    }
    void directoryWindowOpensFromThePanel() {
        QFETCH(int, way);
        fx->OpenEntry();
        FilingFrame* panel = fx->Panel();
        // For the first way the empty directory is the trigger: focus on the name box then opens
        // the window.
        App().DestDirectory.clear();
        if (way == 0) {
            panel->Filenamebox()->setFocus();
            // Lets the pending events caused by the focus change be handled before the form is
            // looked up.
            QApplication::processEvents();
        } else if (way == 1) {
            panel->Browsebutton()->click();
        } else {
            QTest::mouseClick(panel->Dirbox(), Qt::LeftButton);
        }
        QVERIFY(App().Form("Savedirform"));
    }
};

FILOMAT_TEST(TestFilingPanel)
#include "tst_filingpanel.moc"
