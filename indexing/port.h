#pragma once
// Installs the indexing subsystem's implementation of IndexingPort (start-up, tests).
void InstallIndexingPort();
