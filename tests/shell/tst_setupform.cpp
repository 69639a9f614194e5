/*
 * Drives the settings dialog the way a user would and compares three things: what its boxes show,
 * what bytes end up in the settings file, and what AppState holds afterwards. A test usually calls
 * open(), which writes or removes the file, runs the start-up and shows the dialog; it then types,
 * clicks and reads the results back. Closed dialogs are deleted later through the event queue, so
 * tests flush that queue before they check that the dialog is gone. The folder and the scripted
 * dialogs are shared by all tests, while init() and cleanup() renew the remaining state around
 * each one.
 */
#include "widgets/dialogs.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/setupform.h"
#include "shellfixture.h"
#include "tests/testmain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {
// A file that cannot be opened and an empty file both give an empty array, so comparisons with
// real content fail in either case.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The dialog is looked up by name in AppState on each call, so no pointer is kept that could
// outlive it. The cast gives null when nothing is registered, which the tests use as the sign that
// the dialog is closed.
SetupForm* loaded() {
    return qobject_cast<SetupForm*>(App().Form("SetupForm"));
}
double twips(int pixels) {
    return Twips::FromPixels(pixels);
}
// A control's place in twips, relative to the dialog's client area.
QRectF placeOf(const QWidget* w) {
    // Mapping to the client area rather than to the direct parent gives boxes inside the frame and
    // boxes outside it one common origin. The control must lie inside that client area, because
    // mapTo needs an ancestor.
    const QPoint p = w->mapTo(w->window()->findChild<QWidget*>("SetupFormClient"), QPoint(0, 0));
    return QRectF(twips(p.x()), twips(p.y()), twips(w->width()), twips(w->height()));
}
} // namespace

class TestSetupForm : public QObject {
    Q_OBJECT
    ProgramFolder folder;
    std::unique_ptr<MDIForm1> form;
    ScriptedDialogs dialogs;
    // Held by pointer so that init() and cleanup() decide when the scripted dialogs are in force;
    // a plain member would last for the whole class.
    std::unique_ptr<ScriptedDialogs::Scope> scope;

    // Start-up on the folder with this settings file (none for a null text), then the dialog.
    SetupForm* open(const QByteArray& ini) {
        // The folder outlives the single test, so a settings file left by an earlier one has to go
        // before the start-up reads it.
        QFile::remove(folder.ini());
        // A null array means no file at all, whereas an empty but non-null one would write an
        // empty file.
        if (!ini.isNull()) folder.writeIni(ini);
        form = StartIn(folder);
        // No database is named here: the start-up's warning about it is not this dialog's.
        App().NoDatabaseWarning = 0;
        SetupForm* f = ShowSetupForm();
        // Lets pending show and layout events run, so that positions and sizes are final when a
        // test measures them.
        QCoreApplication::processEvents();
        return f;
    }
    // Replaces the whole text by key events, as a user would. Delete is pressed separately so that
    // an empty text really clears the box, since keyClicks with no characters sends nothing. The
    // closing comparison catches keys the box did not take; when it fails it leaves this helper,
    // not the calling test.
    void type(SetupForm* f, int entry, const QString& text) {
        f->Entry(entry)->setFocus();
        f->Entry(entry)->selectAll();
        QTest::keyClick(f->Entry(entry), Qt::Key_Delete);
        QTest::keyClicks(f->Entry(entry), text);
        QCOMPARE(f->Entry(entry)->text(), text);
    }
    // Deletions requested with deleteLater() wait for an event loop, and none is running between
    // the steps of a test. Sending the DeferredDelete events by hand carries them out at once.
    void closeAndFlush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void init() {
        dialogs.calls.clear();
        scope = std::make_unique<ScriptedDialogs::Scope>(dialogs);
        // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so the sizes expected below are
        // whole pixels on any screen: 600 twips are 40 pixels and 4215 are 281.
        Twips::SetDpiForTests(96);
    }
    // The order matters: the dialog goes first, then the main window, then the application state
    // they use. The second flush takes deletions requested by the last two steps, and the scope
    // ends after them so that a message raised during teardown still reaches the scripted dialogs.
    void cleanup() {
        if (loaded()) loaded()->close();
        closeAndFlush();
        form.reset();
        ResetAppState();
        closeAndFlush();
        scope.reset();
        Twips::SetDpiForTests(0);
    }

