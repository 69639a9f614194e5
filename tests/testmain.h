#pragma once
// Every test class of an executable registers itself with FILOMAT_TEST(Class);
// the shared main runs them all in turn (Qt Test arguments apply to each).
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace TestMain {
using Factory = std::function<std::unique_ptr<QObject>()>;
int Register(const char* name, Factory factory);
// Folder of the fixtures made by others (../shared/testdata).
QString TestData(const QString& relative = QString());
} // namespace TestMain

#define FILOMAT_TEST(Class)                                                                    \
    static const int filomat_test_registered_##Class =                                         \
        TestMain::Register(#Class, [] { return std::unique_ptr<QObject>(new Class); });
