/*
 * Carries out the viewing commands of an image window: magnification, fitting, paging, rotation,
 * and the mouse and keyboard actions on the picture. Each command finds its window through Window,
 * acts on the main picture ImageMan1 or the magnifier ImageMan2, and refreshes it. State shared
 * between commands lives in App(): the mouse mode, the magnification, the last selected rectangle
 * and the scroll position. Page changes go through SetPage and RedisplayPage, so that
 * magnification and caption follow the page. A selection made with the mouse ends in
 * RectangleSelected, where the mouse mode decides what becomes of it.
 */
#include "viewing.h"

#include "frmimage.h"
#include "imaging/browsing.h"
#include "imaging/registry.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/numbers.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/numbering.h"

#include <QAction>
#include <QListWidget>
#include <QRegularExpression>

namespace {
// A null window stands for the current image window. With neither this throws, so callers run it
// inside IgnoreErrors or a try block, or pass the error on.
frmImage* Window(frmImage* window) {
    frmImage* w = window ? window : App().CurrentImage;
    if (!w) throw Error(91, QStringLiteral("Object variable not set"));
    return w;
}

double RoundedZoom(const ImageMan* im) {
    return RoundToInt16OrZero(im->Zoom());
}

// Key codes as the classic keyboard numbered them; Qt codes are mapped.
int ClassicKeyCode(int key) {
    switch (key) {
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    default:
        return key;
    }
}

// Pages count from 0 here. The range is not checked: PreviousPage on the first page passes -1. The
// redisplay stands outside IgnoreErrors, so it runs even when the page could not be set.
void SetPage(frmImage* window, int page) {
    IgnoreErrors([&] { Window(window)->ImageMan1()->SetPage(page); });
    RedisplayPage(window);
}

// Callers clear these marks first and then check the chosen one; the other way round the new mark
// would be lost.
void UncheckSizing(frmImage* w) {
    w->CheckMagnificationEntry(-1);
    w->MenuEntry(QStringLiteral("mnuCustomize"))->setChecked(false);
    w->MenuEntry(QStringLiteral("mnuFit"))->setChecked(false);
}
} // namespace

// Enabled selection is also how ZoomSwitch tells that a mouse mode is waiting for a rectangle, so
// each start needs its EndMouseMode.
void StartMouseMode(ImageMan* image) {
    image->SetSelectionEnabled(true);
    image->SetPointer(ImageMan::Pointer::Cross);
}

void EndMouseMode(ImageMan* image) {
    image->SetSelectionEnabled(false);
    image->SetPointer(ImageMan::Pointer::Default);
}

// Only a status at the very end is replaced: "A.TIF Page 2 of 5" with " Page 3 of 5" becomes
// "A.TIF Page 3 of 5". A caption without one stays as it is, so no status is added to it.
QString CaptionWithPageStatus(const QString& caption, const QString& pageStatus) {
    static const QRegularExpression status(QStringLiteral(" Page \\d+ of \\d+$"));
    const QRegularExpressionMatch m = status.match(caption);
    if (!m.hasMatch()) return caption;
    return caption.left(m.capturedStart()) + pageStatus;
}

void RedisplayPage(frmImage* window) {
    UpdatePageStatus();
    const QString status = App().PageStatusText; // this window's, whatever runs below
    frmImage* w = nullptr;
    IgnoreErrors([&] {
        w = Window(window);
        ApplyMagnification(w->ImageMan1());
        w->ImageMan1()->Refresh();
    });
    // Pending events run here and may change the shared status text, which is why the caption
    // below uses the copy taken above.
    System::DoEvents();
    if (w) w->SetCaption(CaptionWithPageStatus(w->Caption(), status));
}

