// Disabled captions on the grey of the output dialogs, with the program's style: drawn in
// a grey that reads on the dialog's background, and still unlike an enabled caption.
#include "output/saveasform.h"
#include "outputfixture.h"
#include "tests/testmain.h"
#include "widgets/classicfont.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>

class TestDisabledCaptions : public QObject {
    Q_OBJECT
    std::unique_ptr<OutputFixture> f;
    QFont savedFont;
    QString savedStyle;

    // Where the control draws its caption, in the dialog's pixels.
    static QRect CaptionRect(QWidget* w) {
        QRect r = w->rect();
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(check);
            opt.text = check->text();
            r = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check);
        }
        return r.translated(w->mapTo(w->window(), QPoint()));
    }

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
    void init() { f = std::make_unique<OutputFixture>(); }
    void cleanup() {
        App().Unload("Saveasform");
        f.reset();
    }

    void disabledCaptionsRead_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("check box") << "Searchable";
        QTest::newRow("label") << "Label6";
    }
    void disabledCaptionsRead() {
        QFETCH(QString, control);
        Saveasform* d = Saveasform::ShowWindow();
        d->Filenamebox()->setText("page.pdf"); // shows the PDF's options
        auto* w = d->findChild<QWidget*>(control);
        QVERIFY(w && w->isVisibleTo(d));
        const int background = qGray(d->palette().color(QPalette::Window).rgb());
        QCOMPARE(background, 0xC0);
        // The darkest pixel of the caption and how many stand out from the grey.
        const auto measure = [&](bool enabled) {
            w->setEnabled(enabled);
            const QImage shot = d->grab().toImage().copy(CaptionRect(w));
            int darkest = 255, legible = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const int g = qGray(shot.pixel(x, y));
                    darkest = qMin(darkest, g);
                    legible += g <= background - 32;
                }
            return std::pair{darkest, legible};
        };
        const auto [enabledDarkest, enabledInk] = measure(true);
        const auto [disabledDarkest, disabledInk] = measure(false);
        QVERIFY2(enabledDarkest < 0x40, qPrintable(QString::number(enabledDarkest)));
        // The caption is drawn in a grey well apart from the background, over much of
        // the caption's shape...
        QVERIFY2(background - disabledDarkest >= 48, qPrintable(QString::number(disabledDarkest)));
        QVERIFY2(disabledInk * 3 >= enabledInk,
                 qPrintable(QStringLiteral("%1 of %2 pixels").arg(disabledInk).arg(enabledInk)));
        // ...yet greyed, not as dark as an enabled caption.
        QVERIFY2(disabledDarkest >= 0x60, qPrintable(QString::number(disabledDarkest)));
    }
};

FILOMAT_TEST(TestDisabledCaptions)
#include "tst_disabledcaptions.moc"