    // Every box with its label: the four of the frame small, the others wide.
    void layout_data() {
        QTest::addColumn<int>("entry"); // -1: Combo1
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("inFrame");
        QTest::newRow("width") << 0 << "Width" << true;
        QTest::newRow("height") << 1 << "Height" << true;
        QTest::newRow("state") << 2 << "State" << true;
        QTest::newRow("scale") << 3 << "Scale" << true;
        QTest::newRow("startup") << -1 << "Startup" << false;
        QTest::newRow("list") << 9 << "MagnificationList" << false;
        QTest::newRow("left") << 5 << "Print Offset Left" << false;
        QTest::newRow("top") << 6 << "Print Offset Top" << false;
        QTest::newRow("options") << 10 << "Options" << false;
        QTest::newRow("drive") << 4 << "Substitute Drive" << false;
        QTest::newRow("fixed") << 7 << "Fixed Path" << false;
    }
    void layout() {
        QFETCH(int, entry);
        QFETCH(QString, label);
        QFETCH(bool, inFrame);
        SetupForm* f = open(QByteArray());
        // The combo box and the entries have different pointer types, so one side is cast to the
        // common base to let the conditional expression compile.
        QWidget* box = entry < 0 ? static_cast<QWidget*>(f->Combo1()) : f->Entry(entry);
        QVERIFY(box);
        QLabel* l = f->LabelOf(entry);
        QVERIFY(l);
        QCOMPARE(l->text(), label);
        QCOMPARE(l->buddy(), box);
        QCOMPARE(box->accessibleName(), label);
        QVERIFY(l->alignment() & Qt::AlignRight);
        const QRectF b = placeOf(box), t = placeOf(l);
        // The label must end where its box starts or before, and share its vertical centre. With
        // equal tops, a height one pixel different would move the centre by 7.5 twips and fail.
        QVERIFY(t.right() <= b.left());
        QCOMPARE(t.center().y(), b.center().y());
        QCOMPARE(b.width(), inFrame ? 600.0 : 4215.0);
        auto* frame = f->findChild<QGroupBox*>("Frame1");
        QCOMPARE(frame->title(), QString("Startup Window"));
        QCOMPARE(frame->isAncestorOf(box), inFrame);
    }

    void window() {
        SetupForm* f = open(QByteArray());
        QCOMPARE(f->windowTitle(), QString("Setup"));
        QVERIFY(f->isWindow());
        QCOMPARE(f->pos(), QPoint(0, 0));
        QCOMPARE(f->size(), Twips::Size(6495, 4515));
        // The entry numbers have a gap at 8, so code that walks them has to expect a null pointer
        // there.
        QVERIFY(!f->Entry(8));
        QCOMPARE(f->OKButton(0)->text(), QString("&OK"));
        QCOMPARE(f->OKButton(1)->text(), QString("&Cancel"));
        QStringList items;
        for (int i = 0; i < f->Combo1()->count(); ++i)
            items << f->Combo1()->itemText(i);
        QCOMPARE(items, QStringList({"None", "Imaging", "Query", "Editing"}));
        auto* exit = f->findChild<QAction*>("mnuExit");
        QCOMPARE(exit->text(), QString("E&xit"));
        QCOMPARE(f->findChild<QMenu*>("mnuFile")->title(), QString("&File"));
        QCOMPARE(f->findChild<QAction*>("mnuOnlineHelp")->text(), QString("Online &Help"));
        // A second show brings the loaded dialog forward, no second one.
        QCOMPARE(ShowSetupForm(), f);
    }

