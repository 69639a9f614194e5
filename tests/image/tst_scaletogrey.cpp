/*
 * Checks the scaling of bilevel pages to grey against a slow mean taken pixel by pixel. RandomMono
 * makes a repeatable source page, the scaler under test turns an area of it into grey, and
 * ReferenceGrey works out what each target pixel should hold. Areas are given in coordinates of
 * the scaled page, so a test adds the area's corner before it asks for the reference. The
 * nearest-pixel scalers are checked apart, by the values they may produce or by exact source
 * positions.
 */
#include "image/scaletogrey.h"
#include "tests/testmain.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {
// A bilevel page with pseudo-random pixels; black is 1 as in a fax page.
QImage RandomMono(int w, int h, quint32 seed, QImage::Format format = QImage::Format_Mono) {
    QImage img(w, h, format);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    QRandomGenerator rng(seed);
    // The constructor leaves the pixel data uninitialised, so each pixel must be written. About
    // one in three becomes index 1, which the table shows as black.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, rng.bounded(3) == 0 ? 1 : 0);
    return img;
}

// Plain reading of the rule the scaler follows: the mean grey of the covered pixels.
int ReferenceGrey(const QImage& mono, double sx, double sy, int X, int Y) {
    // Gives the half-open source range b to e under target pixel v. At scale 0.48, v = 12 covers
    // floor(25) to floor(27.08), that is pixels 25 and 26. The 1e-9 keeps a quotient that should
    // be whole from being floored to the number below.
    auto span = [](int v, double s, int limit, int& b, int& e) {
        b = int(std::floor(v / s + 1e-9));
        e = std::min(limit, int(std::floor((v + 1) / s + 1e-9)));
        // Enlarging can leave the range empty: at 2.5, v = 100 gives 40 to 40, widened here to
        // pixel 40 alone. This also keeps the divisor of the mean above zero.
        if (e <= b) e = b + 1;
    };
    int x0, x1, y0, y1;
    span(X, sx, mono.width(), x0, x1);
    span(Y, sy, mono.height(), y0, y1);
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += qGray(mono.pixel(x, y));
    return int(std::lround(sum / ((x1 - x0) * (y1 - y0))));
}
} // namespace

class TestScaleToGrey : public QObject {
    Q_OBJECT
private slots:
    void matchesMeanOfCoveredPixels_data() {
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<QRect>("area");
        // 203 x 143 source pixels at 0.48 give 97.44 x 68.64, cut to whole target pixels.
        QTest::newRow("48 %, whole") << 0.48 << 0.48 << QRect(0, 0, 97, 68);
        QTest::newRow("48 %, inner part") << 0.48 << 0.48 << QRect(13, 9, 40, 31);
        QTest::newRow("fax aspect") << 0.5 << 1.04 << QRect(0, 0, 101, 148);
        // One target pixel spans 333 source pixels each way, clipped to the page, so it averages
        // all 203 x 143.
        QTest::newRow("tiny scale, tall boxes") << 0.003 << 0.003 << QRect(0, 0, 1, 1);
        QTest::newRow("enlarged") << 2.5 << 2.5 << QRect(100, 50, 64, 64);
        // Target columns from 102 and rows from 72 start beyond the source and must come out
        // white.
        QTest::newRow("past the page") << 0.5 << 0.5 << QRect(90, 60, 30, 30);
    }
    void matchesMeanOfCoveredPixels() {
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(QRect, area);
        // 203 pixels fill 25 bytes and 3 bits, so each row ends in a partly used byte.
        const QImage mono = RandomMono(203, 143, 7);
        const QImage lsb = mono.convertToFormat(QImage::Format_MonoLSB);
        const QImage grey = ScaleMonoToGrey(mono, sx, sy, area);
        QCOMPARE(grey.format(), QImage::Format_Grayscale8);
        QCOMPARE(grey.size(), area.size());
        // Bit order within a byte must not matter: both mono formats have to give the identical
        // result.
        QCOMPARE(ScaleMonoToGrey(lsb, sx, sy, area), grey);
        const QImage screen = ScaleMonoToGrey(mono, sx, sy, area, QImage::Format_RGB32);
        QCOMPARE(screen.format(), QImage::Format_RGB32);
        QCOMPARE(screen.convertToFormat(QImage::Format_Grayscale8), grey);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const int X = area.left() + x, Y = area.top() + y;
                // Keeps ReferenceGrey inside the page, since its one-pixel minimum would otherwise
                // read past the edge. At 0.5, X = 101 starts at 202 and is still on the page; X =
                // 102 starts at 204 and is not.
                const int want = (X / sx < mono.width() && Y / sy < mono.height())
                                     ? ReferenceGrey(mono, sx, sy, X, Y)
                                     : 255;
                if (std::abs(qGray(grey.pixel(x, y)) - want) > 1)
                    QFAIL(qPrintable(QString("pixel %1,%2: %3, want %4")
                                         .arg(X)
                                         .arg(Y)
                                         .arg(qGray(grey.pixel(x, y)))
                                         .arg(want)));
            }
    }

    void halfScaleOfCheckerboardIsMidGrey() {
        QImage mono(64, 64, QImage::Format_Mono);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                mono.setPixel(x, y, (x + y) & 1);
        // Each 2 x 2 box holds two black and two white pixels, a mean of 127.5, so either rounding
        // passes.
        const QImage grey = ScaleMonoToGrey(mono, 0.5, 0.5, QRect(0, 0, 32, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                QVERIFY(std::abs(qGray(grey.pixel(x, y)) - 128) <= 1);
        // Nearest pixel keeps only black and white.
        const QImage fast = ScaleMonoNearestGrey(mono, 0.5, 0.5, QRect(0, 0, 32, 32));
        QCOMPARE(ScaleMonoNearestGrey(mono, 0.5, 0.5, QRect(0, 0, 32, 32), QImage::Format_RGB32)
                     .convertToFormat(QImage::Format_Grayscale8),
                 fast);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                QVERIFY(qGray(fast.pixel(x, y)) == 0 || qGray(fast.pixel(x, y)) == 255);
    }

    void nearestMonoKeepsDepthAndPixels() {
        const QImage mono = RandomMono(50, 40, 3, QImage::Format_MonoLSB);
        const QRect src(10, 5, 20, 10);
        const QImage big = ScaleMonoNearest(mono, src, QSize(60, 30)); // three times
        QCOMPARE(big.format(), QImage::Format_Mono);
        QCOMPARE(big.size(), QSize(60, 30));
        // Each source pixel becomes a 3 x 3 block: columns 0 to 2 read source column 10, and
        // column 59 reads column 29. Comparing colours rather than indices also checks the colour
        // table of the result.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x)
                QCOMPARE(big.pixel(x, y), mono.pixel(src.left() + x / 3, src.top() + y / 3));
        // A source rectangle wholly outside the 50 x 40 page yields a null image, not a blank one.
        QVERIFY(ScaleMonoNearest(mono, QRect(100, 100, 5, 5), QSize(5, 5)).isNull());
    }
};

FILOMAT_TEST(TestScaleToGrey)
#include "tst_scaletogrey.moc"
