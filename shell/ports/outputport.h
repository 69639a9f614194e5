#pragma once
// The operations the output windows (printing, page arrangement, Save As) offer to the
// other windows. Installed by output (InstallOutputPort); until then they do nothing.
#include "shell/ports/portdefault.h"

#include <memory>

class OutputPort {
public:
    virtual ~OutputPort() = default;

    virtual void ShowfrmPrint() { ReachedPortDefault(__func__); }
    virtual void ShowSaveas() { ReachedPortDefault(__func__); }
    // "Renumber/Delete Pages".
    virtual void ShowArrangePages() { ReachedPortDefault(__func__); }
};

OutputPort& Output();
// Installs the implementation; nullptr puts back the default (tests).
void InstallOutputPort(std::unique_ptr<OutputPort> port);
