// Registers the commands this subsystem offers to the other windows (AppState::Commands).
#include "indexing/databaseform.h"
#include "shell/appstate.h"

void RegisterIndexingCommands() {
    App().Commands[QStringLiteral("ShowDatabaseform")] = [] { Databaseform::ShowForm(); };
}
