/*
 * Opens the print, save-as and page arrangement dialogs through menu entries, a toolbar button, a
 * shortcut or their own ShowWindow, then checks which forms App() holds by name. Each test gets a
 * new OutputFixture, shows an image window on a small TIFF written for it and drives the dialogs
 * from there. Forms and OptionsText belong to App() and not to a window, so a test unloads a form
 * before it checks what a later action opens.
 */
#include "output/arrangepages.h"
#include "output/frmprint.h"
#include "output/saveasform.h"
#include "outputfixture.h"
#include "widgets/grid.h"
#include "shell/imagetoolbar.h"
#include "tests/testmain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

// The output dialogs as the image window's menu and the main toolbar open them, and the
// system dialog behind Printer Setup.
class TestOutputWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<OutputFixture> f;

private slots:
    void init() { f = std::make_unique<OutputFixture>(); }
    void cleanup() {
        // The dialogs go before the fixture whose image windows they were opened over. A test
        // rarely opens all three, so Unload is also called with names it never loaded.
        for (const char* name : {"frmPrint", "Saveasform", "ArrangePages"})
            App().Unload(name);
        f.reset();
    }

    void menuEntriesAndToolbarOpenTheDialogs() {
        frmImage* w = f->Shown(f->WriteBlackTiff("menu.tif", 20, 20, 100, 100, 3));
        w->MenuEntry("mnuPrint")->trigger();
        QVERIFY(qobject_cast<frmPrint*>(App().Form("frmPrint")));
        // With the form gone, finding it again after the toolbar click shows that button 9 opened
        // it.
        App().Unload("frmPrint");
        QVERIFY(!App().Form("frmPrint"));
        f->Main()->Toolbar()->Thebutton_Click(9);
        QVERIFY(qobject_cast<frmPrint*>(App().Form("frmPrint")));
        w->MenuEntry("mnuSaveAs")->trigger();
        QVERIFY(qobject_cast<Saveasform*>(App().Form("Saveasform")));
        w->MenuEntry("mnuRenumber")->trigger();
        auto* arrange = qobject_cast<ArrangePages*>(App().Form("ArrangePages"));
        QVERIFY(arrange);
        // One row more than the file has pages: 3 + 1 = 4.
        QCOMPARE(arrange->Pagegrid()->Rows(), 4);
        // "nosave" disables Save As and Renumber/Delete Pages.
        w->FileMenuOpening();
        QVERIFY(w->MenuEntry("mnuSaveAs")->isEnabled());
        QVERIFY(w->MenuEntry("mnuRenumber")->isEnabled());
        App().OptionsText = "nosave";
        w->FileMenuOpening();
        QVERIFY(!w->MenuEntry("mnuSaveAs")->isEnabled());
        QVERIFY(!w->MenuEntry("mnuRenumber")->isEnabled());
    }

    // The shortcut of Save As works before the File menu was ever opened: "nosave" holds
    // from the window's start.
    void nosaveHoldsBeforeTheMenuIsOpened() {
        const QString file = f->WriteBlackTiff("keys.tif", 20, 20, 100, 100, 3);
        auto pressCtrlS = [](frmImage* w) {
            // A shortcut needs its window to be active, so the window is activated and focused
            // before the key is sent.
            QApplication::setActiveWindow(w);
            w->setFocus();
            QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
            QApplication::processEvents();
        };
        frmImage* open = f->Shown(file);
        pressCtrlS(open);
        QVERIFY(App().Form("Saveasform")); // the key reaches the entry
        App().Unload("Saveasform");
        App().OptionsText = "nosave";
        frmImage* w = f->Shown(file);
        // The option has to be in place when a window starts, so showing the same file again must
        // give a new window and not the one opened before.
        QVERIFY(w != open);
        pressCtrlS(w);
        QVERIFY(!App().Form("Saveasform"));
        QVERIFY(!w->MenuEntry("mnuRenumber")->isEnabled());
        App().OptionsText.clear();
    }

    void printerSetupShowsTheSystemPrinterDialog() {
        f->Shown(f->WriteBlackTiff("setup.tif", 20, 20, 100, 100));
        frmPrint* d = frmPrint::ShowWindow();
        QString shown;
        // The click below blocks in the modal dialog's own event loop, so the check is queued
        // first and runs inside that loop. If another kind of widget or none is modal, shown stays
        // empty and the comparison with CD1 fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shown = dialog->objectName();
            QVERIFY(!dialog->testOption(QAbstractPrintDialog::PrintPageRange));
            // Ends the modal loop, which lets click() return.
            dialog->reject();
        });
        d->bSetupPrn()->click();
        QCOMPARE(shown, QString("CD1"));
        QVERIFY(d->isVisible());
    }

    void gridClickSelectsThePageCellAndMovesTheFocus() {
        f->Shown(f->WriteBlackTiff("click.tif", 20, 20, 100, 100, 4));
        ArrangePages* d = ArrangePages::ShowWindow();
        QApplication::setActiveWindow(d);
        Grid* g = d->Pagegrid();
        // A click is played by setting the current cell and calling the handler: from column 0 of
        // row 3 the selection must land on column 1 alone.
        g->SetRow(3);
        g->SetCol(0);
        d->GridClicked();
        QVERIFY(g->IsSelected(3, 1));
        QCOMPARE(g->SelStartCol(), 1);
        QCOMPARE(g->SelEndCol(), 1);
        QTRY_VERIFY(d->Utility()->hasFocus());
        // Help sends F1.
        d->findChild<QAction*>("mnuOnlineHelp")->trigger();
        QCOMPARE(f->dialogs.calls.last().kind, QString("SendKey"));
        QCOMPARE(f->dialogs.calls.last().key, int(Qt::Key_F1));
    }
};

FILOMAT_TEST(TestOutputWindows)
#include "tst_outputwindows.moc"
