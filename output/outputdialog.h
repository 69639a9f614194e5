#pragma once
// What the output dialogs share: the fixed dialog frame on the classic grey, and
// finding the loaded dialog of a name or making it.
#include "shell/appstate.h"

#include <QDialog>

// Window flags of a fixed dialog border with no minimise or maximise button.
constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::CustomizeWindowHint;

// Names the dialog, captions it and gives it the grey background &HC0C0C0.
void SetUpDialog(QDialog* dialog, const QString& name, const QString& caption);

// The loaded dialog of that name (App().Forms), or a new one made by `make` and recorded
// there; `made` tells which.
template <typename Form, typename Make>
Form* LoadedOrNew(const QString& name, Make make, bool* made = nullptr) {
    auto* form = qobject_cast<Form*>(App().Form(name));
    if (made) *made = !form;
    if (!form) {
        form = make();
        App().Forms[name] = form;
    }
    return form;
}

// Shows a dialog and makes it the active window.
void ShowAndActivate(QWidget* dialog);
