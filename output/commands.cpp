// Registers the commands this subsystem offers to the other windows (AppState::Commands).
#include "output/arrangepages.h"
#include "output/frmprint.h"
#include "output/saveasform.h"
#include "shell/appstate.h"

void RegisterOutputCommands() {
    auto& c = App().Commands;
    c[QStringLiteral("ShowfrmPrint")] = [] { frmPrint::ShowWindow(); };
    c[QStringLiteral("ShowSaveAs")] = [] { Saveasform::ShowWindow(); };
    c[QStringLiteral("ShowPageArrangement")] = [] { ArrangePages::ShowWindow(); };
}
