// The record commands of the entry window: clear, confirm, browse, restore, delete, clone.
// Confirm and Clone report a record that cannot be saved; the others go on silently past
// a failed step.
#include "editform.h"
#include "widgets/dialogs.h"
#include "archive/values.h"
#include "shell/appstate.h"

#include <QLineEdit>
#include <functional>

namespace {
// Texts of boxes 0 to 15 held in AppState, sized on first use.
void EnsureSixteen(QStringList& values) {
    while (values.size() < Editform::RememberedCount)
        values.append(QString());
}

// Browsing saves a changed record before it moves and goes on silently past a failure,
// but a text too long for its field is told: the record stays, its boxes as typed, and the
// clerk would otherwise not know why the window does not move.
void Browse(const std::function<void()>& move) {
    const Error e = CatchError(move);
    if (e.number() == FieldTooSmall)
        Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
}

bool IsEmptyResult(BinderRecordset& rs) {
    bool empty = true;
    IgnoreErrors([&] { empty = rs.Bof() && rs.Eof(); });
    return empty;
}
} // namespace

void Editform::Clear() {
    BinderRecordset& rs = binder_.Recordset();
    IgnoreErrors([&] { binder_.UpdateControls(); });
    IgnoreErrors([&] { rs.MoveLast(); });
    IgnoreErrors([&] { rs.AddNew(); });
    if (QLineEdit* box = ImagefileBox()) box->setText(App().CurrentImageFile);
    FocusEntry(0);
}

void Editform::ReportCommandError(const Error& e) {
    App().RecordCommandFailed = 1;
    if (e.number() == ErrorNumber::TypeMismatch) {
        Dialogs().MsgBox(QStringLiteral("Incorrect format."), MsgButtons::OK, MsgIcon::Exclamation);
        utility_->setFocus(Qt::OtherFocusReason);
    } else if (e.number() == ErrorNumber::ChangedByOther) {
        // The typed text stays in the boxes unless the clerk takes the stored record.
        if (Dialogs().MsgBox(e.text() +
                                 QStringLiteral("\n\nShow the record as it is stored now? "
                                                "(No keeps your typed text in the boxes.)"),
                             MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes)
            IgnoreErrors([&] { binder_.UpdateControls(); });
    } else {
        Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
    }
}

Error Editform::SaveRecord() {
    BinderRecordset& rs = binder_.Recordset();
    // A row that is neither new nor being edited is put into editing and written again.
    Error saved = CatchError([&] { rs.Update(); });
    if (saved.number() == ErrorNumber::UpdateWithoutEdit)
        saved = CatchError([&] {
            rs.Edit();
            rs.Update();
        });
    return saved;
}

bool Editform::RecordConverts(const QString& imagefile) {
    const auto& def = App().EditTableDef;
    for (int i = 0; def && i < App().EditFieldCount && i < def->FieldCount(); ++i) {
        const FieldInfo& f = def->Field(i);
        const bool filed = i == App().ImagefileEntryIndex && !imagefile.isNull();
        // What the save leaves as stored (an over-long stored value among it) needs no check.
        if (!filed && !binder_.WillWrite(entries_[i])) continue;
        const QString text = filed ? imagefile : entries_[i]->text();
        const Error e = CatchError([&] { BoxValue(f, text); });
        if (e.number() != 0) {
            ReportCommandError(e);
            return false;
        }
    }
    return true;
}

void Editform::Confirm() {
    QStringList& repeat = App().RepeatValues;
    EnsureSixteen(repeat);
    for (int i = 0; i < RememberedCount; ++i)
        if (!EntryText(i).isEmpty()) repeat[i] = EntryText(i);

    // A save that fails is reported and the typed text stays in the boxes, since moving
    // on would drop it.
    if (const Error saved = SaveRecord(); saved.number() != 0) {
        ReportCommandError(saved);
        return;
    }
    BinderRecordset& rs = binder_.Recordset();
    const Error next = CatchError([&] {
        rs.MoveLast();
        rs.AddNew();
    });
    if (next.number() != 0) {
        ReportCommandError(next);
        return;
    }
    FocusEntry(0);
}

void Editform::NextRecord() {
    BinderRecordset& rs = binder_.Recordset();
    if (IsEmptyResult(rs)) {
        FocusEntry(0);
        return;
    }
    Browse([&] {
        rs.MoveNext();
        if (rs.Eof()) rs.MoveLast();
    });
}

void Editform::PriorRecord() {
    BinderRecordset& rs = binder_.Recordset();
    if (IsEmptyResult(rs)) {
        FocusEntry(0);
        return;
    }
    Browse([&] {
        rs.MovePrevious();
        if (rs.Bof()) rs.MoveFirst();
    });
}

void Editform::FirstRecord() {
    BinderRecordset& rs = binder_.Recordset();
    if (IsEmptyResult(rs))
        FocusEntry(0);
    else
        Browse([&] { rs.MoveFirst(); });
}

void Editform::LastRecord() {
    BinderRecordset& rs = binder_.Recordset();
    if (IsEmptyResult(rs))
        FocusEntry(0);
    else
        Browse([&] { rs.MoveLast(); });
}

void Editform::Restore() {
    IgnoreErrors([&] { binder_.UpdateControls(); });
}

void Editform::Delete() {
    if (Dialogs().MsgBox(QStringLiteral("Are you sure you want to delete this record?"),
                         MsgButtons::OKCancel, MsgIcon::Question) != MsgResult::OK)
        return;
    BinderRecordset& rs = binder_.Recordset();
    IgnoreErrors([&] { rs.Delete(); });
    IgnoreErrors([&] { rs.MoveNext(); });
    IgnoreErrors([&] { rs.AddNew(); });
}

void Editform::Clone() {
    QStringList& clone = App().CloneValues;
    clone.clear();
    for (int i = 0; i < RememberedCount; ++i)
        clone.append(EntryText(i));
    // A record that cannot be saved is reported as Confirm reports it and is not cloned:
    // the boxes keep the typed text, which would otherwise look saved and be lost.
    if (const Error saved = SaveRecord(); saved.number() != 0) {
        ReportCommandError(saved);
        return;
    }
    BinderRecordset& rs = binder_.Recordset();
    IgnoreErrors([&] { rs.MoveLast(); });
    IgnoreErrors([&] { rs.AddNew(); });
    for (int i = 0; i < RememberedCount; ++i)
        SetEntryText(i, clone[i]);
    FocusEntry(0);
}
