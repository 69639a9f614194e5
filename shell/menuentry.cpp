/*
 * Creates a menu action and connects its trigger to the given operation, run through RunHandler.
 */
#include "menuentry.h"

#include "system/error.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QAction* AddMenuEntry(QMenu* menu, const char* name, const QString& caption,
                      const QKeySequence& shortcut, std::function<void()> run, QWidget* keyOwner) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        if (keyOwner) {
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // Qt judges this context by the widgets holding the action, so the owner must hold it
            // besides the menu.
            keyOwner->addAction(a);
        }
    }
    if (run)
        QObject::connect(a, &QAction::triggered, a, [run = std::move(run)] { RunHandler(run); });
    return a;
}
