#pragma once
// What the output dialogs use of the current image window, through the imaging port,
// and the printer they print on.
#include <QString>

class ImageMan;
class QPrinter;
class QPrintDialog;

namespace ShownImage {
// The current image window's component; throws Error 91 when there is no image window.
ImageMan* Component();
void SetCaption(const QString& caption);
// The page status of the current image (PageStatusText, the toolbar's page buttons).
void UpdatePageStatus();
} // namespace ShownImage

// The printer, shared by all image windows as the one system printer object was: chosen
// and set up in the printer dialog (Printer Setup), printed on by Print Image. Made on
// first use at the printer's high resolution.
QPrinter* OutputPrinter();
// The system's printer dialog over that printer.
QPrintDialog* OutputPrinterDialog();
