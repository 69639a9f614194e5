// What the main window's toolbar buttons do. Each action is an operation of the
// subsystem that owns the function, reached through its port; an operation whose
// window is not built yet does nothing, and every failing step is ignored.
#include "system/error.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"
#include "shell/ports/imagingport.h"
#include "shell/ports/indexingport.h"
#include "shell/ports/outputport.h"
#include "shell/ports/queryport.h"

namespace {
// One step of an action: a failing one is passed over and the next runs.
void run(const std::function<void()>& step) {
    IgnoreErrors(step);
}

// Button 3: the image that belongs to the active child window.
void showActiveWindowImage() {
    const QString tag = ActiveChildTag();
    if (tag == QLatin1String("Edit"))
        run([] { Indexing().ShowEditRecordImage(); }); // the entry window's Imagefile box
    else if (tag == QLatin1String("SQL2"))
        run([] { Query().ShowSelectedQueryImage(); }); // the result grid's current row
    else
        run([] { Imaging().ShowImaging(); }); // no child, or an image window: the Open dialog
}

void queryImage(void (QueryPort::*step)()) {
    if (App().NewFrameMethod == 1) run([] { Imaging().NewImageWindow(); });
    run([step] { (Query().*step)(); });
}

void page(void (ImagingPort::*step)()) {
    run([] { Imaging().RestoreRotatedFile(); });
    run([step] { (Imaging().*step)(); });
    run([] { Imaging().RedisplayPage(); });
}
} // namespace

void RunToolbarAction(int index) {
    switch (index) {
    case 0:
        run([] { Indexing().ShowDatabaseform(); });
        break;
    case 1:
        run([] { Indexing().ShowEditform(); });
        break;
    case 2:
        run([] { Query().ShowLitesearch(); });
        break;
    case 3:
        showActiveWindowImage();
        break;
    case 4:
        run([] { Imaging().OpenImageFile(); });
        break;
    case 5:
        run([] { Imaging().OpenPriorFile(); });
        break;
    case 6:
        run([] { Imaging().OpenNextFile(); });
        break;
    case 7:
        queryImage(&QueryPort::OpenPriorQueryImage);
        break;
    case 8:
        queryImage(&QueryPort::OpenNextQueryImage);
        break;
    case 9:
        run([] { Output().ShowfrmPrint(); });
        break;
    case 10:
        page(&ImagingPort::ToolbarFirstPage);
        break;
    case 11:
        page(&ImagingPort::ToolbarPreviousPage);
        break;
    case 12:
        page(&ImagingPort::ToolbarNextPage);
        break;
    case 13:
        page(&ImagingPort::ToolbarLastPage);
        break;
    case 14:
        run([] { Imaging().ToolbarZoomIn(); });
        break;
    case 15:
        run([] { Imaging().ToolbarZoomPlus25(); });
        break;
    case 16:
        run([] { Imaging().ToolbarZoomMinus20(); });
        break;
    default:
        break;
    }
}
