// filomat-archive-demo: makes the demo archive (filomat-archive demo DIR runs it). Apart
// from filomat-archive so that the archive commands start without the image libraries.
#include "demoarchive.h"
#include "system/error.h"
#include "tools/toolsupport.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    ToolSupport::Prepare();
    QGuiApplication app(argc, argv); // the demo's pages are drawn with Qt's fonts
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fputs("usage: filomat-archive demo DIR\n", stderr);
        return 2;
    }
    QTextStream out(stdout);
    try {
        for (const QString& line : Demo::Make(args[0], QStringLiteral("filomat.ini")))
            out << line << "\n";
    } catch (const Error& e) {
        out.flush();
        QTextStream(stderr) << e.text() << "\n";
        return 1;
    }
    return 0;
}
