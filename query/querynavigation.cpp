#include "querynavigation.h"

#include "litesearch.h"
#include "querystatement.h"
#include "pagewordmatch.h"
#include "archive/fulltext.h"
#include "widgets/imageman.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/grid.h"
#include "shell/appstate.h"
#include "shell/ports/imagingport.h"

namespace {

// The grid of the loaded Search Lite window; throws when there is none.
Grid& ResultGrid() {
    Litesearch* form = Litesearch::Instance();
    if (!form) throw Error(91, QStringLiteral("The Search Lite window is not loaded."));
    return *form->Thegrid();
}

void Step(int delta) {
    try {
        Grid& g = ResultGrid();
        const bool past = delta < 0 ? g.Row() < 2 : g.Row() > g.Rows() - 2;
        if (past) {
            Dialogs().Beep();
            return;
        }
        g.SetRow(g.Row() + delta);
        ShowQueryImage(g.Row(), g.Col());
    } catch (const std::exception&) {
        Dialogs().Beep();
    }
}
} // namespace

void ShowQueryImage(int row, int col) {
    Q_UNUSED(row);
    Litesearch* form = Litesearch::Instance();
    Grid* g = form ? form->Thegrid() : nullptr;
    if (!g || !g->isVisible()) {
        bool shown = false;
        IgnoreErrors([&] { shown = Imaging().ShowCurrentImage(); });
        if (!shown || Imaging().CurrentImageCaption() == QLatin1String("New")) {
            IgnoreErrors([] { Imaging().ShowDefaultImageWindow(); });
            IgnoreErrors([] { Imaging().OpenImageFile(); });
        }
        return;
    }
    IgnoreErrors([] { Imaging().EnsureImageWindow(); });
    // The current cell's text is the caption; the row's image path is the row's data, as
    // stored (read in place, so that the user's selection of rows stays).
    Q_UNUSED(col);
    const QString label = g->Text();
    const QString stored = g->RowData(g->Row());
    // CurrentImageFile follows what the image window shows (its owner sets it).
    if (stored.isEmpty()) {
        IgnoreErrors([] { Imaging().ShowCurrentImage(); });
        return;
    }
    // Mapped, shown again without reloading when it is the file on screen, asked for
    // with Insert Disk while it is missing: as the entry window's record image.
    bool shown = false;
    IgnoreErrors([&] {
        shown = Imaging().ShowStoredImage(stored, label, QStringLiteral(" file not found"));
    });
    if (shown) IgnoreErrors([&] { ShowFirstMatchingPage(stored, label); });
}

// After a search of the pages' text: the shown image on its first page holding the words.
void ShowFirstMatchingPage(const QString& stored, const QString& captionBase) {
    AppState& a = App();
    QString words;
    for (const QString& criterion : a.QueryCriteria)
        if (words.isEmpty()) words = QueryStatement::PageTextWords(criterion);
    ImageMan* image = Imaging().CurrentImageComponent();
    if (image) image->SetHighlights({}); // what an earlier search marked on this file
    if (words.isEmpty() || !a.QueryDatabase || !HasFullTextIndex(*a.QueryDatabase)) return;
    const auto index = OpenFullTextIndex(a.QueryDatabase);
    const int page = index->FirstPage(stored, words);
    if (page < 0 || !image || page >= image->PageCount()) return;
    const bool turn = page != image->Page();
    if (turn) image->SetPage(page);
    image->SetHighlights(MatchingWordBoxes(index->Words(stored, page), words));
    if (!turn) return;
    Imaging().UpdatePageStatus();
    Imaging().SetCurrentImageCaption(captionBase + a.PageStatusText);
}

void OpenPriorQueryImage() {
    Step(-1);
}

void OpenNextQueryImage() {
    Step(+1);
}
