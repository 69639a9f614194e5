#pragma once
// The Help menu entries that every window offers.
#include <QString>

// Online help: sends F1 to the program's active window, whose help key opens the viewer
// (the viewer opens directly when no window of the program is active).
void ShowOnlineHelp();
// "Application: " + AppTitle + " " + AppDate.
QString TechInfoText();
// The TechInfo box: that text, the information icon, OK, the title "TechInfo".
void ShowTechInfo();
