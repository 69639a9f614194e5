/*
 * Creates the shared record on first use and hands out that same one until ResetAppState replaces
 * it, after which references taken earlier are no longer valid.
 */
#include "appstate.h"

namespace {
AppState* g_state = nullptr;
}

AppState& App() {
    if (!g_state) g_state = new AppState();
    return *g_state;
}

void ResetAppState() {
    AppState* old = g_state;
    g_state = new AppState();
    if (old) {
        for (auto it = old->Forms.begin(); it != old->Forms.end(); ++it)
            if (it.value()) it.value()->deleteLater();
        delete old;
    }
}

QWidget* AppState::Form(const QString& name) const {
    auto it = Forms.find(name);
    return it == Forms.end() ? nullptr : it.value().data();
}

void AppState::Unload(const QString& name) {
    QWidget* w = Form(name);
    // Dropped before close(), so a closeEvent that unregisters the window finds nothing left under
    // the name.
    Forms.remove(name);
    if (w) {
        w->close();
        w->deleteLater();
    }
}