// Undoes the effect of RotateImage on paging: when the picture no longer has a file name, the file
// and page are read back from the tag that RotateImage left. A picture that still names its file,
// or has no such tag, is left alone.
void RestoreRotatedFile(frmImage* window) {
    IgnoreErrors([&] {
        ImageMan* im = Window(window)->ImageMan1();
        const QString tag = im->Tag();
        // The last "page" is the one RotateImage added, as the path may hold the word too:
        // "/a/page1.tifpage2" gives the file "/a/page1.tif" and page 2.
        const int at = tag.lastIndexOf(QLatin1String("page"));
        if (!im->FileName().trimmed().isEmpty() || at < 0) return;
        im->SetFileName(tag.left(at), int(LeadingNumber(tag.mid(at + 4))));
    });
}

void ChooseMagnification(frmImage* window, int entry) {
    IgnoreErrors([&] {
        frmImage* w = Window(window);
        UncheckSizing(w);
        w->CheckMagnificationEntry(entry);
        ImageMan* im = w->ImageMan1();
        im->SetFit(ImageMan::Fit::AtZoom);
        const auto& item = App().MagnificationList.at(entry);
        // An entry without a value stores 0.
        App().Magnification = item ? RoundToInt16OrZero(*item) : 0;
        ApplyMagnification(im);
        im->Refresh();
    });
}

void CustomizeMagnification(frmImage* window) {
    IgnoreErrors([&] {
        frmImage* w = Window(window);
        ImageMan* im = w->ImageMan1();
        const float factor = App().ZoomFactor;
        // The zoom is offered without the general zoom factor: at zoom 150 and factor 1.5 the box
        // suggests 100. A factor of 0 counts as 1 to avoid dividing by it.
        const QString def = QString::number(RoundedZoom(im) / (factor != 0 ? factor : 1));
        const QString answer = Dialogs().InputBox(QStringLiteral("Enter magnification."),
                                                  QStringLiteral("Customize"), def);
        double value = 0;
        if (!ReadsAsNumber(answer, &value)) return;
        const auto mag = RoundToInt16(value);
        // A number such as 40000 does not fit 16 bits and ends the command here, before any menu
        // mark or the stored magnification has changed.
        if (!mag) throw Error(6, QStringLiteral("Overflow"));
        UncheckSizing(w);
        QAction* customize = w->MenuEntry(QStringLiteral("mnuCustomize"));
        customize->setChecked(true);
        im->SetFit(ImageMan::Fit::AtZoom);
        App().Magnification = *mag;
        customize->setText(QStringLiteral("&Customize (%1)").arg(*mag));
        ApplyMagnification(im);
        im->Refresh();
    });
}

// The stored magnification stays untouched. RectangleSelected looks for this proportional fit and
// then works out the magnifier's zoom from the picture's resolution.
void FitInWindow(frmImage* window) {
    IgnoreErrors([&] {
        frmImage* w = Window(window);
        UncheckSizing(w);
        w->MenuEntry(QStringLiteral("mnuFit"))->setChecked(true);
        w->MenuEntry(QStringLiteral("mnuStretch"))->setChecked(false);
        w->ImageMan1()->SetFit(ImageMan::Fit::Proportional);
        w->ImageMan1()->Refresh();
    });
}

void StretchToWindow(frmImage* window) {
    IgnoreErrors([&] {
        ImageMan* im = Window(window)->ImageMan1();
        im->SetFit(ImageMan::Fit::Stretch);
        im->Refresh();
    });
}

// Works as a three-way toggle. A visible magnifier is closed; a selection still waiting for its
// rectangle is called off, whichever mode asked for it; otherwise zoom mode starts and the next
// rectangle opens the magnifier.
void ZoomSwitch(frmImage* window) {
    IgnoreErrors([&] {
        frmImage* w = Window(window);
        ImageMan* im = w->ImageMan1();
        QAction* check = w->MenuEntry(QStringLiteral("mnuZoom"));
        if (w->ImageMan2()->isVisible()) {
            App().MouseMode.clear();
            EndMouseMode(im);
            w->ImageMan2()->hide();
            check->setChecked(false);
        } else if (im->SelectionEnabled()) {
            App().MouseMode.clear();
            EndMouseMode(im);
            check->setChecked(false);
        } else {
            App().MouseMode = QStringLiteral("zoom");
            StartMouseMode(im);
            check->setChecked(true);
        }
    });
}

