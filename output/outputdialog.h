#pragma once
// What the output dialogs share: the fixed dialog frame on the classic grey.

#include <QDialog>

// Window flags of a fixed dialog border with no minimise or maximise button.
constexpr Qt::WindowFlags FixedDialogFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                             Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::CustomizeWindowHint;

// Names the dialog, captions it and gives it the grey background &HC0C0C0.
void SetUpDialog(QDialog* dialog, const QString& name, const QString& caption);

// Shows a dialog and makes it the active window.
void ShowAndActivate(QWidget* dialog);
