// Registers the commands this subsystem offers to the other windows (AppState::Commands).
#include "shell/appstate.h"
#include "shell/helpcommands.h"
#include "shell/helpviewer.h"
#include "shell/mdiform1.h"
#include "shell/setupform.h"
#include "shell/support.h"

void RegisterShellCommands() {
    AppState& a = App();
    a.Commands[QStringLiteral("ShowHelp")] = ShowOnlineHelp; // F1 to the active window
    a.Commands[QStringLiteral("ShowHelpViewer")] = ShowHelpViewer;
    a.Commands[QStringLiteral("ShowTechInfo")] = ShowTechInfo;
    a.Commands[QStringLiteral("ShowSupport")] = ShowSupport;
    a.Commands[QStringLiteral("Exit")] = EndProgram;
    a.Commands[QStringLiteral("ShowSetupForm")] = [] { ShowSetupForm(); };
}