// Shows the last selected rectangle again in the magnifier, without the user drawing it. The
// coordinates are left, top, right and bottom, as RectangleSelected stored them.
void AutoZoom(frmImage* window) {
    IgnoreErrors([&] {
        const auto& s = App().LastSelection;
        // Skipped only when both sides are under 10; a strip 5 wide and 200 high still counts.
        if (s[2] - s[0] < 10 && s[3] - s[1] < 10) return;
        frmImage* w = Window(window);
        ImageMan* im = w->ImageMan1();
        ImageMan* mag = w->ImageMan2();
        im->SetSelLeft(s[0]);
        im->SetSelTop(s[1]);
        im->SetSelRight(s[2]);
        im->SetSelBottom(s[3]);
        im->CopySelection();
        mag->PasteClipboard();
        const int d = RoundToInt16OrZero(im->ResolutionX());
        // The resolution is the divisor below, so without one no size can be worked out.
        if (d == 0) return;
        // Twice the natural size in twips, 1440 to the inch: 300 pixels at 300 dpi are one inch
        // and give 2880.
        float width = 2 * 1440 * ((s[2] - s[0]) / float(d));
        float height = 2 * 1440 * ((s[3] - s[1]) / float(d));
        if (d > 499) width *= 10, height *= 10;
        const double mainWidth = Twips::FromPixels(im->width());
        const double mainHeight = Twips::FromPixels(im->height());
        // When either side is too large both are replaced, so the magnifier then takes 95% of the
        // picture's width and 90% of its height, whatever the shape of the selection.
        if (width > mainWidth - 720 || height > mainHeight) {
            width = float(0.95 * mainWidth);
            height = float(0.9 * mainHeight);
        }
        mag->setGeometry(0, 0, Twips::ToPixels(width), Twips::ToPixels(height));
        mag->show();
        mag->raise();
    });
}

void InvertImage(frmImage* window) {
    IgnoreErrors([&] { Window(window)->ImageMan1()->Invert(); });
    IgnoreErrors([&] { Window(window)->ImageMan1()->Refresh(); });
}

// Each step has its own IgnoreErrors, so that one failing does not keep the later ones from
// running.
void RotateImage(frmImage* window, int angle) {
    ImageMan* im = nullptr;
    if (!IgnoreErrors([&] { im = Window(window)->ImageMan1(); })) return;
    IgnoreErrors([&] {
        // The tag must be written before rotating, while the file name is still known, for
        // RestoreRotatedFile to use. If the name is already empty, the earlier tag is kept.
        if (!im->FileName().isEmpty())
            im->SetTag(im->FileName() + QStringLiteral("page") + QString::number(im->Page()));
    });
    IgnoreErrors([&] { im->Rotate(angle); });
    IgnoreErrors([&] { ApplyMagnification(im); });
    IgnoreErrors([&] { im->Refresh(); });
}

void FirstPage(frmImage* window) {
    SetPage(window, 0);
}

void NextPage(frmImage* window) {
    int page = 0;
    IgnoreErrors([&] { page = Window(window)->ImageMan1()->Page(); });
    SetPage(window, page + 1);
}

void PreviousPage(frmImage* window) {
    int page = 0;
    IgnoreErrors([&] { page = Window(window)->ImageMan1()->Page(); });
    SetPage(window, page - 1);
}

void LastPage(frmImage* window) {
    int count = 0;
    IgnoreErrors([&] { count = Window(window)->ImageMan1()->PageCount(); });
    // Pages count from 0, so the last of 5 is page 4.
    SetPage(window, count - 1);
}

