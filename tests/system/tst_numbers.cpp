/*
 * Checks reading a number from the start of a text, where anything unreadable gives 0, and
 * rounding with ties going to the even neighbour.
 */
#include "system/numbers.h"
#include "tests/testmain.h"

#include <QTest>

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "75" << 75.0;
        QTest::newRow("blanks and NUL") << QString("  48") + QChar(0) + "   " << 48.0;
        QTest::newRow("word") << "abc" << 0.0;
        QTest::newRow("stops at letter") << "12abc" << 12.0;
        QTest::newRow("decimal") << "-2.5x" << -2.5;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        // An "e" without digits after it is no exponent, so the number ends before it.
        QTest::newRow("lonely e") << "7e" << 7.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("sign only") << "-" << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(LeadingNumber(text), value);
    }
    void roundHalfEven() {
        QCOMPARE(RoundHalfEven(2.5), 2.0);
        QCOMPARE(RoundHalfEven(3.5), 4.0);
        QCOMPARE(RoundHalfEven(-2.5), -2.0);
        // Rounding comes before the range check: 32767.4 becomes 32767 and fits. 40000 does not
        // fit and gives 0, while RoundToInt16 reports such a case as no value.
        QCOMPARE(RoundToInt16OrZero(32767.4), int16_t(32767));
        QCOMPARE(RoundToInt16OrZero(40000), int16_t(0));
        QVERIFY(!RoundToInt16(1e30).has_value());
    }
};
FILOMAT_TEST(TestNumbers)
#include "tst_numbers.moc"
