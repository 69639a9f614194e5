// The main toolbar without a mouse: one Tab stop, the arrow keys along the visible
// buttons, Space or Enter as a click, and buttons that assistive tools can name and press.
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/picturebutton.h"
#include "shellfixture.h"
#include "tests/testmain.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestToolbarKeys : public QObject {
    Q_OBJECT
    ProgramFolder folder;
    std::unique_ptr<MDIForm1> form;

    PictureButton* button(int i) const { return form->Thebutton(i); }
    int focusedButton() const {
        for (int i = 0; i < Imagetoolbar::ButtonCount; ++i)
            if (button(i)->hasFocus()) return i;
        return -1;
    }
    QList<int> tabStops() const {
        QList<int> stops;
        for (int i = 0; i < Imagetoolbar::ButtonCount; ++i)
            if (button(i)->focusPolicy() & Qt::TabFocus) stops << i;
        return stops;
    }

private slots:
    void initTestCase() {
        folder.writeIni("[Database]\nDatabase=/data/archive.db\nTable=Letters\n");
    }
    void init() {
        form = StartIn(folder);
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() {
        form.reset();
        ResetAppState();
    }

    void accessibleButtons() {
        for (int i = 0; i < Imagetoolbar::ButtonCount; ++i) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button(i));
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::Button);
            QCOMPARE(a->text(QAccessible::Name), Imagetoolbar::HoverText(i));
            QVERIFY(a->actionInterface());
            QVERIFY(a->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
        }
        QSignalSpy clicks(button(15), &PictureButton::Click);
        QAccessible::queryAccessibleInterface(button(15))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(button(15)->pixmap().toImage(), button(35)->pixmap().toImage());
    }

    // The arrows move along the visible buttons only; the one Tab stop moves with them.
    void arrowsMoveAlongTheRow() {
        QCOMPARE(tabStops(), QList<int>{0});
        button(0)->setFocus(Qt::TabFocusReason);
        QCOMPARE(form->helpbox()->text(), QString("Select Database"));
        QTest::keyClick(button(0), Qt::Key_Left);
        QCOMPARE(focusedButton(), 0);
        QTest::keyClick(button(0), Qt::Key_Right);
        QCOMPARE(focusedButton(), 1);
        QCOMPARE(form->helpbox()->text(), QString("Edit and Index Data"));
        QTest::keyClick(button(1), Qt::Key_Right);
        QTest::keyClick(button(2), Qt::Key_Right);
        QTest::keyClick(button(3), Qt::Key_Right); // 4 to 13 are hidden
        QCOMPARE(focusedButton(), 14);
        QCOMPARE(tabStops(), QList<int>{14});
        button(6)->show();
        QTest::keyClick(button(14), Qt::Key_Left);
        QCOMPARE(focusedButton(), 6);
        QTest::keyClick(button(6), Qt::Key_End);
        QCOMPARE(focusedButton(), 16);
        QTest::keyClick(button(16), Qt::Key_Home);
        QCOMPARE(focusedButton(), 0);
        QTest::keyClick(button(0), Qt::Key_End);
        // Leaving the row: the next Tab into it starts at its first button.
        auto* elsewhere = new QLineEdit(form.get());
        elsewhere->show();
        elsewhere->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabStops(), QList<int>{0});
    }

    // Space and Enter press a button like the mouse: the pressed picture while the key is
    // down, then the released one and the click.
    void keysPressTheButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }
    void keysPressTheButton() {
        QFETCH(int, key);
        PictureButton* b = button(2);
        QSignalSpy clicks(b, &PictureButton::Click);
        b->setFocus(Qt::TabFocusReason);
        QTest::keyPress(b, Qt::Key(key));
        QCOMPARE(b->pixmap().toImage(), button(42)->pixmap().toImage());
        QCOMPARE(clicks.count(), 0);
        QTest::keyRelease(b, Qt::Key(key));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(b->pixmap().toImage(), button(22)->pixmap().toImage());
    }
};
FILOMAT_TEST(TestToolbarKeys)
#include "tst_toolbarkeys.moc"
