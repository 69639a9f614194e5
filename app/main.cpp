#include "app/wiring.h"
#include "platform/classicfont.h"
#include "platform/dialogs.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/startup.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ApplyClassicFont();
    SetDefaultDialogTitle(QStringLiteral("Quarvia Filomat 5.0"));
    WireSubsystems();
    QApplication::setWindowIcon(Imagetoolbar::ProgramIcon());
    std::unique_ptr<MDIForm1> mainWindow(RunStartup(QCoreApplication::applicationFilePath()));
    // Without a window manager a maximise request is not honoured, so the frame is also
    // given the screen's available area (the entry window stands at the screen's right edge).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        mainWindow->setGeometry(screen->availableGeometry());
    mainWindow->showMaximized();
    return app.exec();
}
