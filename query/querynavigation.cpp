#include "querynavigation.h"

#include "litesearch.h"
#include "imaging/frmimage.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/grid.h"
#include "platform/imageman.h"
#include "shell/appstate.h"

namespace {
// Shows the current image window; false when there is none to show.
bool ShowCurrentImageWindow() {
    frmImage* w = App().CurrentImage;
    if (!w) return false;
    return IgnoreErrors([w] { w->Open(); });
}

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
        const bool shown = ShowCurrentImageWindow();
        if (!shown || App().CurrentImage->Caption() == QLatin1String("New")) {
            IgnoreErrors([] {
                ShowDefaultImageWindow();
                OpenImageFile();
            });
        }
        return;
    }
    IgnoreErrors(EnsureImageWindow);
    AppState& a = App();
    // The current cell's text is the caption; the row's image path is in ImagefileColumn
    // (read in place, so that the user's selection of rows stays).
    Q_UNUSED(col);
    const QString label = g->Text();
    const QString stored = g->TextAt(g->Row(), a.ImagefileColumn);
    a.CurrentImageFile = stored;
    frmImage* w = a.CurrentImage;
    if (!w) return;
    if (stored.isEmpty()) {
        ShowCurrentImageWindow();
        return;
    }
    const QString p = MapStoredPath(stored);
    ImageMan* im = w->ImageMan1();
    if (im->FileName() == p) {
        ShowCurrentImageWindow();
        return;
    }
    if (!LoadWithInsertDisk(im, p, QStringLiteral(" file not found"))) return;
    FinishStoredImage(w, label);
}

void OpenPriorQueryImage() {
    Step(-1);
}

void OpenNextQueryImage() {
    Step(+1);
}
