#include "querynavigation.h"

#include "litesearch.h"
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
    AppState& a = App();
    // The current cell's text is the caption; the row's image path is in ImagefileColumn
    // (read in place, so that the user's selection of rows stays).
    Q_UNUSED(col);
    const QString label = g->Text();
    const QString stored = g->TextAt(g->Row(), a.ImagefileColumn);
    // CurrentImageFile follows what the image window shows (its owner sets it).
    if (stored.isEmpty()) {
        IgnoreErrors([] { Imaging().ShowCurrentImage(); });
        return;
    }
    // Mapped, shown again without reloading when it is the file on screen, asked for
    // with Insert Disk while it is missing: as the entry window's record image.
    IgnoreErrors([&] { Imaging().ShowStoredImage(stored, label, QStringLiteral(" file not found")); });
}

void OpenPriorQueryImage() {
    Step(-1);
}

void OpenNextQueryImage() {
    Step(+1);
}
