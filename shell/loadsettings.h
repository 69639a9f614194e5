#pragma once
// Reads the window, print, path and scanner settings from AppState::IniFile into
// AppState, and derives StartupWidth, StartupHeight and MagnificationList from them.
// Never fails, whatever the file holds.
void LoadSettings();
