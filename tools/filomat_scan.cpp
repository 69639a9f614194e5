// filomat-scan: the scanning program behind `filomat-image scan`, which starts it in its
// own place (the same process, so Ctrl-C, the exit status and the output are the
// caller's). Only this program loads libsane and zxing: the other tools start without
// them. Not run by users directly.
//   filomat-scan DIR [options] | --list [...] | --separator-sheet FILE [...]
#include "tools/scancommand.h"
#include "tools/toolsupport.h"
#include "system/error.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    ToolSupport::Prepare();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        // A separator sheet is drawn with words, which need Qt Gui's fonts.
        if (!args.isEmpty() && args[0] == QLatin1String("--separator-sheet")) {
            QGuiApplication app(argc, argv);
            return ScanCommand(args);
        }
        QCoreApplication app(argc, argv);
        return ScanCommand(args);
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
}
