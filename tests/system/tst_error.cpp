#include "system/error.h"
#include "tests/testmain.h"

#include <QTest>
#include <stdexcept>

// Handlers ignore the platform's failures and go on; the program's own faults are not
// swallowed on the way but reach the top-level handler.
class TestError : public QObject {
    Q_OBJECT
private slots:
    void ignoreErrorsIgnoresOnlyError() {
        QVERIFY(IgnoreErrors([] {}));
        QVERIFY(!IgnoreErrors([] { throw Error(53, QStringLiteral("File not found")); }));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                                 IgnoreErrors([] { throw std::out_of_range("at(3)"); }));
    }

    void runHandlerReportsFaults() {
        QStringList reported;
        const UnexpectedErrorHandler before =
            SetUnexpectedErrorHandler([&](const QString& what) { reported << what; });
        int after = 0;
        RunHandler([&] {
            IgnoreErrors([] { throw Error(76, QStringLiteral("Path not found")); });
            ++after;                                              // the next step runs
            throw Error(70, QStringLiteral("Permission denied")); // passed over, not a fault
        });
        RunHandler([] { IgnoreErrors([] { throw std::out_of_range("at(3)"); }); });
        RunHandler([] { throw 42; });
        SetUnexpectedErrorHandler(before);
        QCOMPARE(after, 1);
        QCOMPARE(reported, (QStringList{"at(3)", "an exception of unknown type"}));
    }
};
FILOMAT_TEST(TestError)
#include "tst_error.moc"
