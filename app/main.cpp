#include "app/wiring.h"
#include "platform/dialogs.h"
#include "shell/mdiform1.h"
#include "shell/startup.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetDefaultDialogTitle(QStringLiteral("Quarvia Filomat 5.0"));
    WireSubsystems();
    std::unique_ptr<MDIForm1> mainWindow(RunStartup(QCoreApplication::applicationFilePath()));
    mainWindow->showMaximized();
    return app.exec();
}
