#include "app/wiring.h"
#include "widgets/classicfont.h"
#include "widgets/dialogs.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/startup.h"

#include <QApplication>
#include <QIcon>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ApplyClassicFont();
    SetDefaultDialogTitle(QStringLiteral("Quarvia Filomat 5.0"));
    WireSubsystems();
    QApplication::setWindowIcon(Imagetoolbar::ProgramIcon());
    // Start-up shows the main window before the start-up window it chooses.
    std::unique_ptr<MDIForm1> mainWindow(RunStartup(QCoreApplication::applicationFilePath()));
    return app.exec();
}
