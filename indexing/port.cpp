// The indexing port (Indexing()): the database selection, entry and document directory
// windows and the entry window's chained record commands, for the other windows.
#include "indexing/port.h"

#include "indexing/chains.h"
#include "indexing/databaseform.h"
#include "indexing/editform.h"
#include "indexing/savedirform.h"
#include "shell/ports/indexingport.h"

namespace {
class IndexingOperations : public IndexingPort {
public:
    void ShowDatabaseform() override { Databaseform::ShowForm(); }
    void ShowEditform() override { Editform::ShowForm(); }
    void ShowSavedirform() override { Savedirform::ShowWindow(); }
    void ShowEditRecordImage() override {
        if (Editform* entry = Editform::Instance()) entry->ShowImage();
    }
    void UpdateNext() override { ::UpdateNext(); }
    void UpdateCommit() override { ::UpdateCommit(); }
    void UpdateCommitNext() override { ::UpdateCommitNext(); }
    void IncrementImageFile() override { ::IncrementImageFile(); }
};
} // namespace

void InstallIndexingPort() {
    InstallIndexingPort(std::make_unique<IndexingOperations>());
}
