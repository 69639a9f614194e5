// The output port (Output()): the Print Image, Save As and Renumber/Delete Pages dialogs.
#include "output/port.h"

#include "output/arrangepages.h"
#include "output/frmprint.h"
#include "output/saveasform.h"
#include "shell/ports/outputport.h"

namespace {
class OutputOperations : public OutputPort {
public:
    void ShowfrmPrint() override { frmPrint::ShowWindow(); }
    void ShowSaveas() override { Saveasform::ShowWindow(); }
    void ShowArrangePages() override { ArrangePages::ShowWindow(); }
};
} // namespace

void InstallOutputPort() {
    ::InstallOutputPort(std::make_unique<OutputOperations>());
}
