// Registers the commands this subsystem offers to the other windows (AppState::Commands):
// showing and stepping images, the registry's window commands and the actions of the
// main toolbar's image buttons.
#include "commands.h"
#include "frmimage.h"
#include "imaging/browsing.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/viewing.h"
#include "platform/error.h"
#include "platform/imageman.h"
#include "platform/numbers.h"
#include "shell/appstate.h"

namespace {
// Toolbar page buttons: the page only; the toolbar brings back a rotated file before
// and redisplays the page after.
void ToolbarPage(int which) {
    IgnoreErrors([which] {
        ImageMan* im = CurrentImageMan();
        switch (which) {
        case 0:
            im->SetPage(0);
            break;
        case 1:
            im->SetPage(im->Page() - 1);
            break;
        case 2:
            im->SetPage(im->Page() + 1);
            break;
        default:
            im->SetPage(im->PageCount() - 1);
            break;
        }
    });
}

// Toolbar "Zoom In": hide the magnifier, or disarm, or arm zoom-by-rectangle.
void ToolbarZoomIn() {
    IgnoreErrors([] {
        frmImage* w = App().CurrentImage;
        if (!w) return;
        ImageMan* im = w->ImageMan1();
        if (w->ImageMan2()->isVisible()) {
            App().MouseMode.clear();
            EndMouseMode(im);
            w->ImageMan2()->hide();
        } else if (im->PointerShape() == 2) {
            App().MouseMode.clear();
            EndMouseMode(im);
        } else if (im->ImageKind() != 1) {
            App().MouseMode = QStringLiteral("zoom");
            StartMouseMode(im);
        }
    });
}

// Toolbar "Zoom +25%" and "Zoom -20%": the magnifier when shown, else the image.
void ToolbarZoomBy(double factor) {
    IgnoreErrors([factor] {
        frmImage* w = App().CurrentImage;
        if (!w) return;
        ImageMan* mag = w->ImageMan2();
        if (mag->isVisible()) {
            mag->SetZoom(RoundToInt16OrZero(mag->Zoom()) * factor);
            w->ImageMan1()->SetDisplayScaling(App().ScaleMethod);
            mag->Refresh();
            return;
        }
        ZoomImageBy(w, factor);
    });
}

void ShowImaging() {
    ShowDefaultImageWindow();
    OpenImageFile();
}

} // namespace

void RegisterImagingCommands() {
    auto& c = App().Commands;
    c[QStringLiteral("ShowDefaultImageWindow")] = [] { ShowDefaultImageWindow(); };
    c[QStringLiteral("ShowImaging")] = [] { ShowImaging(); };
    c[QStringLiteral("OpenImageFile")] = [] { OpenImageFile(); };
    c[QStringLiteral("OpenNextFile")] = [] { OpenNextFile(); };
    c[QStringLiteral("OpenPriorFile")] = [] { OpenPriorFile(); };
    c[QStringLiteral("NewImageWindow")] = [] { NewImageWindow(); };
    c[QStringLiteral("ClearScreen")] = [] { ClearScreen(); };
    c[QStringLiteral("UpdatePageStatus")] = [] { UpdatePageStatus(); };
    c[QStringLiteral("LoadImageFile")] = [] { LoadImageFile(); };
    c[QStringLiteral("EnsureImageWindow")] = [] { EnsureImageWindow(); };
    c[QStringLiteral("RedisplayPage")] = [] { RedisplayPage(); };
    c[QStringLiteral("RestoreRotatedFile")] = [] { RestoreRotatedFile(); };
    c[QStringLiteral("OpenNewImage")] = [] { OpenImageFile(); };

    c[QStringLiteral("ToolbarFirstPage")] = [] { ToolbarPage(0); };
    c[QStringLiteral("ToolbarPreviousPage")] = [] { ToolbarPage(1); };
    c[QStringLiteral("ToolbarNextPage")] = [] { ToolbarPage(2); };
    c[QStringLiteral("ToolbarLastPage")] = [] { ToolbarPage(3); };
    c[QStringLiteral("ToolbarZoomIn")] = [] { ToolbarZoomIn(); };
    c[QStringLiteral("ToolbarZoomPlus25")] = [] { ToolbarZoomBy(1.25); };
    c[QStringLiteral("ToolbarZoomMinus20")] = [] { ToolbarZoomBy(0.8); };
}