    // Values are not all shown as written: the list loses its trailing blank and the options turn
    // to lower case. Keys absent from the file show their defaults.
    void loadsFileValues_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("boxes"); // Entry 0-7, 9, 10 ("-" for 8)
        QTest::addColumn<int>("startup");
        QTest::newRow("no file") << QByteArray()
                                 << QStringList({"75", "90", "2", "48", "", "0", "0", "", "-",
                                                 "32,48,96,150,200,300", ""})
                                 << 0;
        QTest::newRow("values") << QByteArray("[Windows]\nWidth=62.5\nHeight=4000\nState=1\n"
                                              "Magnification=96\nStartup=3\n"
                                              "MagnificationList=50,100 \nOptions=NoSave PrintAll\n"
                                              "[Print]\nLeftOffset=1.25\nTopOffset=-2\n"
                                              "[Database]\nSubstitution=/mnt/cd\nFixedPath=/srv/\n")
                                << QStringList({"62.5", "4000", "1", "96", "/mnt/cd", "1.25", "-2",
                                                "/srv/", "-", "50,100", "nosave printall"})
                                << 3;
        // The combo box has the indexes 0 to 3, so 7 matches no item and leaves nothing selected.
        // A stored -1 ends in the same state, but a missing key selects item 0.
        QTest::newRow("startup out of range") << QByteArray("[Windows]\nStartup=7\n")
                                              << QStringList({"75", "90", "2", "48", "", "0", "0",
                                                              "", "-", "32,48,96,150,200,300", ""})
                                              << -1;
        QTest::newRow("startup none") << QByteArray("[Windows]\nStartup=-1\n")
                                      << QStringList({"75", "90", "2", "48", "", "0", "0", "", "-",
                                                      "32,48,96,150,200,300", ""})
                                      << -1;
    }
    void loadsFileValues() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, boxes);
        QFETCH(int, startup);
        SetupForm* f = open(ini);
        QStringList shown;
        for (int i = 0; i < SetupForm::EntryCount; ++i)
            shown << (f->Entry(i) ? f->Entry(i)->text() : QString("-"));
        QCOMPARE(shown, boxes);
        QCOMPARE(f->Combo1()->currentIndex(), startup);
    }

    // The dialog shows the file, not values changed since start-up by other means.
    void loadRereadsTheFile() {
        open("[Windows]\nWidth=150\n");
        loaded()->close();
        closeAndFlush();
        // Three different numbers tell the sources apart: 150 from the start-up, 99 in memory and
        // 170 in the file. The box can show 170 only by reading the file again.
        App().WidthSetting = 99;
        folder.writeIni("[Windows]\nWidth=170\n");
        QCOMPARE(ShowSetupForm()->Entry(0)->text(), QString("170"));
    }

    // OK writes the keys in their order, trimmed or as typed, then AppState follows.
    void okWritesInOrder() {
        SetupForm* f = open(QByteArray());
        // Taken before OK is clicked, because these two must not follow the values typed below.
        const int16_t magnification = App().Magnification;
        const QString driveShown = form->Diskdrivebox()->text();
        type(f, 0, " 150 ");
        type(f, 1, "2000");
        type(f, 2, " 1");
        type(f, 3, " 96 ");
        f->Combo1()->setCurrentIndex(2);
        type(f, 9, "32,64,128 ");
        type(f, 10, " NoSave ");
        type(f, 5, " 1.5 ");
        type(f, 6, "0.25cm");
        type(f, 4, " E: ");
        type(f, 7, " /archive/ ");
        QTest::mouseClick(f->OKButton(0), Qt::LeftButton);
        // After this flush f points to a deleted dialog and must not be used until it is assigned
        // again further down.
        closeAndFlush();

        // The blanks typed above show which keys are trimmed. State keeps its leading blank and
        // MagnificationList its trailing one, while the others lose theirs. The file did not
        // exist, so this is also the layout of a new one: a blank line between sections and none
        // after the last.
        QCOMPARE(readFile(folder.ini()),
                 QByteArray("[Windows]\nWidth=150\nHeight=2000\nState= 1\nMagnification=96\n"
                            "Startup=2\nMagnificationList=32,64,128 \nOptions=NoSave\n\n"
                            "[Print]\nLeftOffset=1.5\nTopOffset=0.25cm\n\n"
                            "[Database]\nSubstitution=E:\nFixedPath=/archive/\n"));
        QVERIFY(!loaded());
        QVERIFY(dialogs.messages().isEmpty());
        const AppState& a = App();
        QCOMPARE(a.StartupWidth, int16_t(150));
        QCOMPARE(a.StartupHeight, int16_t(2000));
        QCOMPARE(a.WindowStateSetting, int16_t(1));
        QCOMPARE(a.StartupWindow, int16_t(2));
        // Three numbers fill slots 0 to 2 and slot 3 is empty, which marks the end of the list.
        // The slot is tested before it is dereferenced, and the blank after 128 does not spoil the
        // last number.
        QVERIFY(a.MagnificationList[2] && *a.MagnificationList[2] == 128);
        QVERIFY(!a.MagnificationList[3]);
        QCOMPARE(a.OptionsText, QString("nosave"));
        QCOMPARE(a.PrintOffsetLeft, 1.5f);
        // The leading number counts and the unit behind it is ignored, so "0.25cm" reads as 0.25
        // although the file keeps the text whole.
        QCOMPARE(a.PrintOffsetTop, 0.25f);
        QCOMPARE(a.DriveSubstitution, QString("E:"));
        QCOMPARE(a.FixedPath, QString("/archive/"));
        // The current magnification and the status line wait for the next start-up.
        QCOMPARE(a.Magnification, magnification);
        QCOMPARE(form->Diskdrivebox()->text(), driveShown);

        // Capitals stay in the file and show in lower case next time; no selection is -1.
        f = ShowSetupForm();
        QCOMPARE(f->Entry(10)->text(), QString("nosave"));
        f->Combo1()->setCurrentIndex(-1);
        QTest::mouseClick(f->OKButton(0), Qt::LeftButton);
        // The line breaks on both sides make this match a complete line, so Startup=-10 would not
        // pass.
        QVERIFY(readFile(folder.ini()).contains("\nStartup=-1\n"));
        QVERIFY(readFile(folder.ini()).contains("\nOptions=nosave\n"));
    }

    // No checks: a text that is not a number is stored as typed and reads back as 0; an
    // empty box stores an empty value.
    void textsAreStoredAsTyped() {
        SetupForm* f = open(QByteArray());
        type(f, 0, "wide");
        type(f, 5, "1,5");
        type(f, 6, "");
        type(f, 3, "");
        QTest::mouseClick(f->OKButton(0), Qt::LeftButton);
        const QByteArray ini = readFile(folder.ini());
        QVERIFY(ini.contains("\nWidth=wide\n"));
        QVERIFY(ini.contains("\nLeftOffset=1,5\n"));
        QVERIFY(ini.contains("\nTopOffset=\n"));
        QVERIFY(ini.contains("\nMagnification=\n"));
        QCOMPARE(App().WidthSetting, 0.0f);
        QCOMPARE(App().StartupWidth, int16_t(0));
        // Reading stops at the comma, so "1,5" gives 1 and not 1.5, whereas "wide" has no leading
        // number and gives 0.
        QCOMPARE(App().PrintOffsetLeft, 1.0f);
        QCOMPARE(App().PrintOffsetTop, 0.0f);
        QCOMPARE(App().MagnificationSetting, 0.0f);
        // The file still says "wide"; the box shows the number that text was read as.
        QCOMPARE(ShowSetupForm()->Entry(0)->text(), QString("0"));
    }

    // Other lines of an existing file stay as they were; only the keys' own lines change.
    void okKeepsTheRestOfTheFile() {
        // The old file uses carriage returns, puts Database before Windows, has no Print section
        // and holds keys the dialog does not know. Each of these has to survive the rewrite or be
        // handled by it.
        const QByteArray before =
            "; Filomat\r\n[Database]\r\nDatabase=/data/a.mdb\r\nTable=Letters\r\n"
            "[Windows]\r\nScaleMethod=1\r\nWidth=75\r\n";
        SetupForm* f = open(before);
        type(f, 0, "80");
        QTest::mouseClick(f->OKButton(0), Qt::LeftButton);
        // Width changes on its own line, and missing keys are added at the end of their section in
        // the dialog's order. The missing Print section is appended after a blank line, and added
        // lines take over the file's line endings.
        QCOMPARE(readFile(folder.ini()),
                 QByteArray("; Filomat\r\n[Database]\r\nDatabase=/data/a.mdb\r\nTable=Letters\r\n"
                            "Substitution=\r\nFixedPath=\r\n"
                            "[Windows]\r\nScaleMethod=1\r\nWidth=80\r\nHeight=90\r\nState=2\r\n"
                            "Magnification=48\r\nStartup=0\r\n"
                            "MagnificationList=32,48,96,150,200,300\r\nOptions=\r\n\r\n"
                            "[Print]\r\nLeftOffset=0\r\nTopOffset=0\r\n"));
        QCOMPARE(App().ScaleMethod, int16_t(1));
    }

    // Cancel, File Exit and the close box write nothing and change nothing.
    void closingWritesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("exit") << "exit";
        QTest::newRow("close box") << "close";
    }
    void closingWritesNothing() {
        QFETCH(QString, how);
        // Both edited settings differ from what is typed, so a write or a change in AppState by
        // any of the three ways out would show.
        const QByteArray before = "[Windows]\nWidth=75\nOptions=printall\n";
        SetupForm* f = open(before);
        type(f, 0, "150");
        type(f, 10, "nosave");
        if (how == "cancel")
            QTest::mouseClick(f->OKButton(1), Qt::LeftButton);
        else if (how == "exit")
            f->findChild<QAction*>("mnuExit")->trigger();
        else
            f->close();
        closeAndFlush();
        QVERIFY(!loaded());
        QCOMPARE(readFile(folder.ini()), before);
        QCOMPARE(App().OptionsText, QString("printall"));
        QCOMPARE(App().WidthSetting, 75.0f);
    }

    // A settings file that cannot be written: said so, nothing changed, the dialog stays.
    void failedWriteChangesNothing() {
        SetupForm* f = open(QByteArray());
        // This has to follow open(), which clears the settings file and runs the start-up on the
        // folder before the obstacle is put in place.
        QVERIFY(QDir(folder.dir.path()).mkdir("filomat.ini")); // a folder where the file goes
        type(f, 10, "nosave");
        type(f, 5, "3");
        QTest::mouseClick(f->OKButton(0), Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 1);
        const auto m = dialogs.messages().first();
        QCOMPARE(m.text,
                 QString("Cannot save the settings to %1: it is a folder").arg(folder.ini()));
        QCOMPARE(m.icon, MsgIcon::Exclamation);
        // The same dialog must still be loaded, with the typed text in it, so that the user can
        // try again without losing input.
        QCOMPARE(loaded(), f);
        QCOMPARE(f->Entry(10)->text(), QString("nosave"));
        QCOMPARE(App().OptionsText, QString());
        QCOMPARE(App().PrintOffsetLeft, 0.0f);
        // An empty folder shows that the failed save left no partial file inside it.
        QVERIFY(QDir(folder.ini()).isEmpty());
        // QFile::remove in the next open() cannot delete a folder, so leaving it would block the
        // tests that follow.
        QDir(folder.dir.path()).rmdir("filomat.ini");
    }

    // Set&up, Set&up Preferences on the main window opens the dialog.
    void mainMenuOpensIt() {
        open(QByteArray());
        // The dialog that open() shows is closed first; otherwise the checks below would pass even
        // if the menu did nothing.
        loaded()->close();
        closeAndFlush();
        form->findChild<QAction*>("mnuSetuppref")->trigger();
        QVERIFY(loaded());
        QVERIFY(loaded()->isVisible());
    }
};
FILOMAT_TEST(TestSetupForm)
#include "tst_setupform.moc"
