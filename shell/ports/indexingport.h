#pragma once
// The operations the indexing windows (database selection, entry window, document
// directory) offer to the other windows. Installed by indexing (InstallIndexingPort);
// until then every operation does nothing.
#include "shell/ports/portdefault.h"

#include <memory>

class IndexingPort {
public:
    virtual ~IndexingPort() = default;

    virtual void ShowDatabaseform() { ReachedPortDefault(__func__); }
    virtual void ShowEditform() { ReachedPortDefault(__func__); }
    virtual void ShowSavedirform() { ReachedPortDefault(__func__); }
    // The image of the entry window's record (its Imagefile box), as its "&Imaging" entry.
    virtual void ShowEditRecordImage() { ReachedPortDefault(__func__); }

    // The chained record commands.
    virtual void UpdateNext() { ReachedPortDefault(__func__); }
    virtual void UpdateCommit() { ReachedPortDefault(__func__); }
    virtual void UpdateCommitNext() { ReachedPortDefault(__func__); }
    virtual void IncrementImageFile() { ReachedPortDefault(__func__); }
};

IndexingPort& Indexing();
// Installs the implementation; nullptr puts back the default (tests).
void InstallIndexingPort(std::unique_ptr<IndexingPort> port);
