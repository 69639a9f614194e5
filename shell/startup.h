#pragma once
// The program's start-up: fills AppState, reads the settings file beside the executable,
// builds and shows the main window, then opens over it the start-up window the settings
// choose, or arms the no-database message for the main window's first activation.
#include <QString>

class MDIForm1;

// The program directory of an executable path, ending in exactly one '/'.
QString ProgramDirectory(const QString& executablePath);
// Runs the whole start-up sequence for the executable at executablePath (its directory
// is the program directory; its base name names the settings and help files). Returns
// the main window, shown maximised, which the caller owns.
MDIForm1* RunStartup(const QString& executablePath);
// Shows the main window maximised over the screen's available area.
void ShowMainWindow(MDIForm1* form);
