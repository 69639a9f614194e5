// With the application font of the classic layout, the captions of the filing panel and
// of the document directory window fit their controls, whatever format is chosen.
#include "filing_fixture.h"
#include "indexing/savedirform.h"
#include "widgets/classicfont.h"
#include "widgets/filelists.h"
#include "tests/testmain.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

namespace {
// Gives the text as drawn: "&&" becomes "&", and a single "&", which marks a shortcut letter,
// goes. The doubled ones are parked as \x01 first, as removing every "&" at once would lose them:
// "A && &B" must end as "A & B".
QString Plain(QString text) {
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The room the control's style gives its caption.
int CaptionRoom(QWidget* w) {
    // The style's contents rectangle leaves out the check indicator, so the full width of the
    // widget would overstate the room.
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.text = check->text();
        return check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check).width();
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        // initFrom() copies only general widget state. Without this flag, a style that reserves
        // space for the default frame would report too much room.
        if (button->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width();
    }
    auto* label = qobject_cast<QLabel*>(w);
    return label ? label->contentsRect().width() : w->width();
}

// An empty result means the widget has no caption, and CutCaptions() passes over it.
QString Caption(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return QString();
}

// "name: caption" of every shown caption that does not fit.
QStringList CutCaptions(QWidget* window) {
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString text = Plain(Caption(w));
        // isVisibleTo() asks whether the control would show with its window, so controls hidden
        // for the chosen format are left out even if the window itself is not on screen.
        if (text.isEmpty() || !w->isVisibleTo(window)) continue;
        // Paths shown are data, cut where they are longer than their box.
        if (w->objectName() == QLatin1String("Dirbox") ||
            w->objectName() == QLatin1String("Directorybox"))
            continue;
        // Measured in the widget's own font, which may differ from the application font.
        if (w->fontMetrics().horizontalAdvance(text) > CaptionRoom(w))
            cut << w->objectName() + QStringLiteral(": ") + text;
    }
    return cut;
}
} // namespace

// The font and style belong to the whole application, so they are changed once for the class and
// put back at its end, while the windows are built anew for each row by Start() and Stop().
class TestCaptions : public QObject, ScriptedFixture<FilingFixture> {
    Q_OBJECT
    QFont savedFont;
    // Also tells cleanupTestCase() whether anything was changed: it stays empty when
    // initTestCase() skips.
    QString savedStyle;

private slots:
    void initTestCase() {
        const QString family = ClassicFontFamily();
        // Caption widths depend on the font, so with other metrics the results would say nothing
        // about the layout. A skip here skips all the tests of the class.
        if (family.isEmpty() || family == QLatin1String("DejaVu Sans"))
            QSKIP("no font of the classic metrics is installed");
        savedFont = QApplication::font();
        savedStyle = QApplication::style()->name();
        ApplyClassicFont();
        // The old font name must resolve to the installed family, because controls may ask for it
        // by name.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family(), family);
        QCOMPARE(QApplication::font().pointSizeF(), 8.25);
    }
    void cleanupTestCase() {
        // Qt Test calls this even after initTestCase() has skipped, when there is nothing to
        // restore.
        if (savedStyle.isEmpty()) return;
        QApplication::setStyle(savedStyle);
        QApplication::setFont(savedFont);
        QFont::removeSubstitutions(QStringLiteral("MS Sans Serif"));
    }
    void init() { Start(); }
    void cleanup() { Stop(); }

    // The format is an index into the FileTypeNames that FilingFixture fills: 0 is "tif", 13 is
    // "COPY".
    void filingPanelCaptionsFit_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("autoDel");
        QTest::newRow("tif") << 0 << false;
        QTest::newRow("TIFF") << 14 << false;
        QTest::newRow("(res)") << 6 << false;
        QTest::newRow("PDF") << 5 << false;
        QTest::newRow("COPY") << 13 << false;
        QTest::newRow("COPY, Auto-Del") << 13 << true;
    }
    void filingPanelCaptionsFit() {
        QFETCH(int, format);
        QFETCH(bool, autoDel);
        fx->OpenEntry();
        // Choose() reaches the panel through the entry window, so OpenEntry() has to come first.
        fx->Choose(fx->docs + '/', format);
        if (autoDel) fx->Panel()->Autodelete()->click();
        const QStringList cut = CutCaptions(fx->Panel());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    void filingFrameRoomHoldsItsControls() {
        fx->OpenEntry();
        FilingFrame* panel = fx->Panel();
        QStyleOptionGroupBox opt;
        opt.initFrom(panel);
        // initFrom() does not copy the title. The style needs it, together with the label flag
        // below, to keep the title's height out of the contents rectangle.
        opt.text = panel->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect room = panel->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                          QStyle::SC_GroupBoxContents, panel);
        // Direct children only, because y() is relative to the parent and just theirs can be
        // compared with the panel's rectangle. A control above its top would run into the title.
        for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(room.top() <= w->y(), qPrintable(w->objectName()));
    }

    void directoryWindowCaptionsFit() {
        fx->OpenEntry();
        // The fixture's destructor unloads this window, so the test does not close it.
        Savedirform* w = Savedirform::ShowWindow();
        const QStringList cut = CutCaptions(w);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        // The folder list shows small icons, one text line per entry.
        QCOMPARE(w->Dir1()->iconSize(), QSize(16, 16));
    }
};

FILOMAT_TEST(TestCaptions)
#include "tst_captions.moc"
