/*
 * Puts an image file into an image window and brings zoom, caption, page status and LastImagePath
 * in line with it. There are two routes: LoadImageFile drops errors and takes App().CurrentImage
 * as it is, while ShowStoredImage maps the path, ensures a window, loads through
 * LoadWithInsertDisk and ends in FinishStoredImage. Both routes call UpdatePageStatus before they
 * set the zoom, because it resets ZoomFactor to 1 and writes the PageStatusText that the caption
 * needs.
 */
#include "opening.h"

#include "frmimage.h"
#include "imaging/diskform.h"
#include "imaging/openfile.h"
#include "imaging/registry.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/numbers.h"
#include "system/system.h"
#include "shell/appstate.h"
#include "shell/forms.h"

QString MapStoredPath(const QString& stored) {
    const AppState& a = App();
    QString p = a.FixedPath + stored;
    const QString& sub = a.DriveSubstitution;
    // Only the length of sub decides what is cut; the text replaced is not compared. With
    // FixedPath "D:/", stored "scans/a.tif" and sub "E:", p goes from "D:/scans/a.tif" to
    // "E:/scans/a.tif".
    if (!sub.isEmpty()) p = sub + p.mid(sub.size());
    return p;
}

void EnsureImageWindow() {
    // A window found here only ends the search and is not made current, so callers still test
    // App().CurrentImage for null.
    for (frmImage* w : OpenImageWindows())
        if (IsImageWindow(w) && !w->isMinimized()) return;
    IgnoreErrors([] {
        OpenSlotWindow(AllocateImageSlot());
        UpdatePageStatus();
    });
}

void LoadImageFile(const QString& path) {
    AppState& a = App();
    ImageMan* im = nullptr;
    frmImage* w = a.CurrentImage;
    im = CurrentImageComponent();
    // Each step drops its own errors, so one that fails does not stop the later ones. With no
    // image component they are all skipped; a component implies a current window, which is why w
    // needs no test inside a step.
    auto step = [&](const std::function<void()>& f) {
        if (im) IgnoreErrors(f);
    };
    step([&] {
        im->SetFileName(QString());
        im->Refresh();
    });
    step([&] { im->SetFileName(path); });
    System::SetHourglass(true);
    step([&] { w->ImageMan2()->hide(); });
    UpdatePageStatus();
    step([&] { w->SetCaption(im->FileName() + a.PageStatusText); });
    step([&] {
        if (im->Kind() != ImageKind::Drawn) {
            im->SetFit(ImageMan::Fit::AtZoom);
            if (a.DisplayColorBits == 8 && im->ColorCount() != 256)
                im->ReduceColors(256, false, true);
        } else {
            im->SetFit(ImageMan::Fit::Proportional);
        }
    });
    step([&] { im->SetZoom(a.Magnification * double(a.ZoomFactor)); });
    step([&] { im->SetDisplayScaling(a.ScaleMethod); });
    step([&] {
        if (im->FileName().right(3).toUpper() == QLatin1String("PCX") &&
            im->ResolutionX() != im->ResolutionY()) {
            // At 200 by 100 dpi r is 2, so an aspect value of 100 becomes 50.
            const float r = float(im->ResolutionX()) / float(im->ResolutionY());
            im->SetAspectValue(RoundToInt16OrZero(im->AspectValue() / r));
        }
    });
    step([&] { im->Refresh(); });
    System::SetHourglass(false);
    step([&] { im->SetTag(QString()); });
    System::DoEvents();
    step([&] { a.LastImagePath = im->FileName(); });
}

bool LoadWithInsertDisk(ImageMan* image, const QString& path, const QString& messageTail) {
    for (;;) {
        const Error e = CatchError([&] { image->SetFileName(path); });
        IgnoreErrors([&] { image->SetTag(QString()); });
        // Success needs both no error number and no error text; anything else goes to the
        // question, and Retry runs the load again without limit.
        if (e.number() == 0 && e.text().isEmpty()) return true;
        const MsgResult r = Dialogs().MsgBox(path + messageTail, MsgButtons::RetryCancel,
                                             MsgIcon::Exclamation, QStringLiteral("Insert Disk"));
        if (r != MsgResult::Retry) return false;
    }
}

void FinishStoredImage(frmImage* window, const QString& captionBase) {
    UpdatePageStatus();
    // Another window activated while events run below changes PageStatusText; the
    // caption shows this window's own page.
    const QString status = App().PageStatusText;
    ImageMan* im = window->ImageMan1();
    IgnoreErrors([&] { im->SetZoom(App().Magnification * double(App().ZoomFactor)); });
    window->ImageMan2()->hide();
    IgnoreErrors([&] { im->SetDisplayScaling(App().ScaleMethod); });
    IgnoreErrors([&] { im->Refresh(); });
    // The caption before the events run: the new picture and its title are painted
    // together, once.
    window->SetCaption(captionBase + status);
    System::DoEvents();
    window->Open();
    im->setFocus();
    IgnoreErrors([&] { App().LastImagePath = im->FileName(); });
}

bool ShowStoredImage(const QString& stored, const QString& captionBase,
                     const QString& notFoundTail) {
    const QString p = MapStoredPath(stored);
    EnsureImageWindow();
    frmImage* w = App().CurrentImage;
    if (!w) return false;
    ImageMan* im = w->ImageMan1();
    // The same mapped path is not loaded again and its caption is left alone; the window is only
    // opened.
    if (im->FileName() == p) {
        w->Open();
        return true;
    }
    const bool hadFile = !im->FileName().isEmpty();
    if (!LoadWithInsertDisk(im, p, notFoundTail)) {
        // The file it showed is gone from the window: so is its name from the caption (a
        // new window keeps its "New").
        if (hadFile) w->SetCaption(QString());
        return false;
    }
    // Only a null captionBase gives way to the path. An empty one that is not null leaves the page
    // status alone as caption.
    FinishStoredImage(w, captionBase.isNull() ? p : captionBase);
    return true;
}

void ShowRecordImage(const QString& path) {
    ShowStoredImage(path, QString(), QStringLiteral(" file not found. "));
}

Openfile* OpenDialog() {
    return LoadForm<Openfile>(QStringLiteral("Openfile"), App().MainWindow);
}

void ShowOpenDialog() {
    OpenDialog()->exec();
}

void OpenImageFile() {
    ShowOpenDialog();
    LoadImageFile(OpenDialog()->TakeChosenPath());
}

void NewImageWindowAndOpen() {
    // The new window has to be current before the dialog ends, or the chosen file would replace
    // the picture in the window used before.
    NewImageWindow();
    OpenImageFile();
}

diskform* ShowDiskform() {
    diskform* d = LoadForm<diskform>(QStringLiteral("diskform"), App().MainWindow);
    d->show();
    d->raise();
    return d;
}
