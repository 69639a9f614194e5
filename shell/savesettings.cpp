#include "savesettings.h"

#include "platform/dialogs.h"
#include "platform/error.h"
#include "shell/appstate.h"

bool SaveSettings(const QList<Profile::Entry>& entries) {
    const Error e = CatchError([&] { Profile::WriteAll(entries, App().IniFile); });
    if (e.number() == 0) return true;
    Dialogs().MsgBox(QStringLiteral("Cannot save the settings to %1: %2").arg(App().IniFile, e.text()),
                     MsgButtons::OK, MsgIcon::Exclamation);
    return false;
}
