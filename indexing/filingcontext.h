#pragma once
// What the filing panel reaches outside itself in the entry window: the record's
// Imagefile box and its check. (The current image window it reaches through Imaging().)
#include <QString>

class QLineEdit;
class QWidget;
class FilingFrame;
class Datacontrol;

// The entry window's box bound to the Imagefile field, or nullptr.
QLineEdit* RecordImagefileBox();
// The entry window, or nullptr when it is not loaded.
QWidget* EntryWindow();
// The entry window's record binder, or nullptr when the window is not loaded.
Datacontrol* EntryBinder();
// The entry window's filing panel, or nullptr when the window is not loaded.
FilingFrame* EntryFilingPanel();
// True when every box of the entry window's record, its Imagefile box taken as
// imagefile, converts to its field's type (or there is no entry window); otherwise
// reports it as Confirm does and returns false.
bool RecordConverts(const QString& imagefile);
// Loads source again into the current image window and shows its page (0-based).
void ShowSourceAgain(const QString& source, int page);
