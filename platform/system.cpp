/*
 * Small helpers over Qt's application object that run pending events, switch the wait cursor and
 * report the screen's colour depth.
 */
#include "system.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace System {
void DoEvents() {
    QCoreApplication::processEvents();
}

void SetHourglass(bool busy) {
    if (busy) {
        // Qt stacks override cursors, so repeated busy calls must push only one.
        if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

int DisplayColorBits() {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 24;
}
} // namespace System
