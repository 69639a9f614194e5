#pragma once
// A menu entry that runs an operation, the one way every window builds its menus.
#include <QKeySequence>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// Adds to menu an entry named name (its Qt object name) with caption and shortcut that
// runs run (through RunHandler). With a keyOwner, the shortcut works wherever the focus
// is inside that window (and only there), so windows of one kind can share shortcuts;
// without one it is the menu's window's shortcut. An empty run makes an entry that does
// nothing (one kept only to show where it would be).
QAction* AddMenuEntry(QMenu* menu, const char* name, const QString& caption,
                      const QKeySequence& shortcut, std::function<void()> run,
                      QWidget* keyOwner = nullptr);
