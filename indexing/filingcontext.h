#pragma once
// What the filing panel reaches outside itself: the record's Imagefile box in the
// entry window and the current image window.
#include <QString>

class QLineEdit;
class QWidget;
class ImageMan;
class FilingFrame;

// The entry window's box bound to the Imagefile field, or nullptr.
QLineEdit* RecordImagefileBox();
// The entry window, or nullptr when it is not loaded.
QWidget* EntryWindow();
// The entry window's filing panel, or nullptr when the window is not loaded.
FilingFrame* EntryFilingPanel();
// The current image window's image component, or nullptr.
ImageMan* CurrentImageComponent();
// Sets the current image window's caption.
void SetCurrentImageCaption(const QString& caption);
// True when every box of the entry window's record converts to its field's type (or
// there is no entry window); otherwise reports it as Confirm does and returns false.
bool RecordConverts();
// Loads source again into the current image window and shows its page (0-based).
void ShowSourceAgain(const QString& source, int page);
