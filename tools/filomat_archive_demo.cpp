// filomat-archive-demo DIR SETTINGS: makes the demo archive in DIR and names it in the
// settings file SETTINGS (filomat-archive demo DIR runs it). Apart from filomat-archive so
// that the archive commands start without the image libraries.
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
    if (args.size() != 2) {
        std::fputs("usage: filomat-archive demo DIR\n", stderr);
        return 2;
    }
    QTextStream out(stdout);
    try {
        for (const QString& line : Demo::Make(args[0], args[1]))
            out << line << "\n";
    } catch (const Error& e) {
        out.flush();
        QTextStream(stderr) << e.text() << "\n";
        return 1;
    }
    return 0;
}
