#pragma once
// Installs every subsystem's port (shell/ports/), so that windows reach one another
// through typed operations without depending on each other's code.
void WireSubsystems();
