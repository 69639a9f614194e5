// The command-line tools as a script runs them, each process started and waited for,
// against tiffinfo (libtiff's own tool, reading directories only) in the same run:
//   1. filomat-image info on a 50-page text G4 TIFF;
//   2. filomat-image info on a tiny one-page file: the start of a tool.
// Usage: bench_tools [runs]   (filomat-image is looked for beside this program)
#include "bench/benchutil.h"
#include "bench/textpages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Starts the program with its arguments, output to /dev/null, and waits for it.
bool Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts, for the generated pages
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 21;
    const std::string tool =
        QDir(QCoreApplication::applicationDirPath()).filePath("filomat-image").toStdString();
    const QString tiffinfo = QStandardPaths::findExecutable(QStringLiteral("tiffinfo"));
    if (tiffinfo.isEmpty()) {
        std::fprintf(stderr, "bench_tools: tiffinfo not found (package libtiff-tools)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString fifty = dir.filePath("fifty.tif"), tiny = dir.filePath("tiny.tif");
    bench::WriteTextTiff(fifty, 50);
    {
        const uint8_t rows[2] = {0x80, 0x01};
        bench::BareG4Write(tiny, "w", rows, 8, 2, 200.0f);
    }
    for (const auto& [name, file] : {std::pair{"a 50-page G4 TIFF", fifty},
                                     std::pair{"a tiny file (start of a tool)", tiny}}) {
        const std::string path = file.toStdString();
        if (!Run({tool, "info", path})) {
            std::fprintf(stderr, "bench_tools: %s info %s failed\n", tool.c_str(), path.c_str());
            return 1;
        }
        const auto [ours, bare] = bench::PairedMs(
            runs, [&] { Run({tool, "info", path}); },
            [&] { Run({tiffinfo.toStdString(), path}); });
        bench::BenchRowMs(std::string("filomat-image info on ") + name + " vs tiffinfo", ours,
                          bare, 3.0);
    }
    return 0;
}
