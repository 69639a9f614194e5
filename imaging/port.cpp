// The imaging port (Imaging()): showing and stepping images, the current image window
// for the other windows, and the actions of the main toolbar's image buttons.
#include "imaging/port.h"

#include "frmimage.h"
#include "imaging/browsing.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/scanform.h"
#include "imaging/viewing.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/numbers.h"
#include "shell/appstate.h"
#include "shell/ports/imagingport.h"

namespace {
// Toolbar page buttons: the page only; the toolbar brings back a rotated file before
// and redisplays the page after.
void ToolbarPage(int which) {
    // Pages count from 0, so the last of 5 pages is 4. Previous and next are not limited here; an
    // error SetPage raises at either end is dropped.
    IgnoreErrors([which] {
        ImageMan* im = CurrentImageComponent();
        if (!im) return;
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
        // The order of the tests makes the button a toggle. A visible magnifier is dealt with
        // first and takes any mouse mode with it; otherwise the Cross pointer is the sign that the
        // mode is armed, and a second press disarms it. A Drawn image is never armed.
        if (w->ImageMan2()->isVisible()) {
            App().MouseMode.clear();
            EndMouseMode(im);
            w->ImageMan2()->hide();
        } else if (im->PointerKind() == ImageMan::Pointer::Cross) {
            App().MouseMode.clear();
            EndMouseMode(im);
        } else if (im->Kind() != ImageKind::Drawn) {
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
            // The zoom is rounded to a whole number before it is multiplied: 100.4 counts as 100
            // and becomes 125 with factor 1.25.
            mag->SetZoom(RoundToInt16OrZero(mag->Zoom()) * factor);
            w->ImageMan1()->SetDisplayScaling(App().ScaleMethod);
            mag->Refresh();
            return;
        }
        ZoomImageBy(w, factor);
    });
}

// Adapter from the port's virtual methods to the free functions of the imaging code. It holds no
// state; everything lives in App(). The leading :: is essential, because without it a method would
// find its own name first and call itself without end.
class ImagingOperations : public ImagingPort {
public:
    void ShowDefaultImageWindow() override { ::ShowDefaultImageWindow(); }
    void ShowImaging() override {
        ::ShowDefaultImageWindow();
        ::OpenImageFile();
    }
    // The file goes to whichever window App().CurrentImage names once the dialog has closed.
    void OpenImageFile() override { ::OpenImageFile(); }
    void OpenNextFile() override { ::OpenNextFile(); }
    void OpenPriorFile() override { ::OpenPriorFile(); }
    void NewImageWindow() override { ::NewImageWindow(); }
    void EnsureImageWindow() override { ::EnsureImageWindow(); }
    void LoadImageFile(const QString& path) override { ::LoadImageFile(path); }
    void UpdatePageStatus() override { ::UpdatePageStatus(); }
    void ClearScreen() override { ::ClearScreen(); }
    void ShowScanform() override { ::ShowScanform(); }

    void ShowRecordImage(const QString& storedPath) override { ::ShowRecordImage(storedPath); }
    bool ShowStoredImage(const QString& storedPath, const QString& captionBase,
                         const QString& notFoundTail) override {
        return ::ShowStoredImage(storedPath, captionBase, notFoundTail);
    }
    QString MapStoredPath(const QString& storedPath) override {
        return ::MapStoredPath(storedPath);
    }

    ImageMan* CurrentImageComponent() override { return ::CurrentImageComponent(); }
    // A null string stands for no current window.
    QString CurrentImageCaption() override {
        return App().CurrentImage ? App().CurrentImage->Caption() : QString();
    }
    // Without a current window the caption is dropped silently.
    void SetCurrentImageCaption(const QString& caption) override {
        if (App().CurrentImage) App().CurrentImage->SetCaption(caption);
    }
    // The result tells the caller whether there was a window to open.
    bool ShowCurrentImage() override {
        if (!App().CurrentImage) return false;
        App().CurrentImage->Open();
        return true;
    }
    bool IsImageWindow(const QWidget* window) override { return ::IsImageWindow(window); }

    void RestoreRotatedFile() override { ::RestoreRotatedFile(); }
    void RedisplayPage() override { ::RedisplayPage(); }
    // The numbers 0 to 3 of these four methods are the cases of the switch in ToolbarPage; 3
    // arrives there as the default.
    void ToolbarFirstPage() override { ToolbarPage(0); }
    void ToolbarPreviousPage() override { ToolbarPage(1); }
    void ToolbarNextPage() override { ToolbarPage(2); }
    void ToolbarLastPage() override { ToolbarPage(3); }
    // The function of that name in the unnamed namespace, which :: also finds.
    void ToolbarZoomIn() override { ::ToolbarZoomIn(); }
    // The two factors are reciprocal, 1.25 x 0.8 = 1, so an image at 100 goes to 125 and back to
    // 100.
    void ToolbarZoomPlus25() override { ToolbarZoomBy(1.25); }
    void ToolbarZoomMinus20() override { ToolbarZoomBy(0.8); }
};
} // namespace

void InstallImagingPort() {
    // The argument selects the overload that takes the port, so this is no recursion. Ownership of
    // the new object passes to it.
    InstallImagingPort(std::make_unique<ImagingOperations>());
}
