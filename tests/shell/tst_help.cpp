/*
 * Checks the TechInfo, help and support operations against a started main window, and reads the
 * results from scripted dialogs or from the forms registered in App(). Each test gets a new main
 * window from init(), and cleanup() takes it down together with the application state. The help
 * file is absent when a test begins, so the tests that need it call writeHelp() first.
 */
#include "widgets/dialogs.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/helpcommands.h"
#include "shell/helpviewer.h"
#include "shell/mdiform1.h"
#include "shell/ports/shellport.h"
#include "shell/support.h"
#include "shellfixture.h"
#include "tests/testmain.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>

class TestHelp : public QObject {
    Q_OBJECT
    ProgramFolder folder;
    std::unique_ptr<MDIForm1> form;

    // Looks the form up afresh on each call; null when none is registered under the name or it is
    // of another type.
    HelpViewer* viewer() const { return qobject_cast<HelpViewer*>(App().Form("HelpViewer")); }
    void writeHelp() const {
        QFile f(folder.dir.filePath("filomat.html"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Filomat User's Guide</title></head><body>Guide</body></html>");
    }

private slots:
    // A database is chosen, so that no message box waits on the main window's activation.
    void initTestCase() {
        folder.writeIni("[Database]\nDatabase=/data/archive.db\nTable=Letters\n");
    }
    void init() {
        // The folder is shared by all tests of the class, so a help file written by an earlier one
        // has to go.
        QFile::remove(folder.dir.filePath("filomat.html"));
        form = StartIn(folder);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        form.reset();
        ResetAppState();
        // Delivers pending deleteLater() requests by hand, so that no closed window lives on into
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void techInfo() {
        ScriptedDialogs dialogs;
        // Declared after the dialogs, so the scope ends before the object it refers to is
        // destroyed.
        ScriptedDialogs::Scope scope(dialogs);
        QCOMPARE(TechInfoText(), QString("Application: Quarvia Filomat 5.0  (15-Feb-97)"));
        ShellOps().ShowTechInfo();
        QCOMPARE(dialogs.messages().size(), 1);
        const auto m = dialogs.messages().first();
        QCOMPARE(m.text, QString("Application: Quarvia Filomat 5.0  (15-Feb-97)"));
        QCOMPARE(m.title, QString("TechInfo"));
        QCOMPARE(m.icon, MsgIcon::Information);
        QCOMPARE(m.buttons, MsgButtons::OK);
    }

    // Online help sends F1 to the active window; F1 anywhere opens the viewer.
    void onlineHelpOpensViewer() {
        writeHelp();
        ScriptedDialogs dialogs;
        // With this set the key must take effect as well as be recorded, which is what opens the
        // viewer below.
        dialogs.deliverKeys = true;
        ScriptedDialogs::Scope scope(dialogs);
        auto* edit = new QLineEdit(form.get());
        edit->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The box has the focus, so the key would land here if the help did not take it.
        edit->setFocus();
        ShellOps().ShowHelp();
        QCOMPARE(dialogs.calls.size(), 1);
        QCOMPARE(dialogs.calls.first().kind, QString("SendKey"));
        QCOMPARE(dialogs.calls.first().key, int(Qt::Key_F1));
        QVERIFY(viewer());
        QVERIFY(viewer()->isVisible());
        QCOMPARE(viewer()->Browser()->documentTitle(), QString("Filomat User's Guide"));
        QVERIFY(edit->text().isEmpty()); // the key went to the help, not into the box
    }

    void f1InAnyWindow() {
        writeHelp();
        QWidget separate; // a top-level window of its own, like the database selection
        auto* box = new QLineEdit(&separate);
        separate.show();
        QTest::keyClick(box, Qt::Key_F1);
        QVERIFY(viewer());
        QCOMPARE(viewer()->Browser()->documentTitle(), QString("Filomat User's Guide"));
        HelpViewer* first = viewer();
        QTest::keyClick(form.get(), Qt::Key_F1);
        QCOMPARE(viewer(), first); // the same window comes to the front
    }

    // Without its file the viewer still opens, and names the missing file in its own page.
    void missingHelpFile() {
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        ShowHelpViewer();
        QVERIFY(viewer());
        const QString shown = viewer()->Browser()->toPlainText();
        QVERIFY2(shown.contains(App().HelpFile) && shown.contains("cannot be found"),
                 qPrintable(shown));
        QVERIFY(dialogs.calls.isEmpty()); // the program itself reports nothing
    }

    void support() {
        ShellOps().ShowSupport();
        auto* w = qobject_cast<Support*>(App().Form("Support"));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Technical Support"));
        // A twip is 1/1440 inch, so at 96 dpi these 5055 by 2460 twips make 337 by 164 pixels.
        QCOMPARE(w->size(), Twips::Size(5055, 2460));
        QCOMPARE(w->Closebutton()->text(), QString("&Close"));
        QCOMPARE(w->Label1()->size(), Twips::Size(4695, 1605));
        // The second line is empty, so sections 0 and 1 joined end in the separator. The text has
        // CR LF line ends, the label plain LF.
        QCOMPARE(SupportText().section("\r\n", 0, 1), QString("For technical support.....\r\n"));
        QVERIFY(SupportText().contains("@example.org"));
        QVERIFY(w->Label1()->text().startsWith("For technical support.....\n\n"));
        const QPoint centre(Twips::ToPixels((Twips::ScreenWidth() - 5055) / 2),
                            Twips::ToPixels((Twips::ScreenHeight() - 2460) / 2));
        // The horizontal and vertical deviations together may reach two pixels, which leaves room
        // for rounding.
        QVERIFY((w->pos() - centre).manhattanLength() <= 2);

        // Shown again while minimised: it comes back restored, as the same window.
        w->showMinimized();
        ShellOps().ShowSupport();
        QCOMPARE(App().Form("Support"), w);
        QVERIFY(!w->isMinimized());

        QTest::mouseClick(w->Closebutton(), Qt::LeftButton);
        QTRY_VERIFY(!App().Form("Support"));
    }
};
FILOMAT_TEST(TestHelp)
#include "tst_help.moc"
