#pragma once
// Installs the output subsystem's implementation of OutputPort (start-up, tests).
void InstallOutputPort();
