// A damaged page shown in the image window is told to the clerk: once per page shown,
// after the step that showed it.
#include "imagingfixture.h"
#include "tests/image/faxfixture.h"
#include "tests/testmain.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"

#include <QCoreApplication>
#include <QTest>

class TestDamagedNotice : public QObject {
    Q_OBJECT
    static QStringList Told(const ScriptedDialogs& d) {
        QCoreApplication::processEvents();
        QStringList texts;
        for (const auto& m : d.messages()) {
            if (m.icon != MsgIcon::Exclamation) return {QStringLiteral("wrong icon: ") + m.text};
            texts << m.text;
        }
        return texts;
    }

private slots:
    void damagedPagesAreToldOncePerShowing() {
        ImagingFixture fx;
        ScriptedDialogs dialogs;
        ScriptedDialogs::Scope scope(dialogs);
        const QImage page = FaxFixture::Stripes(864, 120);
        const QString cut = fx.Path("cut.tif"), cut2 = fx.Path("cut2.tif"),
                      whole = fx.Path("whole.tif");
        QVERIFY(FaxFixture::WriteFax(cut, page, COMPRESSION_CCITTFAX4, 0, 0.5));
        QVERIFY(FaxFixture::WriteFax(cut2, page, COMPRESSION_CCITTFAX4, 0, 0.3));
        QVERIFY(FaxFixture::WriteFax(whole, page, COMPRESSION_CCITTFAX4, 0, 1.0));

        frmImage* w = fx.Shown(cut);
        QVERIFY(w);
        QCOMPARE(w->ImageMan1()->FileName(), cut);
        QStringList told = Told(dialogs);
        QCOMPARE(told.size(), 1);
        QVERIFY2(
            told[0].startsWith("Page 1 of " + QDir::toNativeSeparators(cut) + " is damaged: ") &&
                told[0].contains("could not be decoded"),
            qPrintable(told[0]));

        // Looking at the same page again (zoom, reading it again, an edit) is no new showing.
        w->ImageMan1()->SetZoom(200);
        w->ImageMan1()->UpdateImage();
        w->ImageMan1()->Invert();
        QCOMPARE(Told(dialogs).size(), 1);

        LoadImageFile(whole);
        QCOMPARE(Told(dialogs).size(), 1);
        LoadImageFile(cut);
        QCOMPARE(Told(dialogs).size(), 2);

        // Shown one after the other, as a chain does: each damaged page told once, none
        // of the whole one (boxes of pages shown without a pause are joined).
        LoadImageFile(cut2);
        LoadImageFile(whole);
        LoadImageFile(cut);
        const QString chain = Told(dialogs).mid(2).join('\n');
        QCOMPARE(chain.count(" is damaged: "), 2);
        QVERIFY2(chain.contains(QDir::toNativeSeparators(cut2)) &&
                     chain.contains(QDir::toNativeSeparators(cut)) &&
                     !chain.contains(QDir::toNativeSeparators(whole)),
                 qPrintable(chain));
    }
};

FILOMAT_TEST(TestDamagedNotice)
#include "tst_damagednotice.moc"
