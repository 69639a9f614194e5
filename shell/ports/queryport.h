#pragma once
// The operations the query window (Search Lite) offers to the other windows. Installed
// by query (InstallQueryPort); until then every operation does nothing.
#include "shell/ports/portdefault.h"

#include <memory>

class QueryPort {
public:
    virtual ~QueryPort() = default;

    virtual void ShowLitesearch() { ReachedPortDefault(__func__); }
    // Closes the Search Lite window when it is loaded, so that it rebuilds when next shown.
    virtual void CloseLitesearch() { ReachedPortDefault(__func__); }
    // Step to the prior or next row of the result grid and show its image.
    virtual void OpenPriorQueryImage() { ReachedPortDefault(__func__); }
    virtual void OpenNextQueryImage() { ReachedPortDefault(__func__); }
    // The image of the result grid's current row.
    virtual void ShowSelectedQueryImage() { ReachedPortDefault(__func__); }
};

QueryPort& Query();
// Installs the implementation; nullptr puts back the default (tests).
void InstallQueryPort(std::unique_ptr<QueryPort> port);
