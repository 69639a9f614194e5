// The program's style keeps the standard icons it hands out: the same pixels as the base
// style's, in either layout direction, and one icon however often it is asked for.
#include "tests/testmain.h"
#include "widgets/classicfont.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <memory>

class TestClassicStyle : public QObject {
    Q_OBJECT
    QFont savedFont;
    QString savedStyle;

    static QImage Pixels(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

private slots:
    void initTestCase() {
        savedFont = QApplication::font();
        savedStyle = QApplication::style()->name();
        ApplyClassicFont();
    }
    void cleanupTestCase() {
        QApplication::setStyle(savedStyle);
        QApplication::setFont(savedFont);
    }

    // Those of a sub-window's title and system menu and of a menu bar's extension button.
    void standardIconsAreTheBaseStylesKept_data() {
        QTest::addColumn<int>("icon");
        QTest::newRow("system menu") << int(QStyle::SP_TitleBarMenuButton);
        QTest::newRow("minimise") << int(QStyle::SP_TitleBarMinButton);
        QTest::newRow("maximise") << int(QStyle::SP_TitleBarMaxButton);
        QTest::newRow("close") << int(QStyle::SP_TitleBarCloseButton);
        QTest::newRow("restore") << int(QStyle::SP_TitleBarNormalButton);
        QTest::newRow("menu bar extension") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
    }
    void standardIconsAreTheBaseStylesKept() {
        QFETCH(int, icon);
        const auto sp = QStyle::StandardPixmap(icon);
        const std::unique_ptr<QStyle> base(QStyleFactory::create(savedStyle));
        QVERIFY(base);
        QStyle* ours = QApplication::style();
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            const QIcon first = ours->standardIcon(sp, &option);
            QVERIFY(!first.isNull());
            QCOMPARE(Pixels(first), Pixels(base->standardIcon(sp, &option)));
            QCOMPARE(ours->standardIcon(sp, &option).cacheKey(), first.cacheKey());
        }
    }
};

FILOMAT_TEST(TestClassicStyle)
#include "tst_classicstyle.moc"
