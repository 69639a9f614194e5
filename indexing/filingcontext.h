#pragma once
// What the filing panel reaches outside itself in the entry window: the record's
// Imagefile box. (The current image window it reaches through Imaging().)
#include <QString>

class QLineEdit;
class QWidget;
class FilingFrame;

// The entry window's box bound to the Imagefile field, or nullptr.
QLineEdit* RecordImagefileBox();
// The entry window, or nullptr when it is not loaded.
QWidget* EntryWindow();
// The entry window's filing panel, or nullptr when the window is not loaded.
FilingFrame* EntryFilingPanel();
