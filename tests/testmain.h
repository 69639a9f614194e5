#pragma once
// Every test class of an executable registers itself with FILOMAT_TEST(Class), on a line
// of its own (the build reads these lines to make one CTest entry per class). The shared
// main runs them in turn, or those named with "-class NAME" (repeatable); "-functions"
// lists each class's functions as Class::function(). Other arguments go to Qt Test.
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace TestMain {
using Factory = std::function<std::unique_ptr<QObject>()>;
int Register(const char* name, Factory factory);
// Folder of the fixtures made by others (../shared/testdata).
QString TestData(const QString& relative = QString());
// Whether that folder is there. When it is not, a test that needs it is skipped and
// counted, and the run ends with one line naming the folder and the count; with
// FILOMAT_REQUIRE_FIXTURES set (CI), the test fails instead.
bool FixturesPresent();
bool FixturesRequired();
void CountSkippedForFixtures();
} // namespace TestMain

// First statement of a test function (or its _data function, or init) that reads the
// shared fixtures.
#define FILOMAT_REQUIRE_FIXTURES()                                                             \
    do {                                                                                       \
        if (!TestMain::FixturesPresent()) {                                                    \
            if (TestMain::FixturesRequired())                                                  \
                QFAIL(qPrintable(QStringLiteral("fixtures not found at ") +                    \
                                 TestMain::TestData()));                                       \
            TestMain::CountSkippedForFixtures();                                               \
            QSKIP("fixtures not found");                                                       \
        }                                                                                      \
    } while (false)

#define FILOMAT_TEST(Class)                                                                    \
    static const int filomat_test_registered_##Class =                                         \
        TestMain::Register(#Class, [] { return std::unique_ptr<QObject>(new Class); });
