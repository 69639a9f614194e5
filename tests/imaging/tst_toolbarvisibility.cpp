// The main toolbar's buttons as image windows load, page and close, and the imaging
// button over an image window.
#include "imaging/openfile.h"
#include "imagingfixture.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"
#include "shell/imagetoolbar.h"
#include "tests/testmain.h"

#include <QTest>
#include <QTimer>

class TestToolbarVisibility : public QObject {
    Q_OBJECT
    std::unique_ptr<ImagingFixture> f;

    QList<int> visibleButtons() const {
        QList<int> shown;
        for (int i = 0; i < Imagetoolbar::ButtonCount; ++i)
            if (!f->Main()->Thebutton(i)->isHidden()) shown << i;
        return shown;
    }
    static QList<int> range(int from, int to) {
        QList<int> r;
        for (int i = from; i <= to; ++i)
            r << i;
        return r;
    }
    void load(const QString& path) {
        LoadImageFile(path);
    }

private slots:
    void init() { f = std::make_unique<ImagingFixture>(); }
    void cleanup() { f.reset(); }

    void visibilityAsImageWindowsLoadAndClose() {
        const QList<int> always = QList<int>{0, 1, 2, 3, 14, 15, 16};
        QCOMPARE(visibleButtons(), always);
        frmImage* w = f->Shown(f->WriteTiff("three.tif", 3));
        QVERIFY(w);
        QCOMPARE(visibleButtons(), range(0, 16));
        // One page: no page buttons; the file buttons stay.
        load(f->WriteTiff("one.tif", 1));
        QCOMPARE(visibleButtons(), range(0, 9) + range(14, 16));
        load(f->WriteTiff("two.tif", 2));
        QCOMPARE(visibleButtons(), range(0, 16));
        // A second window, then both closed: the file buttons are never hidden again.
        f->Shown(f->WriteTiff("single.tif", 1));
        for (frmImage* open : App().ImageWindows)
            if (open) open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 4; i <= 9; ++i)
            QVERIFY2(!f->Main()->Thebutton(i)->isHidden(), qPrintable(QString::number(i)));
    }

    // Over an image window the imaging button works as with no child: the default image
    // window, the Open dialog, the chosen file there; the active window keeps its image.
    void imagingButtonOverAnImageWindow() {
        const QString shown = f->WriteTiff("a.tif");
        const QString chosen = f->WriteTiff("b.tif", 2);
        frmImage* w = f->Shown(shown);
        QCOMPARE(ActiveChildTag(), w->Tag());
        Openfile* d = OpenDialog();
        d->SetFolder(f->Dir());
        QTimer pick;
        connect(&pick, &QTimer::timeout, d, [d] {
            if (!d->isVisible()) return;
            d->File1()->SetListIndex(1); // b.tif
            d->Ok();
        });
        pick.start(5);
        f->Main()->Toolbar()->Thebutton_Click(3);
        pick.stop();
        frmImage* def = App().DefaultImageWindow;
        QVERIFY(def && def != w);
        QCOMPARE(App().CurrentImage, def);
        QCOMPARE(def->ImageMan1()->FileName(), chosen);
        QCOMPARE(w->ImageMan1()->FileName(), shown);
    }
};
FILOMAT_TEST(TestToolbarVisibility)
#include "tst_toolbarvisibility.moc"
