// The entry window looking up the records of the image on screen each time it is
// activated, with real image windows on real images.
#include "editform_fixture.h"
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "indexing/filingframe.h"
#include "widgets/imageman.h"
#include "shell/ports/indexingport.h"
#include "tests/testmain.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

// Checks that bringing the entry window forward loads the table rows whose Imagefile matches the
// current image, and that it leaves typed text alone when the image has not changed. Before each
// test, init builds a Docs table with two rows for imageA, one for imageB and none for imageC.
// Most tests then go through ShowWith, which shows an image, activates the entry window and hands
// back the form for its boxes to be compared. Qt runs init and cleanup around every test slot, so
// a test must not depend on rows or windows left by another.
class TestEditformActivation : public QObject, ScriptedFixture<EditformFixture> {
    Q_OBJECT
    QString imageA, imageB, imageC;

    // The image on screen, then the entry window brought forward as F11 does.
    Editform* ShowWith(const QString& image) {
        // The image has to be current before the entry window is activated, because the activation
        // is what triggers the lookup.
        ShowRecordImage(image);
        Indexing().ShowEditform();
        return Editform::Instance();
    }
    static QString Title(Editform* f) { return f->Entry(1)->text(); }

private slots:
    void init() {
        // Start comes first because everything below goes through fx.
        Start();
        imageA = fx->Scan(QStringLiteral("a.tif"), 6);
        imageB = fx->Scan(QStringLiteral("b.tif"), 8);
        imageC = fx->Scan(QStringLiteral("c.tif"), 10);
        fx->Create(QStringLiteral("Docs"),
                   {{"Imagefile", "TEXT(255)"}, {"Title", "TEXT(50)"}, {"Pages", "LONG"}});
        // The imageB row sits between the two imageA rows on purpose: browsing that ignored the
        // image would step from a2 to b1 instead of a1.
        const QStringList rows[] = {{imageA, "a1"}, {imageB, "b1"}, {imageA, "a2"}};
        for (const QStringList& r : rows)
            fx->Exec(QStringLiteral("INSERT INTO Docs (Imagefile, Title) VALUES (?, ?)"),
                     {r[0], r[1]});
    }
    void cleanup() { Stop(); }

    void looksUpTheRowsOfTheShownImage() {
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        QCOMPARE(App().CurrentImageFile, imageA);
        QCOMPARE(fx->area->activeSubWindow(), form);
        QCOMPARE(Editform::LastActivatedImage(), imageA);
        QCOMPARE(Title(form), QStringLiteral("a2")); // the last of the image's rows
        QCOMPARE(form->ImagefileBox()->text(), imageA);
        QVERIFY(form->Entry(0)->hasFocus());
        // Browsing runs over the image's rows only.
        form->PriorRecord();
        QCOMPARE(Title(form), QStringLiteral("a1"));
        // Already on the first row, so a further step back stays on a1. The two NextRecord calls
        // below test the other end the same way: the first reaches a2, the second stays there.
        form->PriorRecord();
        QCOMPARE(Title(form), QStringLiteral("a1"));
        form->NextRecord();
        form->NextRecord();
        QCOMPARE(Title(form), QStringLiteral("a2"));

        form = ShowWith(imageB);
        QCOMPARE(Title(form), QStringLiteral("b1"));
        QCOMPARE(form->ImagefileBox()->text(), imageB);
        QVERIFY(dialogs.messages().isEmpty());
    }

    void anImageWithoutRowsStartsANewRecord() {
        Editform* form = ShowWith(imageC);
        QVERIFY(form);
        QCOMPARE(Title(form), QString());
        QCOMPARE(form->ImagefileBox()->text(), imageC);
        QCOMPARE(form->Binder().Recordset().EditMode(), 2);
        form->Entry(1)->setText(QStringLiteral("c1"));
        form->Confirm();
        // Searching by path shows that Confirm stored the image's path along with the typed title.
        QCOMPARE(
            fx->Scalar(QStringLiteral("SELECT Title FROM Docs WHERE Imagefile = '%1'").arg(imageC)),
            QStringLiteral("c1"));
    }

