#include "wiring.h"

void RegisterShellCommands();
void RegisterImagingCommands();
void RegisterIndexingCommands();
void RegisterQueryCommands();
void RegisterOutputCommands();

void WireSubsystems() {
    RegisterShellCommands();
    RegisterImagingCommands();
    RegisterIndexingCommands();
    RegisterQueryCommands();
    RegisterOutputCommands();
}
