#pragma once
// Writes the keys a confirmed dialog stores, all in one replacement of the settings file.
#include "system/profile.h"

// Writes the entries to AppState::IniFile in their order. When the file cannot be
// written, says "Cannot save the settings to FILE: REASON" (exclamation icon), leaves the
// file as it was and returns false.
bool SaveSettings(const QList<Profile::Entry>& entries);
