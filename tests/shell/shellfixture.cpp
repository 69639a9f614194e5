#include "shellfixture.h"

#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/startup.h"

#include <QFile>
#include <QTest>

void ProgramFolder::writeIni(const QByteArray& contents) const {
    QFile f(ini());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

void CommandLog::record(const QStringList& names) {
    for (const QString& n : names)
        App().Commands[n] = [this, n] {
            ran.append(n);
            overMainWindow.append(App().MainWindow && App().MainWindow->isVisible());
        };
}

QStringList FrameCommands() {
    return {"ShowDatabaseform",    "ShowEditform",           "ShowLitesearch",
            "ShowImaging",         "ShowSetupForm",          "ShowDefaultImageWindow",
            "ShowEditRecordImage", "ShowSelectedQueryImage", "OpenNewImage",
            "OpenPriorFile",       "OpenNextFile",           "NewImageWindow",
            "OpenPriorQueryImage", "OpenNextQueryImage",     "ShowfrmPrint",
            "RestoreRotatedFile",  "ToolbarFirstPage",       "ToolbarPreviousPage",
            "ToolbarNextPage",     "ToolbarLastPage",        "RedisplayPage",
            "ToolbarZoomIn",       "ToolbarZoomPlus25",      "ToolbarZoomMinus20"};
}

std::unique_ptr<MDIForm1> StartIn(const ProgramFolder& folder, CommandLog* log) {
    ResetAppState();
    RegisterShellCommands();
    if (log) log->record(FrameCommands());
    return std::unique_ptr<MDIForm1>(RunStartup(folder.exe()));
}
