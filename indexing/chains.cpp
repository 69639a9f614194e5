#include "chains.h"

#include "imaging/browsing.h"
#include "indexing/editform.h"

#include "indexing/filingcontext.h"
#include "indexing/filingframe.h"
#include "indexing/numbering.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "platform/system.h"
#include "shell/appstate.h"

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
    App().Run(QStringLiteral("ShowEditform"));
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
} // namespace

void UpdateNext() {
    App().RecordCommandFailed = 0;
    Confirm();
    System::DoEvents();
    if (Failed()) return;
    OpenNextFile();
    System::DoEvents();
    if (!Failed()) BringEntryWindowToFront();
}

void UpdateCommit() {
    IgnoreErrors([] {
        if (CommitFirst() && !Failed()) Confirm();
    });
}

void UpdateCommitNext() {
    IgnoreErrors([] {
        if (!CommitFirst() || Failed()) return;
        Confirm();
        System::DoEvents();
        if (Failed()) return;
        OpenNextFile();
        System::DoEvents();
        if (!Failed()) BringEntryWindowToFront();
    });
}

void IncrementImageFile() {
    QLineEdit* box = RecordImagefileBox();
    if (!box) return;
    const QString r = IncrementImageFileName(box->text());
    if (!r.isEmpty()) box->setText(r);
}
