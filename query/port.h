#pragma once
// Installs the query subsystem's implementation of QueryPort (start-up, tests).
void InstallQueryPort();
