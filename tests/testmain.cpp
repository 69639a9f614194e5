#include "testmain.h"

#include "system/error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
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
    // "-class NAME" runs only that class; other arguments go to Qt Test.
    QString only;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-class" && i + 1 < argc) {
            only = QString::fromUtf8(argv[++i]);
            continue;
        }
        args.push_back(argv[i]);
    }
    for (const Entry& e : registry()) {
        if (!only.isEmpty() && only != QLatin1String(e.name)) continue;
        std::unique_ptr<QObject> test = e.factory();
        failures += QTest::qExec(test.get(), int(args.size()), args.data());
    }
    if (skippedForFixtures > 0)
        std::printf("fixtures not found at %s: %d cases skipped\n", qPrintable(TestMain::TestData()),
                    skippedForFixtures);
    std::printf("%s: %d test classes, %d failed\n", argv[0], int(registry().size()), failures);
    return failures == 0 ? 0 : 1;
}
