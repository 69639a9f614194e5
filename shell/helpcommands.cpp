/*
 * Serves the Help entries through Dialogs(): help as an F1 key press, TechInfo as a box whose text
 * is built at each call.
 */
#include "helpcommands.h"

#include "widgets/dialogs.h"
#include "shell/appstate.h"
#include "shell/helpviewer.h"

#include <QApplication>

void ShowOnlineHelp() {
    Dialogs().SendKey(Qt::Key_F1);
}

QString TechInfoText() {
    return QStringLiteral("Application: ") + App().AppTitle + QLatin1Char(' ') + App().AppDate;
}

void ShowTechInfo() {
    Dialogs().MsgBox(TechInfoText(), MsgButtons::OK, MsgIcon::Information,
                     QStringLiteral("TechInfo"));
}
