// Registers the commands this subsystem offers to the other windows (AppState::Commands).
#include "indexing/editform.h"
#include "shell/appstate.h"

void RegisterIndexingCommands() {
    App().Commands[QStringLiteral("ShowEditform")] = [] { Editform::ShowForm(); };
}
