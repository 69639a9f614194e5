/*
 * Thin wrappers over Qt's application, screen and locale services.
 */
#include "system/system.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

namespace System {
void DoEvents() { QCoreApplication::processEvents(); }

void SetHourglass(bool busy) {
    if (busy) {
        // Override cursors stack in Qt, so one is pushed only when none is set. Calls do not nest:
        // a single false pops them all, whoever set them.
        if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    }
}

int DisplayColorBits() {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen, 24 bits are assumed.
    return s ? s->depth() : 24;
}

int MeasurementSystem() {
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ||
                   QLocale::system().measurementSystem() == QLocale::ImperialUKSystem
               ? 1
               : 2;
}
} // namespace System
