// The query port (Query()): the Search Lite window and the stepping through its result's
// images, for the main window, the toolbar, the entry, image and database windows.
#include "query/port.h"

#include "litesearch.h"
#include "querynavigation.h"
#include "shell/appstate.h"
#include "shell/ports/queryport.h"

namespace {
class QueryPortImpl : public QueryPort {
public:
    void ShowLitesearch() override { Litesearch::ShowForm(); }
    void CloseLitesearch() override {
        if (Litesearch::Instance()) App().Unload(QStringLiteral("Litesearch"));
    }
    void OpenPriorQueryImage() override { ::OpenPriorQueryImage(); }
    void OpenNextQueryImage() override { ::OpenNextQueryImage(); }
    void ShowSelectedQueryImage() override {
        if (Litesearch* form = Litesearch::Instance())
            form->ShowCurrentImage();
        else
            ShowQueryImage(0, 0);
    }
};
} // namespace

void InstallQueryPort() {
    InstallQueryPort(std::make_unique<QueryPortImpl>());
}
