#pragma once
// What every command-line tool shares: it prints its answer on standard output, its
// errors on standard error, and nothing else (Qt's own warnings, such as the runtime
// folder notice, are dropped unless FILOMAT_VERBOSE is set); --help and --version.
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <optional>

namespace ToolSupport {

inline void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Call first in main, before the application object exists.
inline void Prepare() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("FILOMAT_VERBOSE")) qInstallMessageHandler(QuietMessages);
}

// Answers a lone --help (the usage text on standard output) or --version; returns the
// exit status then, nothing otherwise.
inline std::optional<int> StandardOptions(int argc, char** argv, const char* name,
                                          const char* usage) {
    if (argc != 2) return std::nullopt;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", name, FILOMAT_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace ToolSupport
