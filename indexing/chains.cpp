#include "chains.h"

#include "indexing/editform.h"

#include "indexing/filingcontext.h"
#include "indexing/filingframe.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/system.h"
#include "shell/appstate.h"
#include "shell/numbering.h"
#include "shell/ports/imagingport.h"

#include <QLabel>
#include <QLineEdit>

namespace {
bool Failed() {
    return App().RecordCommandFailed != 0;
}

void Confirm() {
    if (Editform* entry = Editform::Instance()) entry->Confirm();
}

void BringEntryWindowToFront() {
    Editform::ShowForm();
}

// Steps 1 to 3 of Update and Commit; false when the chain ends here.
bool CommitFirst() {
    App().RecordCommandFailed = 0;
    FilingFrame* panel = EntryFilingPanel();
    if (!panel) return false;
    if (panel->Filenamebox()->text().trimmed().isEmpty() || panel->Dirbox()->text().isEmpty()) {
        Dialogs().MsgBox(QStringLiteral("Filename is missing"), MsgButtons::OK,
                         MsgIcon::Exclamation);
        return false;
    }
    panel->CommitNew();
    System::DoEvents();
    return true;
}
// The tail the two "next" chains share: save the record, open the next scan of the
// listing and bring the entry window back for it, each step only while nothing failed.
// When Auto-Del has just taken the filed page out of a scan that holds more, the next
// image is the scan's next page, which the image window already shows.
void ConfirmAndOpenNext(bool nextPageShown = false) {
    Confirm();
    System::DoEvents();
    if (Failed()) return;
    if (nextPageShown) {
        Editform::ForgetActivatedImage();
    } else {
        Imaging().OpenNextFile();
        System::DoEvents();
    }
    if (!Failed()) BringEntryWindowToFront();
}

// The scan that was just filed still holds pages, and the image window shows it.
bool FiledScanHoldsMore() {
    FilingFrame* panel = EntryFilingPanel();
    if (!panel) return false;
    const FilingOutcome& f = panel->LastFiling();
    ImageMan* image = Imaging().CurrentImageComponent();
    return f.filed && f.sourcePages > 0 && image && image->FileName() == f.source;
}
} // namespace

void UpdateNext() {
    App().RecordCommandFailed = 0;
    ConfirmAndOpenNext();
}

void UpdateCommit() {
    IgnoreErrors([] {
        if (CommitFirst() && !Failed()) Confirm();
    });
}

void UpdateCommitNext() {
    IgnoreErrors([] {
        if (CommitFirst() && !Failed()) ConfirmAndOpenNext(FiledScanHoldsMore());
    });
}

void IncrementImageFile() {
    QLineEdit* box = RecordImagefileBox();
    if (!box) return;
    const QString r = IncrementImageFileName(box->text());
    if (!r.isEmpty()) box->setText(r);
}
