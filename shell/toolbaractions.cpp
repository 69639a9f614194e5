// What the main window's toolbar buttons do. Each action is a command of the window
// that owns the function (AppState::Commands); a command that no window has defined
// yet does nothing, and every failing step is ignored.
#include "platform/error.h"
#include "shell/appstate.h"
#include "shell/imagetoolbar.h"
#include "shell/mdiform1.h"

namespace {
void run(const char* command) {
    IgnoreErrors([&] { App().Run(QLatin1String(command)); });
}

// Button 3: the image that belongs to the active child window.
void showActiveWindowImage() {
    const QString tag = ActiveChildTag();
    if (tag == QLatin1String("Edit"))
        run("ShowEditRecordImage"); // the entry window's Imagefile box
    else if (tag == QLatin1String("SQL2"))
        run("ShowSelectedQueryImage"); // the result grid's current row
    else
        run("ShowImaging"); // no child, or an image window: the Open dialog
}

void queryImage(const char* command) {
    if (App().NewFrameMethod == 1) run("NewImageWindow");
    run(command);
}

void page(const char* command) {
    run("RestoreRotatedFile");
    run(command);
    run("RedisplayPage");
}
} // namespace

void RunToolbarAction(int index) {
    switch (index) {
    case 0:
        run("ShowDatabaseform");
        break;
    case 1:
        run("ShowEditform");
        break;
    case 2:
        run("ShowLitesearch");
        break;
    case 3:
        showActiveWindowImage();
        break;
    case 4:
        run("OpenNewImage");
        break;
    case 5:
        run("OpenPriorFile");
        break;
    case 6:
        run("OpenNextFile");
        break;
    case 7:
        queryImage("OpenPriorQueryImage");
        break;
    case 8:
        queryImage("OpenNextQueryImage");
        break;
    case 9:
        run("ShowfrmPrint");
        break;
    case 10:
        page("ToolbarFirstPage");
        break;
    case 11:
        page("ToolbarPreviousPage");
        break;
    case 12:
        page("ToolbarNextPage");
        break;
    case 13:
        page("ToolbarLastPage");
        break;
    case 14:
        run("ToolbarZoomIn");
        break;
    case 15:
        run("ToolbarZoomPlus25");
        break;
    case 16:
        run("ToolbarZoomMinus20");
        break;
    default:
        break;
    }
}