// Up to 24 pages are offered in a list, where PagelistClicked handles the choice; from 25 on the
// number is asked for.
void SelectPage(frmImage* window) {
    frmImage* w = nullptr;
    if (!IgnoreErrors([&] { w = Window(window); })) return;
    const int n = w->ImageMan1()->PageCount();
    if (n > 24) {
        const QString answer = Dialogs().InputBox(QStringLiteral("Enter page number 1 to ") +
                                                  QStringLiteral(" %1").arg(n));
        double value = 0;
        if (!ReadsAsNumber(answer, &value)) return;
        // The user counts from 1 and SetPage from 0, so 30 typed here shows page 29. An answer
        // that is no number changes nothing.
        SetPage(w, RoundToInt16OrZero(value) - 1);
        return;
    }
    QListWidget* list = w->Pagelist();
    list->clear();
    // This entry takes row 0, so that row k stands for "Page k"; PagelistClicked depends on it
    // when it subtracts 1.
    list->addItem(QStringLiteral("(none)"));
    for (int k = 1; k <= n; ++k)
        list->addItem(QStringLiteral("Page %1").arg(k));
    list->show();
    list->raise();
}

void PagelistClicked(frmImage* window, int item) {
    frmImage* w = nullptr;
    if (!IgnoreErrors([&] { w = Window(window); })) return;
    // Row 0, "(none)", only closes the list.
    if (item > 0) SetPage(w, item - 1);
    w->Pagelist()->hide();
}

void OnImageClick(frmImage* window) {
    IgnoreErrors([&] { Window(window)->ImageMan2()->hide(); });
}

// Changes the zoom of this picture only; App().Magnification keeps its value. The callers' factors
// 1.25 and 0.8 cancel each other: 100 becomes 125 and then 100 again. It throws when there is no
// window, so callers wrap it.
void ZoomImageBy(frmImage* window, double factor) {
    ImageMan* im = Window(window)->ImageMan1();
    if (im->FileName().isEmpty()) return;
    im->SetZoom(RoundedZoom(im) * factor);
    im->SetDisplayScaling(App().ScaleMethod);
    im->Refresh();
}

void OnImageDoubleClick(frmImage* window) {
    IgnoreErrors([&] { ZoomImageBy(window, 1.25); });
}

// A plain press does nothing here; with a modifier key held the picture shrinks to 80%.
void OnImageMouseDown(frmImage* window, int shift) {
    if (shift == 0) return;
    IgnoreErrors([&] { ZoomImageBy(window, 0.8); });
}

