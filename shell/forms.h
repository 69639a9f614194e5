#pragma once
// Finding a loaded window by name, or loading it: the one way windows are kept in
// App().Forms.
#include "shell/appstate.h"

// The loaded window registered under name, or nullptr (also when it is of another class).
template <class Form> Form* FindForm(const QString& name) {
    return qobject_cast<Form*>(App().Form(name));
}

// The loaded window registered under name; on first use (or after it was closed) a new
// one is made by make() and registered, and *made says so.
template <class Form, class Make>
Form* LoadForm(const QString& name, Make make, bool* made = nullptr) {
    Form* f = FindForm<Form>(name);
    if (made) *made = !f;
    if (!f) {
        f = make();
        App().Forms[name] = f;
    }
    return f;
}

// Removes the registration under name when window is the one registered there (from a
// window's closeEvent: a newer window of that name stays registered).
inline void UnregisterForm(const QString& name, const QWidget* window) {
    if (App().Form(name) == window) App().Forms.remove(name);
}

// The same for a window whose constructor takes its parent.
template <class Form> Form* LoadForm(const QString& name, QWidget* parent = nullptr) {
    return LoadForm<Form>(name, [parent] { return new Form(parent); });
}
