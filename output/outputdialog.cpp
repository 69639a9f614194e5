/*
 * Gives the output dialogs their common look and brings them to the front.
 */
#include "outputdialog.h"

void SetUpDialog(QDialog* dialog, const QString& name, const QString& caption) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    dialog->setAutoFillBackground(true);
    QPalette grey = dialog->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    dialog->setPalette(grey);
}

void ShowAndActivate(QWidget* dialog) {
    dialog->show();
    // A dialog already open behind another window is not lifted by show() alone.
    dialog->raise();
    dialog->activateWindow();
}