void RectangleSelected(frmImage* window, double left, double top, double right, double bottom) {
    // A rectangle under 10 on both sides is taken as a click, so it neither replaces LastSelection
    // nor ends the mouse mode.
    if (right - left < 10 && bottom - top < 10) return;
    try {
        frmImage* w = Window(window);
        ImageMan* im = w->ImageMan1();
        AppState& a = App();
        im->SetPointer(ImageMan::Pointer::Busy);
        im->SetSelLeft(left);
        im->SetSelTop(top);
        im->SetSelRight(right);
        im->SetSelBottom(bottom);
        // Stored in every mode, since AutoZoom later repeats this rectangle.
        a.LastSelection = {float(left), float(top), float(right), float(bottom)};
        // The selection reaches the magnifier through the clipboard, whose former contents are
        // lost. This branch returns with MouseMode still "zoom"; ZoomSwitch clears it when it
        // closes the magnifier.
        if (a.MouseMode == QLatin1String("zoom")) {
            ImageMan* mag = w->ImageMan2();
            im->CopySelection();
            mag->PasteClipboard();
            mag->resize(int(0.75 * im->width()), int(0.75 * im->height()));
            if (im->FitKind() == ImageMan::Fit::Proportional) {
                // Percent at which the picture appears in natural size: at 15 twips a pixel the
                // screen has 96 pixels to the inch, so a 300 dpi picture gives 32, and the 1.25
                // below makes it 40 at zoom factor 1. A resolution under 2 is taken as unknown,
                // and the stored magnification serves instead.
                const double base = RoundToInt16OrZero(im->ResolutionX()) < 2
                                        ? a.Magnification * 1.5
                                        : (1440 / Twips::TwipsPerPixel()) / im->ResolutionX() * 100;
                mag->SetZoom(a.ZoomFactor * base * 1.25);
            } else {
                mag->SetZoom(1.5 * a.Magnification * a.ZoomFactor);
            }
            im->SetDisplayScaling(a.ScaleMethod);
            mag->SetMagnifierFlag(true);
            mag->Refresh();
            mag->show();
            mag->raise();
            EndMouseMode(im);
            return;
        }
        // Modes other than "copy" just leave the rectangle in LastSelection.
        if (a.MouseMode == QLatin1String("copy")) im->CopySelection();
        a.MouseMode.clear();
        EndMouseMode(im);
    } catch (const std::exception& e) {
        // An Error carries its own text; other exceptions offer only what().
        const QString text = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).text()
                                                            : QString::fromUtf8(e.what());
        Dialogs().MsgBox(text + QStringLiteral(" (Select Sub)"), MsgButtons::OK,
                         MsgIcon::Exclamation);
    }
}

void OnImageKeyDown(frmImage* window, int keyCode, int /*shift*/) {
    ImageMan* im = nullptr;
    if (!IgnoreErrors([&] { im = Window(window)->ImageMan1(); })) return;
    AppState& a = App();
    // The position is read anew at each key press, and scroll adds its step to it. If reading
    // fails, the value from the last press is used.
    IgnoreErrors([&] { a.KeyScrollX = RoundToInt16OrZero(im->ScrollX()); });
    IgnoreErrors([&] { a.KeyScrollY = RoundToInt16OrZero(im->ScrollY()); });
    auto scroll = [&](bool horizontal, int delta) {
        IgnoreErrors([&] {
            if (horizontal)
                im->SetScrollX(a.KeyScrollX + delta);
            else
                im->SetScrollY(a.KeyScrollY + delta);
            im->Refresh();
        });
    };
    int count = 0;
    IgnoreErrors([&] { count = im->PageCount(); });
    switch (ClassicKeyCode(keyCode)) {
    case 37:
        // At the left edge there is nothing to scroll back to; the up key is treated alike at the
        // top.
        if (a.KeyScrollX >= 1) scroll(true, -50);
        break;
    case 39:
        scroll(true, 50);
        break;
    case 38:
        if (a.KeyScrollY >= 1) scroll(false, -50);
        break;
    case 40:
        scroll(false, 50);
        break;
    case 33:
    case 34: {
        const int step = ClassicKeyCode(keyCode) == 33 ? -1 : 1;
        // In a file of one page the page keys move to the prior or next file; otherwise they turn
        // pages within the file.
        if (count == 1) {
            if (step < 0)
                OpenPriorFile();
            else
                OpenNextFile();
            break;
        }
        // Must come before the page is read: a rotated picture may have lost its file, and the
        // page number has to be that of the reloaded one.
        RestoreRotatedFile(window);
        int page = 0;
        IgnoreErrors([&] { page = im->Page(); });
        SetPage(window, page + step);
        break;
    }
    default:
        break;
    }
}

void OnMagnifierMouseDown(frmImage* window, int shift) {
    IgnoreErrors([&] {
        ImageMan* mag = Window(window)->ImageMan2();
        // Unlike on the main picture, a plain press here enlarges, and one with a modifier key
        // shrinks.
        const double factor = shift != 0 ? 0.8 : 1.25;
        mag->SetZoom(factor * RoundedZoom(mag));
        mag->SetDisplayScaling(App().ScaleMethod);
        mag->Refresh();
    });
}
