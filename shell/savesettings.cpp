/*
 * Writes a dialog's settings in one call and, on failure, shows the reason and returns false to
 * the caller.
 */
#include "savesettings.h"

#include "widgets/dialogs.h"
#include "shell/appstate.h"

bool SaveSettings(const QList<Profile::Entry>& entries) {
    QString why;
    if (Profile::WriteAll(entries, App().IniFile, &why)) return true;
    Dialogs().MsgBox(QStringLiteral("Cannot save the settings to %1: %2").arg(App().IniFile, why),
                     MsgButtons::OK, MsgIcon::Exclamation);
    return false;
}
