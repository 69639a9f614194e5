// Blank-page detection on generated A4 pages at 150 dpi: what counts as blank is
// paper with nothing inside its margins but dust, whatever the format it was scanned
// in; any line of writing inside makes a page not blank.
#include "scan/blankpage.h"
#include "tests/testmain.h"

#include <QPainter>
#include <QTest>
#include <functional>

namespace {

constexpr int Width = 1240, Height = 1754; // A4 at 150 dpi

// A page of the paper colour with painting done on it, then stored in the format a
// scanner gives (bilevel by threshold, so a stroke stays a stroke).
QImage Page(QColor paper, QImage::Format format, const std::function<void(QPainter&)>& draw = {}) {
    QImage img(Width, Height, QImage::Format_RGB32);
    img.fill(paper);
    if (draw) {
        QPainter p(&img);
        draw(p);
    }
    return img.convertToFormat(format, Qt::ThresholdDither);
}

// A line of n letters of 12-point print at 150 dpi: each letter a few 2-pixel strokes
// 17 pixels high, as a glyph's ink is, at the baseline y.
void TextLine(QPainter& p, int y, int letters, QColor ink) {
    for (int i = 0; i < letters; ++i) {
        const int x = 150 + i * 13;
        p.fillRect(x, y - 17, 2, 17, ink);
        p.fillRect(x + 7, y - 17, 2, 17, ink);
        p.fillRect(x, y - 9, 9, 2, ink);
    }
}

} // namespace

class TestBlankPage : public QObject {
    Q_OBJECT

private slots:
    void blankPagesAreTheOnesWithNothingInside_data() {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<bool>("blank");
        const QColor white(255, 255, 255), black(0, 0, 0);
        QTest::newRow("white, bilevel") << Page(white, QImage::Format_Mono) << true;
        QTest::newRow("white, 16-bit colour") << Page(white, QImage::Format_RGBX64) << true;
        QTest::newRow("dust specks") << Page(white, QImage::Format_Grayscale8, [](QPainter& p) {
            for (int i = 0; i < 40; ++i) // 40 specks of 3 x 3 pixels spread over the page
                p.fillRect(130 + (i * 397) % 980, 140 + (i * 691) % 1470, 3, 3, Qt::black);
        }) << true;
        QTest::newRow("dark border only (edge shadow)")
            << Page(white, QImage::Format_Mono,
                    [](QPainter& p) {
                        p.setPen(QPen(Qt::black, 100)); // 50 pixels in from each edge, 4%
                        p.setBrush(Qt::NoBrush);
                        p.drawRect(0, 0, Width, Height);
                    })
            << true;
        QTest::newRow("grey shadow down one side")
            << Page(white, QImage::Format_Grayscale8,
                    [](QPainter& p) { p.fillRect(Width - 55, 0, 55, Height, QColor(90, 90, 90)); })
            << true;
        QTest::newRow("one line of text, bilevel")
            << Page(white, QImage::Format_Mono, [&](QPainter& p) { TextLine(p, 900, 40, black); })
            << false;
        QTest::newRow("one line of pencil, grey")
            << Page(QColor(235, 235, 235), QImage::Format_Grayscale8,
                    [](QPainter& p) { TextLine(p, 300, 40, QColor(120, 120, 120)); })
            << false;
        QTest::newRow("one line of text, 16-bit grey")
            << Page(white, QImage::Format_Grayscale16,
                    [&](QPainter& p) { TextLine(p, 1500, 40, black); })
            << false;
        QTest::newRow("light grey stock")
            << Page(QColor(205, 205, 205), QImage::Format_Grayscale8) << true;
        QTest::newRow("mid-grey page")
            << Page(QColor(128, 128, 128), QImage::Format_Grayscale8) << false;
        QTest::newRow("pale yellow stock, colour")
            << Page(QColor(255, 245, 190), QImage::Format_RGB888) << true;
        QTest::newRow("colour page, red heading")
            << Page(QColor(255, 245, 190), QImage::Format_RGB888,
                    [](QPainter& p) { TextLine(p, 250, 40, QColor(200, 0, 0)); })
            << false;
        QTest::newRow("empty image") << QImage() << true;
        // Bilevel pages are counted bit by bit: both colour orders and both bit orders,
        // a few letters just over the share and just under it.
        const QList<QRgb> whiteFirst{qRgb(255, 255, 255), qRgb(0, 0, 0)},
            blackFirst{qRgb(0, 0, 0), qRgb(255, 255, 255)};
        auto bilevel = [&](QImage::Format format, const QList<QRgb>& table, int letters) {
            return Page(white, QImage::Format_RGB32,
                        [&](QPainter& p) {
                            if (letters) TextLine(p, 700, letters, black);
                        })
                .convertToFormat(format, table, Qt::ThresholdDither);
        };
        // Inside the margins 1116 x 1578 pixels, 880 dark allowed; a letter has 78.
        for (const auto& [name, format] :
             {std::pair{"MSB", QImage::Format_Mono}, std::pair{"LSB", QImage::Format_MonoLSB}}) {
            for (const auto& [order, table] :
                 {std::pair{"white first", whiteFirst}, std::pair{"black first", blackFirst}}) {
                const QString row = QStringLiteral("bilevel %1, %2, ").arg(name, order);
                QTest::newRow(qPrintable(row + "blank")) << bilevel(format, table, 0) << true;
                QTest::newRow(qPrintable(row + "11 letters")) << bilevel(format, table, 11) << true;
                QTest::newRow(qPrintable(row + "12 letters"))
                    << bilevel(format, table, 12) << false;
            }
        }
    }
    void blankPagesAreTheOnesWithNothingInside() {
        QFETCH(QImage, page);
        QFETCH(bool, blank);
        QCOMPARE(IsBlankPage(page), blank);
    }
};

FILOMAT_TEST(TestBlankPage)
#include "tst_blankpage.moc"
