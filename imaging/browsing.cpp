/*
 * Moves from the current image file to a neighbouring one in two separate ways. Next and prior
 * take their position from the Open dialog's file list, first selecting the current image there if
 * nothing is selected, and then load the neighbour. The serial step ignores the list: it computes
 * a new name from LastImagePath and puts that file straight into the current window.
 */
#include "browsing.h"

#include "frmimage.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"
#include "system/system.h"
#include "shell/appstate.h"
#include "shell/numbering.h"

#include <QFileInfo>
#include <QLineEdit>

namespace {
void Exclaim(const QString& text) {
    Dialogs().MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation);
}

// One step through the Open dialog's listing: +1 next, -1 prior.
void StepThroughListing(int step) {
    Openfile* d = OpenDialog();
    FileListBox* files = d->File1();
    bool stop = false;
    // Errors while finding the starting point are dropped, and the step goes on with whatever is
    // selected. The stop flag is needed because a return inside the lambda leaves just the lambda.
    IgnoreErrors([&] {
        if (files->ListIndex() != -1) return;
        ImageMan* im = CurrentImageComponent();
        if (!im) return;
        const QString name = im->FileName();
        if ((step > 0 ? name : name.trimmed()).isEmpty()) {
            Exclaim(QStringLiteral("No initial file selected."));
            stop = true;
            return;
        }
        SelectFileInBrowser(name);
    });
    if (stop) return;
    try {
        const int index = files->ListIndex();
        // The index can still be -1 here when the file was not found. Stepping forward then opens
        // entry 0, or reports the end if the list is empty; stepping back reports the beginning.
        if (step > 0 && index >= files->ListCount() - 1)
            return Exclaim(QStringLiteral("End of File."));
        if (step < 0 && index <= 0) return Exclaim(QStringLiteral("Beginning of File."));
        files->SetListIndex(index + step);
        LoadImageFile(d->FolderWithSeparator() + d->Filebox()->text());
    } catch (const Error& e) {
        Exclaim(e.text());
    } catch (const std::exception& e) {
        Exclaim(QString::fromUtf8(e.what()));
    }
}
} // namespace

void SelectFileInBrowser(const QString& path) {
    Openfile* d = OpenDialog();
    const QString s = path.trimmed();
    QString dir, name;
    if (!s.isEmpty()) {
        const int k = s.lastIndexOf(QLatin1Char('/'));
        // For a file directly under the root, such as "/a.tif", the slash is at 0 and left(0)
        // would lose the root.
        dir = k == 0 ? QStringLiteral("/") : s.left(k);
        name = s.mid(k + 1);
    }
    d->SetFolder(dir); // reads the folder again only when it changed
    FileListBox* files = d->File1();
    // A file already selected, in whatever letter case, is left alone so that the selection is not
    // set again.
    if (files->FileName().compare(name, Qt::CaseInsensitive) == 0) return;
    files->SetListIndex(files->IndexOf(name));
}

void OpenNextFile() {
    StepThroughListing(+1);
}

void OpenPriorFile() {
    StepThroughListing(-1);
}

void OpenPriorSerialFile() {
    AppState& a = App();
    QString candidate;
    try {
        const QString last = a.LastImagePath;
        // The last four characters count as the extension, dot included: "A0012B.tif" splits into
        // "A0012B" and ".tif". If no number can be stepped there, "B" is set aside, "A0012" is
        // stepped, and both endings are put back.
        const QString ext = last.right(4);
        QString base = last.left(qMax(0, int(last.size()) - 4));
        QString r = StepFileNumber(base, -1);
        if (r == QLatin1String("error")) {
            // A letter after the number (A0012B): step the number before it.
            const QString suffix = base.right(1);
            base.chop(1);
            r = StepFileNumber(base, -1);
            if (r == QLatin1String("error")) {
                Dialogs().Beep();
                return;
            }
            r += suffix;
        }
        candidate = r + ext;
    } catch (const Error& e) {
        Exclaim(e.text());
        return;
    }
    if (!QFileInfo(candidate).isFile()) {
        Dialogs().Beep();
        a.LastImagePath = candidate; // the next F4 counts on from here
        return;
    }
    a.LastImagePath = candidate;
    frmImage* w = a.CurrentImage;
    if (!w) return;
    ImageMan* im = w->ImageMan1();
    // Without the file loaded there is nothing to display, so a failure ends here. The later
    // display steps are guarded one by one, so that one failing does not skip the rest.
    if (!IgnoreErrors([&] { im->SetFileName(candidate); })) {
        Dialogs().Beep();
        return;
    }
    IgnoreErrors([&] { im->SetFit(ImageMan::Fit::AtZoom); });
    UpdatePageStatus();
    IgnoreErrors([&] { ApplyMagnification(im); });
    w->ImageMan2()->hide();
    IgnoreErrors([&] { im->Refresh(); });
    System::DoEvents();
    w->SetCaption(candidate + a.PageStatusText);
    IgnoreErrors([&] { im->SetTag(QString()); });
}
