// Registers the commands this subsystem offers to the other windows (AppState::Commands).
#include "litesearch.h"
#include "querynavigation.h"
#include "platform/grid.h"
#include "shell/appstate.h"

void RegisterQueryCommands() {
    // The names are the keys other windows call by, so renaming one breaks its callers.
    auto& c = App().Commands;
    c[QStringLiteral("ShowLitesearch")] = [] { Litesearch::ShowForm(); };
    c[QStringLiteral("OpenPriorQueryImage")] = [] { OpenPriorQueryImage(); };
    c[QStringLiteral("OpenNextQueryImage")] = [] { OpenNextQueryImage(); };
    c[QStringLiteral("ShowSelectedQueryImage")] = [] {
        // Looked up at each call, because the window may have closed since; without it there is no
        // grid position to pass.
        Litesearch* form = Litesearch::Instance();
        if (form)
            form->ShowCurrentImage();
        else
            ShowQueryImage(0, 0);
    };
}
