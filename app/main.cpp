/*
 * Answers the help and version switches, or starts the Qt application, installs the subsystem
 * ports, opens the main window and hands it the image files named on the command line. The ports
 * are installed before start-up runs, and Imaging() is called after both.
 */
#include "app/wiring.h"
#include "widgets/classicfont.h"
#include "widgets/dialogs.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/startup.h"

#include "shell/ports/imagingport.h"
#include "system/error.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
const char* const usage =
    "usage: filomat [--help] [--version] [IMAGEFILE...]\n"
    "Starts Filomat, the document-imaging archive, with the database and table of its\n"
    "settings file: filomat.ini beside the executable when one stands there, else\n"
    "$XDG_CONFIG_HOME/filomat/filomat.ini (~/.config/filomat/filomat.ini). Each\n"
    "IMAGEFILE named is shown in the image window.\n"
    "Without a display, run it as: xvfb-run -a filomat\n";
} // namespace

int main(int argc, char** argv) {
    // Answered before QApplication exists, so the text can be had without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("filomat %s\n", FILOMAT_VERSION);
        return 0;
    }
    // Declared before the main window, so the window is destroyed while the application object
    // still exists.
    QApplication app(argc, argv);
    ApplyClassicFont();
    SetDefaultDialogTitle(QStringLiteral("Quarvia Filomat 5.0"));
    WireSubsystems();
    QApplication::setWindowIcon(Imagetoolbar::ProgramIcon());
    // Start-up shows the main window before the start-up window it chooses.
    std::unique_ptr<MDIForm1> mainWindow(RunStartup(QCoreApplication::applicationFilePath()));
    // Files handed over by the desktop (a double-click on a scan) or typed after the name.
    for (const QString& file : app.arguments().mid(1))
        IgnoreErrors([&] {
            // Made absolute from the current folder; an error here concerns this file alone, and
            // the loop goes on.
            Imaging().ShowStoredImage(QFileInfo(file).absoluteFilePath(), QFileInfo(file).fileName(),
                                      QStringLiteral(" file not found"));
        });
    return app.exec();
}
