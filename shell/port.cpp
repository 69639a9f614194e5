// The shell's operations for the other windows' menus (ShellOps()).
#include "shell/helpcommands.h"
#include "shell/helpviewer.h"
#include "shell/mdiform1.h"
#include "shell/ports/shellport.h"
#include "shell/setupform.h"
#include "shell/support.h"

namespace {
// Each method forwards to a free function. Where the names are equal the leading :: is essential:
// without it the method would call itself endlessly.
class ShellOperations : public ShellPort {
public:
    void ShowHelp() override { ShowOnlineHelp(); }
    void ShowHelpViewer() override { ::ShowHelpViewer(); }
    void ShowTechInfo() override { ::ShowTechInfo(); }
    void ShowSupport() override { ::ShowSupport(); }
    void ShowSetupForm() override { ::ShowSetupForm(); }
    void EndProgram() override { ::EndProgram(); }
};
} // namespace

// Passing the object selects the overload that takes a pointer and fills the slot.
void InstallShellPort() {
    InstallShellPort(std::make_unique<ShellOperations>());
}
