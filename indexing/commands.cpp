// Registers the commands this subsystem offers to the other windows (AppState::Commands).
#include "indexing/chains.h"
#include "indexing/databaseform.h"
#include "indexing/editform.h"
#include "indexing/savedirform.h"
#include "shell/appstate.h"

// Each entry wraps its call in a lambda, which also drops the pointer Databaseform::ShowForm
// returns. The names are the lookup keys, so renaming one breaks callers that use the old text. A
// repeated call merely assigns the same seven keys again.
void RegisterIndexingCommands() {
    App().Commands[QStringLiteral("ShowDatabaseform")] = [] { Databaseform::ShowForm(); };
    App().Commands[QStringLiteral("ShowEditform")] = [] { Editform::ShowForm(); };
    App().Commands[QStringLiteral("ShowSavedirform")] = [] { Savedirform::ShowWindow(); };
    App().Commands[QStringLiteral("UpdateNext")] = [] { UpdateNext(); };
    App().Commands[QStringLiteral("UpdateCommit")] = [] { UpdateCommit(); };
    App().Commands[QStringLiteral("UpdateCommitNext")] = [] { UpdateCommitNext(); };
    App().Commands[QStringLiteral("IncrementImageFile")] = [] { IncrementImageFile(); };
}
