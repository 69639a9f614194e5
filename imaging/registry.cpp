/*
 * Keeps the image windows in two parallel tables in App(), indexed by slot: ImageSlotFree holds -1
 * for a free slot and 0 for one in use, ImageWindows the window object or null. A new window takes
 * a slot from AllocateImageSlot, goes through OpenSlotWindow, which makes it current, and then
 * UpdatePageStatus. The default window stands outside the tables. Callers that set a zoom do so
 * after UpdatePageStatus, which resets ZoomFactor.
 */
#include "registry.h"

#include "frmimage.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/numbers.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"
#include "shell/numbering.h"
#include "shell/picturebutton.h"

namespace {
// Both tables start with one free slot, slot 1; element 0 is unused.
void EnsureTables() {
    AppState& a = App();
    // Missing tables are built here, so callers need no start-up step. The window table follows
    // the size of the flag table, its new entries null.
    if (a.ImageSlotFree.size() < 2) a.ImageSlotFree = {0, -1};
    if (a.ImageWindows.size() != a.ImageSlotFree.size())
        a.ImageWindows.resize(a.ImageSlotFree.size());
}
} // namespace

void SetToolbarButtonVisible(int index, bool visible) {
    MDIForm1* main = MainForm();
    if (QWidget* b = main ? main->Thebutton(index) : nullptr) b->setVisible(visible);
}

int16_t AllocateImageSlot() {
    EnsureTables();
    AppState& a = App();
    // With flags 0, 0, -1, 0 this returns 2 and marks it in use. With 0, 0, 0 nothing is free,
    // both tables grow by one and the result is 3.
    for (int slot = 1; slot < a.ImageSlotFree.size(); ++slot) {
        if (a.ImageSlotFree[slot] == -1) {
            a.ImageSlotFree[slot] = 0;
            return int16_t(slot);
        }
    }
    a.ImageSlotFree.append(0);
    a.ImageWindows.append(nullptr);
    return int16_t(a.ImageSlotFree.size() - 1);
}

frmImage* OpenSlotWindow(int16_t slot) {
    EnsureTables();
    AppState& a = App();
    if (slot < 1 || slot >= a.ImageWindows.size())
        throw Error(9, QStringLiteral("Subscript out of range"));
    // A slot used again keeps its window object, picture included; NewImageWindow therefore
    // empties it.
    if (!a.ImageWindows[slot]) a.ImageWindows[slot] = new frmImage();
    frmImage* w = a.ImageWindows[slot];
    // Set before Open for code that runs during it, and again afterwards so that w is current on
    // return whatever Open changed.
    a.CurrentImage = w;
    w->Open();
    a.CurrentImage = w;
    // A slot number is at least 1, and this nonzero Tag is what IsImageWindow looks for.
    w->SetTag(QString::number(slot));
    return w;
}

void NewImageWindow() {
    const int16_t slot = AllocateImageSlot();
    frmImage* w = OpenSlotWindow(slot);
    UpdatePageStatus();
    IgnoreErrors([&] {
        ApplyMagnification(w->ImageMan1());
        w->ImageMan1()->SetFileName(QString());
        w->ImageMan1()->Refresh();
    });
    System::DoEvents();
    w->SetCaption(QStringLiteral("New"));
}

void UpdatePageStatus() {
    AppState& a = App();
    // Cleared first, so a single page, no window or an error leaves it empty. Page 0 of 3 gives "
    // Page 1 of 3"; the leading space separates it from the caption it is added to.
    a.PageStatusText.clear();
    ImageMan* im = CurrentImageComponent();
    if (im) {
        IgnoreErrors([im] { App().CurrentImageFile = im->FileName(); });
        IgnoreErrors([im] {
            const int count = im->PageCount();
            const bool paged = count >= 2;
            for (int i = 10; i <= 13; ++i)
                SetToolbarButtonVisible(i, paged);
            if (paged)
                App().PageStatusText =
                    QStringLiteral(" Page %1 of %2").arg(im->Page() + 1).arg(count);
        });
    }
    a.ZoomFactor = 1;
    if (im) im->setFocus();
}

frmImage* DefaultImageWindow() {
    if (!App().DefaultImageWindow) App().DefaultImageWindow = new frmImage();
    return App().DefaultImageWindow;
}

void ShowDefaultImageWindow() {
    frmImage* w = DefaultImageWindow();
    w->Open();
}

void ClearScreen() {
    AppState& a = App();
    for (frmImage* w : a.ImageWindows)
        if (w && w->IsOpen()) w->close();
    if (a.DefaultImageWindow && a.DefaultImageWindow->IsOpen()) a.DefaultImageWindow->close();
    // Work queued by the closings runs before a slot is looked for.
    System::DoEvents();
    IgnoreErrors([] {
        const int16_t slot = AllocateImageSlot();
        OpenSlotWindow(slot);
        UpdatePageStatus();
    });
}

void CloseImage(frmImage* window) {
    if (!window) return;
    // The first call takes away only the magnifier; it takes a second to close the window.
    if (window->ImageMan2()->isVisible()) {
        window->ImageMan2()->hide();
        return;
    }
    window->close();
}

void SetWindowSize(frmImage* window) {
    if (!window) return;
    // A window larger than 32,767 twips (2,184 pixels at 96 dpi) keeps the largest size
    // the field holds rather than none.
    App().StartupWidth = RoundToInt16Clamped(Twips::FromPixels(window->width()));
    App().StartupHeight = RoundToInt16Clamped(Twips::FromPixels(window->height()));
}

bool IsImageWindow(const QWidget* window) {
    // Null and other kinds of widget end here. A Tag of "3" passes, "0" does not.
    const auto* w = qobject_cast<const frmImage*>(window);
    if (!w) return false;
    double n = 0;
    return ReadsAsNumber(w->Tag(), &n) && n != 0;
}

QList<frmImage*> OpenImageWindows() {
    QList<frmImage*> list;
    const AppState& a = App();
    for (frmImage* w : a.ImageWindows)
        if (w && w->IsOpen()) list.append(w);
    // The default window is added only if a slot has not already put it in the list.
    if (a.DefaultImageWindow && a.DefaultImageWindow->IsOpen() &&
        !list.contains(a.DefaultImageWindow))
        list.append(a.DefaultImageWindow);
    return list;
}

ImageMan* CurrentImageComponent() {
    return App().CurrentImage ? App().CurrentImage->ImageMan1() : nullptr;
}

void ApplyMagnification(ImageMan* image) {
    // The pointer is not tested, so callers pass a real component. Magnification 50 with
    // ZoomFactor 1 gives a zoom of 50.
    image->SetZoom(App().Magnification * double(App().ZoomFactor));
    image->SetDisplayScaling(App().ScaleMethod);
}
