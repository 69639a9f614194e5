/*
 * Installs the ports of the five subsystems in one call, which main makes before start-up.
 */
#include "wiring.h"

#include "imaging/port.h"
#include "indexing/port.h"
#include "output/port.h"
#include "query/port.h"
#include "shell/ports/shellport.h"

void WireSubsystems() {
    InstallShellPort();
    InstallImagingPort();
    InstallIndexingPort();
    InstallQueryPort();
    InstallOutputPort();
}
