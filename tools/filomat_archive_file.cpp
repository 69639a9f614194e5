// filomat-archive-file ARGS: files one scan as a new record (filomat-archive file runs it;
// see filescan.h). Apart from filomat-archive so that the other archive commands start
// without the image libraries.
#include "system/error.h"
#include "tools/filescan.h"
#include "tools/toolsupport.h"

#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    ToolSupport::Prepare();
    QGuiApplication app(argc, argv);
    FileScan::Request request;
    QString why;
    if (!FileScan::Parse(app.arguments().mid(1), &request, &why)) {
        QTextStream(stderr) << "filomat-archive file: " << why << "\n"
                            << "usage: filomat-archive file ARCHIVE --table T --image SCAN "
                               "--dir DIR --name FIRST --format FMT [--set FIELD=VALUE]... "
                               "[--auto-del]\n";
        return 2;
    }
    QTextStream out(stdout);
    try {
        const FileScan::Outcome o = FileScan::File(request);
        out << o.target << "\n";
        out.flush();
        if (!o.sourceKept.isEmpty())
            QTextStream(stderr) << "The image was filed as " << o.target << ", but its source "
                                << request.image << " was kept: " << o.sourceKept << "\n";
    } catch (const Error& e) {
        out.flush();
        QTextStream(stderr) << e.text() << "\n";
        return 1;
    }
    return 0;
}
