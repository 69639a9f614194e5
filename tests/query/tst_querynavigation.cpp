// Opening the images of the result rows and stepping through them, on real image files.
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "litesearch_fixture.h"
#include "widgets/imageman.h"
#include "query/querynavigation.h"
#include "shell/imagetoolbar.h"
#include "tests/testmain.h"

class TestQueryNavigation : public QObject {
    Q_OBJECT
    std::unique_ptr<LitesearchFixture> fx;
    Litesearch* w = nullptr;
    QStringList files;

    // A search returning the records of the given image files (all rows, in order).
    void Search(const QStringList& images) {
        QList<QVariantList> rows;
        for (int i = 0; i < images.size(); ++i)
            rows.append({QStringLiteral("Doc %1").arg(i + 1), QVariant(), 1.0, i + 1, images[i]});
        fx->AddLetters(rows);
        w = fx->Show();
        w->Selectbox()->item(0)->setSelected(true);
        LitesearchFixture::SetRow(w, 0, 0, 1, "Doc");
        w->RunQuery();
    }
    static QString Shown() {
        frmImage* im = App().CurrentImage;
        return im ? im->ImageMan1()->FileName() : QString();
    }
    int Beeps() const { return fx->dialogs.beeps(); }

private slots:
    void init() {
        fx = std::make_unique<LitesearchFixture>();
        fx->Create();
        files = {fx->WriteTiff("a.tif", 3), fx->WriteTiff("b.tif"), fx->WriteTiff("c.tif")};
    }
    void cleanup() { fx.reset(); }

    void stepsThroughThreeRecordsToTheEmptyRow() {
        Search(files);
        Grid* g = w->Thegrid();
        w->ShowCurrentImage();
        QCOMPARE(Shown(), files[0]);
        QCOMPARE(App().CurrentImage->Caption(), files[0] + " Page 1 of 3"); // the cell's text
        QCOMPARE(App().CurrentImageFile, files[0]);
        QCOMPARE(App().LastImagePath, files[0]);
        OpenPriorQueryImage();
        QCOMPARE(Beeps(), 1);
        QCOMPARE(g->Row(), 1);
        OpenNextQueryImage();
        OpenNextQueryImage();
        QCOMPARE(g->Row(), 3);
        QCOMPARE(Shown(), files[2]);
        QCOMPARE(App().CurrentImage->Caption(), files[2]);
        // Onto the empty last row: nothing opens, no beep; one more step beeps.
        OpenNextQueryImage();
        QCOMPARE(g->Row(), 4);
        QCOMPARE(Shown(), files[2]);
        QCOMPARE(App().CurrentImageFile, files[2]); // still the file on screen
        QCOMPARE(Beeps(), 1);
        OpenNextQueryImage();
        QCOMPARE(Beeps(), 2);
        QCOMPARE(g->Row(), 4);
        OpenPriorQueryImage();
        QCOMPARE(Shown(), files[2]);
        // The caption is the current cell's text: a step from the first column shows it.
        g->SetCol(0);
        OpenPriorQueryImage();
        QCOMPARE(Shown(), files[1]);
        QCOMPARE(App().CurrentImage->Caption(), QString("Doc 2"));
        QVERIFY(fx->dialogs.messages().isEmpty());
        QCOMPARE(App().ImageWindows.size() - 1, 1); // one image window did it all
    }

    void withoutResultsBothStepsBeep() {
        OpenPriorQueryImage(); // the window was never opened
        OpenNextQueryImage();
        QCOMPARE(Beeps(), 2);
        w = fx->Show(); // opened, nothing searched yet
        OpenPriorQueryImage();
        OpenNextQueryImage();
        QCOMPARE(Beeps(), 4);
        QVERIFY(!App().CurrentImage);
        // Show Image before any search brings the current image window forward.
        NewImageWindow();
        LoadImageFile(files[1]);
        frmImage* shown = App().CurrentImage;
        w = fx->Show();
        QCOMPARE(fx->main->MdiArea()->activeSubWindow(), w);
        w->ShowCurrentImage();
        QCOMPARE(fx->main->MdiArea()->activeSubWindow(), shown);
        QCOMPARE(App().CurrentImage, shown);
        QCOMPARE(Shown(), files[1]);
        QCOMPARE(OpenImageWindows().size(), 1);
    }

    void aTabInAValueStaysInItsCell() {
        fx->AddLetters({{"Tabby\tCo", QVariant(), 1.0, 1, files[1]}});
        w = fx->Show();
        w->Selectbox()->item(0)->setSelected(true);
        w->Selectbox()->item(3)->setSelected(true);
        LitesearchFixture::SetRow(w, 0, 0, 1, "Tabby");
        w->RunQuery();
        Grid* g = w->Thegrid();
        QCOMPARE(g->RowText(1), "Tabby Co\t1\t" + files[1]);
        QCOMPARE(g->TextAt(1, 1), QString("1"));
        QTest::keyClick(w->criteriabox(0), Qt::Key_F12);
        QVERIFY(fx->dialogs.messages().isEmpty());
        QCOMPARE(Shown(), files[1]);
        // The image path is the row's, whatever its cells read.
        g->SetTextAt(1, App().ImagefileColumn, files[2]);
        g->SetCol(0);
        w->ShowCurrentImage();
        QCOMPARE(Shown(), files[1]);
    }

