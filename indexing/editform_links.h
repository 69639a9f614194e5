#pragma once
// What the entry window needs of the main frame and the image windows.
#include <QString>

class QMdiArea;

namespace EditformLinks {
QMdiArea* MainArea();           // the main window's MDI area, nullptr when there is none
QString CurrentImageFileName(); // FileName of the current image window's component, "" when none
QString CurrentImageTag();      // Tag of the current image window's component, "" when none
} // namespace EditformLinks
