#include "testmain.h"

#include "system/error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Entry {
    const char* name;
    TestMain::Factory factory;
};
std::vector<Entry>& registry() {
    static std::vector<Entry> r;
    return r;
}
int skippedForFixtures = 0;

// The test functions of a class as Qt Test runs them: its private slots other than the
// fixture's own (initTestCase, cleanupTestCase, init, cleanup) and the _data tables.
std::vector<QByteArray> TestFunctions(const QMetaObject& meta) {
    static const QByteArrayList fixture{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    std::vector<QByteArray> functions;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private ||
            m.parameterCount() != 0)
            continue;
        const QByteArray name = m.name();
        if (fixture.contains(name) || name.endsWith("_data")) continue;
        functions.push_back(name + "()");
    }
    return functions;
}
} // namespace

namespace TestMain {
int Register(const char* name, Factory factory) {
    registry().push_back({name, std::move(factory)});
    return int(registry().size());
}
QString TestData(const QString& relative) {
    QString root = QString::fromUtf8(qgetenv("FILOMAT_TESTDATA"));
    if (root.isEmpty()) root = QStringLiteral(FILOMAT_TESTDATA);
    return relative.isEmpty() ? root : QDir(root).filePath(relative);
}
bool FixturesPresent() {
    return QFileInfo(TestData()).isDir();
}
bool FixturesRequired() {
    return !qEnvironmentVariableIsEmpty("FILOMAT_REQUIRE_FIXTURES");
}
void CountSkippedForFixtures() {
    ++skippedForFixtures;
}
} // namespace TestMain

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failures = 0;
    // A fault of the program that reached the top-level handler fails the test that ran it
    // (and the run, should it come outside a test function).
    SetUnexpectedErrorHandler([&failures](const QString& what) {
        const QByteArray text = "Unexpected error reached the top-level handler: " + what.toUtf8();
        std::fprintf(stderr, "%s\n", text.constData());
        ++failures;
        QTest::qFail(text.constData(), __FILE__, __LINE__);
    });
    // "-class NAME" (repeatable) runs only the classes named; a name that matches no class
    // fails the run. "-functions" lists every chosen class's functions as Class::function.
    // Other arguments go to Qt Test.
    QStringList only;
    bool listFunctions = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-class" && i + 1 < argc) {
            only.append(QString::fromUtf8(argv[++i]));
            continue;
        }
        if (arg == "-functions") {
            listFunctions = true;
            continue;
        }
        args.push_back(argv[i]);
    }
    for (const QString& name : only) {
        const bool known = std::any_of(registry().begin(), registry().end(), [&](const Entry& e) {
            return name == QLatin1String(e.name);
        });
        if (!known) {
            std::fprintf(stderr, "%s: no test class named %s\n", argv[0], qPrintable(name));
            return 1;
        }
    }
    int run = 0;
    for (const Entry& e : registry()) {
        if (!only.isEmpty() && !only.contains(QLatin1String(e.name))) continue;
        ++run;
        std::unique_ptr<QObject> test = e.factory();
        if (listFunctions) {
            for (const QByteArray& function : TestFunctions(*test->metaObject()))
                std::printf("%s::%s\n", e.name, function.constData());
            continue;
        }
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    if (listFunctions) return 0;
    if (skippedForFixtures > 0)
        std::printf("fixtures not found at %s: %d cases skipped\n",
                    qPrintable(TestMain::TestData()), skippedForFixtures);
    std::printf("%s: %d test classes, %d failed\n", argv[0], run, failures);
    return failures == 0 ? 0 : 1;
}