    void newFrameMethodOpensAWindowPerStep() {
        App().NewFrameMethod = 1;
        Search(files.mid(0, 2));
        RunToolbarAction(8); // the next result image, in a window of its own
        RunToolbarAction(7);
        const QList<frmImage*> open = OpenImageWindows();
        QCOMPARE(open.size(), 2);
        QCOMPARE(open[0]->ImageMan1()->FileName(), files[1]);
        QCOMPARE(open[1]->ImageMan1()->FileName(), files[0]);
        // A step that beeps still leaves its new, empty window behind.
        RunToolbarAction(7);
        QCOMPARE(Beeps(), 1);
        QCOMPARE(OpenImageWindows().size(), 3);
        QCOMPARE(Shown(), QString());
        QCOMPARE(App().CurrentImage->Caption(), QString("New"));
    }

    void missingFileAsksForTheDisk_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("Retry after the disk is back") << true;
        QTest::newRow("Cancel") << false;
    }
    void missingFileAsksForTheDisk() {
        QFETCH(bool, retry);
        const QString stored = fx->dir.filePath("later.tif");
        Search({stored});
        if (retry) {
            fx->dialogs.answer(MsgResult::Retry);
            fx->dialogs.onCall = [&](const ScriptedDialogs::Call&) {
                if (!QFile::exists(stored)) QFile::copy(files[1], stored);
            };
        }
        w->ShowCurrentImage();
        const auto m = fx->dialogs.messages();
        QCOMPARE(m.size(), 1);
        QCOMPARE(m[0].text, stored + " file not found");
        QCOMPARE(m[0].title, QString("Insert Disk"));
        QCOMPARE(m[0].buttons, MsgButtons::RetryCancel);
        QCOMPARE(m[0].icon, MsgIcon::Exclamation);
        QCOMPARE(Shown(), retry ? stored : QString());
        // Cancel leaves the window empty (a new one keeps its "New"); after a file was
        // shown, its name goes from the caption too.
        if (!retry) {
            QCOMPARE(App().CurrentImage->Caption(), QString("New"));
            LoadImageFile(files[0]);
            QCOMPARE(Shown(), files[0]);
            QVERIFY(App().CurrentImage->Caption().startsWith(files[0]));
            w->ShowCurrentImage();
            QCOMPARE(Shown(), QString());
            QCOMPARE(App().CurrentImage->Caption(), QString());
        }
        // A drive substitution maps the stored path before it is opened.
        const QString sub = files[2].left(files[2].size() - 5);
        App().DriveSubstitution = sub;
        w->Thegrid()->SetRowData(1, QString(sub.size(), 'x') + "c.tif");
        w->ShowCurrentImage();
        QCOMPARE(Shown(), files[2]);
    }

    void deleteRemovesTheSelectedRows_data() {
        QTest::addColumn<int>("current");
        QTest::newRow("current cell on the first selected row") << 2;
        QTest::newRow("current cell on the last selected row") << 4;
    }
    void deleteRemovesTheSelectedRows() {
        QFETCH(int, current);
        QStringList six;
        for (int i = 0; i < 6; ++i)
            six << QStringLiteral("/docs/%1.tif").arg(i + 1);
        Search(six);
        Grid* g = w->Thegrid();
        g->SetRow(current);
        g->SetSelection(2, 0, 4, g->Cols() - 1);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(LitesearchFixture::Column(g, 0), QStringList({"Doc 1", "Doc 5", "Doc 6", ""}));
        QCOMPARE(g->TextAt(2, App().ImagefileColumn), QString("/docs/5.tif"));
        QCOMPARE(g->RowData(2), QString("/docs/5.tif"));
        // Other keys leave the rows; a search brings the removed ones back.
        QTest::keyClick(g, Qt::Key_Backspace);
        QCOMPARE(g->Rows(), 5);
        w->RunQuery();
        QCOMPARE(g->Rows(), 8);
        // With the current cell moved out of the selection, Delete removes nothing.
        g->SetSelection(2, 0, 4, g->Cols() - 1);
        g->selectionModel()->setCurrentIndex(g->model()->index(5, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(g->Row(), 6);
        QVERIFY(g->IsSelected(3, 0));
        QTest::keyClick(g, Qt::Key_Delete);
        QCOMPARE(g->Rows(), 8);
        QCOMPARE(g->RowData(2), QString("/docs/2.tif"));
    }

    void gridDoubleClickAndF12ShowTheImage() {
        Search(files);
        Grid* g = w->Thegrid();
        g->SetRow(2);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {},
                           g->visualRect(g->model()->index(1, 0)).center());
        QCOMPARE(Shown(), files[1]);
        g->SetRow(3);
        w->criteriabox(0)->setFocus();
        QTest::keyClick(w->criteriabox(0), Qt::Key_F12);
        QCOMPARE(Shown(), files[2]);
    }
};

FILOMAT_TEST(TestQueryNavigation)
#include "tst_querynavigation.moc"
