#pragma once
// What the entry window needs of the current image window.
#include <QString>

namespace EditformLinks {
QString CurrentImageFileName(); // FileName of the current image window's component, "" when none
QString CurrentImageTag();      // Tag of the current image window's component, "" when none
} // namespace EditformLinks
