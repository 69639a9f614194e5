/*
 * Passes the output dialogs' requests about the current image window on to the imaging port, and
 * keeps one printer and one printer dialog for them to share.
 */
#include "currentimage.h"

#include "system/error.h"
#include "shell/appstate.h"
#include "shell/ports/imagingport.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace ShownImage {
ImageMan* Component() {
    ImageMan* im = Imaging().CurrentImageComponent();
    if (!im) throw Error(91, QStringLiteral("Object variable or With block variable not set"));
    return im;
}

void SetCaption(const QString& caption) {
    Imaging().SetCurrentImageCaption(caption);
}

void UpdatePageStatus() {
    Imaging().UpdatePageStatus();
}
} // namespace ShownImage

QPrinter* OutputPrinter() {
    // Kept to the program's end (a printer outliving the application is never torn down).
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return printer;
}

QPrintDialog* OutputPrinterDialog() {
    // The QPointer becomes null when the main window deletes the dialog as its child, so the next
    // call makes a new one.
    static QPointer<QPrintDialog> dialog;
    if (!dialog) {
        dialog = new QPrintDialog(OutputPrinter(), App().MainWindow);
        dialog->setObjectName(QStringLiteral("CD1"));
    }
    return dialog;
}
