#pragma once
// The image window the output dialogs work on (CurrentImage): its image component, its
// printer and printer set-up, its caption and the page status. The one place where
// this subsystem reaches the imaging subsystem's window.
#include <QString>

class ImageMan;
class QPrinter;
class QPrintDialog;
class QWidget;

namespace ShownImage {
// The current image window's component; throws Error 91 when there is no image window.
ImageMan* Component();
// The current image window (nullptr when none).
QWidget* Window();
// The current image window's printer (CD1's) and its printer dialog; throw Error 91 too.
QPrinter* Printer();
QPrintDialog* PrinterDialog();
void SetCaption(const QString& caption);
// The page status of the current image (PageStatusText, the toolbar's page buttons).
void UpdatePageStatus();
} // namespace ShownImage