    void sameImageTwiceDoesNotReload() {
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        // Unsaved text serves as the marker: a second lookup for imageA would overwrite it with
        // a2.
        form->Entry(1)->setText(QStringLiteral("typed"));
        ShowWith(imageA); // the image window comes forward, then the entry window again
        QCOMPARE(fx->area->activeSubWindow(), form);
        QCOMPARE(Title(form), QStringLiteral("typed"));
        // Closing resets the lookup, so reopening always looks the records up again.
        App().Unload(QStringLiteral("Editform"));
        // Qt holds back deleteLater deletions until control returns to the event loop, so they are
        // flushed here to have the old form gone before the next checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The reset value matches no image path used here, so the next activation counts as a
        // change even for imageA.
        QCOMPARE(Editform::LastActivatedImage(), QStringLiteral("xxxyyyzzz"));
        form = ShowWith(imageA);
        QVERIFY(form);
        QCOMPARE(Title(form), QStringLiteral("a2"));
    }

    void anotherImageReplacesTheBoxes() {
        Editform* form = ShowWith(imageC);
        QVERIFY(form);
        form->Entry(1)->setText(QStringLiteral("typed for C"));
        form = ShowWith(imageB);
        QCOMPARE(Title(form), QStringLiteral("b1"));
        // Still the three rows from init: the text typed for imageC was dropped by the switch, not
        // saved as a record.
        QCOMPARE(fx->Count("Docs"), 3);
    }

    void componentTagNamesTheFiledImage() {
        ShowRecordImage(imageC);
        // The tag must be set between showing the image and activating the form, which is why
        // ShowWith is not used. The box then takes the tag instead of the path of imageC.
        App().CurrentImage->ImageMan1()->SetTag(QStringLiteral("/docs/ABC00001.tif"));
        Indexing().ShowEditform();
        Editform* form = Editform::Instance();
        QVERIFY(form);
        QCOMPARE(form->ImagefileBox()->text(), QStringLiteral("/docs/ABC00001.tif"));
    }

    void autoDubNamesTheFileFromTheNewImage() {
        const QString scan = fx->dir.filePath(QStringLiteral("img00017.tif"));
        // The copy has a path of its own that no row in Docs refers to.
        QVERIFY(QFile::copy(imageA, scan));
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        form->Filing()->Autodub()->setChecked(true);
        form->Filing()->Filenamebox()->setText(QStringLiteral("OLD"));
        form = ShowWith(scan);
        // The name is the file's base name in upper case without its extension, so img00017.tif
        // replaces OLD with IMG00017.
        QCOMPARE(form->Filing()->Filenamebox()->text(), QStringLiteral("IMG00017"));
        QCOMPARE(App().FileNameBoxText, QStringLiteral("IMG00017"));
    }

    void doubleClickAndImagingUseTheImagefileBox() {
        Editform* form = ShowWith(imageA);
        QVERIFY(form);
        form->ImagefileBox()->setText(QStringLiteral("typed over"));
        QTest::mouseDClick(form->ImagefileBox(), Qt::LeftButton);
        // The double-click puts the path of the image on screen back over the typed text.
        QCOMPARE(form->ImagefileBox()->text(), imageA);
        form->ImagefileBox()->setText(imageB);
        form->findChild<QAction*>(QStringLiteral("mnuImaging"))->trigger();
        // imageA was on screen, so a change to imageB shows that the action opens the path in the
        // box.
        QCOMPARE(App().CurrentImageFile, imageB);
    }

    // With no image window the double-click leaves the path, and the record keeps it.
    void doubleClickWithoutAnImageKeepsTheBox() {
        Indexing().ShowEditform();
        Editform* form = Editform::Instance();
        QVERIFY(form);
        QVERIFY(!App().CurrentImage);
        form->ImagefileBox()->setText(QStringLiteral("/docs/A1.tif"));
        form->Entry(1)->setText(QStringLiteral("kept"));
        QTest::mouseDClick(form->ImagefileBox(), Qt::LeftButton);
        QCOMPARE(form->ImagefileBox()->text(), QStringLiteral("/docs/A1.tif"));
        form->Confirm();
        QCOMPARE(fx->Scalar(QStringLiteral("SELECT Imagefile FROM Docs WHERE Title = 'kept'")),
                 QStringLiteral("/docs/A1.tif"));
    }
};
FILOMAT_TEST(TestEditformActivation)
#include "tst_editform_activation.moc"
