/*
 * Drives selection, paste, magnifier dragging and child window layout for the image windows. Copy
 * and blank-out only arm a mode in App().MouseMode and start the component's rectangle selection.
 * A magnifier drag spans several calls: drag reports record where it was grabbed in the window's
 * DragOffsetX and DragOffsetY, and either kind of drop uses and resets them.
 */
#include "windowcommands.h"

#include "frmimage.h"
#include "imaging/registry.h"
#include "imaging/viewing.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/numbers.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// Stores the mode itself because StartMouseMode leaves App().MouseMode to its caller.
void ArmSelection(const QString& mode) {
    IgnoreErrors([&] {
        App().MouseMode = mode;
        if (ImageMan* im = CurrentImageComponent()) StartMouseMode(im);
    });
}

// Zeroing the offsets marks them as not recorded, so the next drag takes its own grab point.
void MoveMagnifier(frmImage* window, double left, double top) {
    window->ImageMan2()->move(Twips::ToPixels(left), Twips::ToPixels(top));
    window->DragOffsetX = 0;
    window->DragOffsetY = 0;
}
} // namespace

void CopyImage(frmImage*) {
    ArmSelection(QStringLiteral("copy"));
}

void BlankoutImage(frmImage*) {
    ArmSelection(QStringLiteral("blankout"));
}

void PasteImage(frmImage* window) {
    if (!window) return;
    ImageMan* im = window->ImageMan1();
    // The &= below does not short-circuit: magnification and refresh still run after a failed
    // paste, but the caption then stays.
    bool ok = IgnoreErrors([&] { im->PasteClipboard(); });
    ok &= IgnoreErrors([&] { ApplyMagnification(im); });
    ok &= IgnoreErrors([&] { im->Refresh(); });
    System::DoEvents();
    if (ok) window->SetCaption(QStringLiteral("Clipboard"));
}

// The first nonzero report of a drag wins: grabbed at x = 300, a drop at 5000 on the image puts
// the left edge at 4700.
void MagnifierDragOver(frmImage* window, double x, double y) {
    if (!window) return;
    if (window->DragOffsetX == 0) window->DragOffsetX = RoundToInt16OrZero(x);
    if (window->DragOffsetY == 0) window->DragOffsetY = RoundToInt16OrZero(y);
}

void MagnifierDroppedOnImage(frmImage* window, double x, double y) {
    if (!window) return;
    MoveMagnifier(window, x - window->DragOffsetX, y - window->DragOffsetY);
}

void MagnifierDroppedOnItself(frmImage* window, double x, double y) {
    if (!window) return;
    const ImageMan* mag = window->ImageMan2();
    // The drop point is relative to the magnifier, so its own position is added: at 1000, grabbed
    // at 300 and dropped at 450, it moves to 1150.
    MoveMagnifier(window, Twips::FromPixels(mag->x()) + x - window->DragOffsetX,
                  Twips::FromPixels(mag->y()) + y - window->DragOffsetY);
}

void CascadeWindows() {
    if (QMdiArea* area = MainMdiArea()) area->cascadeSubWindows();
}

// Tiles horizontally: the open child windows one above the other, each across the
// area's full width, the active one at the top; minimised windows stay icons.
void TileWindows() {
    QMdiArea* area = MainMdiArea();
    if (!area) return;
    QList<QMdiSubWindow*> windows;
    const QList<QMdiSubWindow*> stacked = area->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder runs from bottom to top, hence the reverse walk.
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it)
        if (!(*it)->isHidden() && !(*it)->isMinimized()) windows.append(*it);
    const QRect r = area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* s = windows[i];
        if (s->isMaximized()) s->showNormal();
        // Multiplying before dividing leaves no gap: height 500 with three windows gives edges 0,
        // 166, 333 and 500.
        const int top = r.height() * i / n, bottom = r.height() * (i + 1) / n;
        s->setGeometry(0, top, r.width(), bottom - top);
    }
}

// Lines the minimised child windows up along the bottom of the main window's area.
void ArrangeIcons() {
    QMdiArea* area = MainMdiArea();
    if (!area) return;
    int x = 0;
    const int bottom = area->viewport()->height();
    // Creation order keeps the icons' sequence independent of which window was active last.
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder)) {
        if (s->isHidden() || !s->isMinimized()) continue;
        s->move(x, bottom - s->height());
        x += s->width();
    }
}
