#pragma once
// The kit a child window of the main window is made with. A new window:
//   1. one class in its own .h/.cpp, a QMdiSubWindow named after the window;
//   2. BuildChildFrame (childframe.h): its menu bar over the grey client area;
//   3. Place / PlaceAt (system/twips.h): each control named and put at its place in twips;
//   4. SizeChildWindow: the designed size of the whole window;
//   5. AddChildWindow: into the main window's area;
//   6. LoadForm / FindForm (forms.h) register it by name; its closeEvent calls
//      UnregisterForm, so that the next show makes it anew.
// docs/DESIGN.md gives the recipe with the port step.
#include "shell/childframe.h"
#include "shell/forms.h"

class QMdiSubWindow;
class QMenuBar;

// Sizes a child window designed as width x height twips in all, of which the classic
// caption, menu bar and borders took frameWidth x frameHeight: the client area keeps its
// designed size and this platform's own title bar, menu bar and frame go around it.
void SizeChildWindow(QMdiSubWindow* window, const QMenuBar* menuBar, double width, double height,
                     double frameWidth, double frameHeight);

// Puts the window into the main window's area (there is none in some tests).
void AddChildWindow(QMdiSubWindow* window);
