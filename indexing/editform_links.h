#pragma once
// What the entry window and the document directory window need of the main frame and
// the image windows.
#include <QString>

class QMdiArea;

namespace EditformLinks {
// The main window's MDI area (also a plain main window's central one), nullptr when there
// is none: then windows stand alone.
QMdiArea* MainArea();
QString CurrentImageFileName(); // FileName of the current image window's component, "" when none
QString CurrentImageTag();      // Tag of the current image window's component, "" when none
} // namespace EditformLinks
