#pragma once
// The body of an MDI child window with a menu bar of its own: the menu bar over a grey
// client area that reports mouse moves to the window (hover texts) and takes the
// window's controls. Object names: NAMEBody, NAMEMenus, NAMEClient.
#include <QColor>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

struct ChildFrame {
    QWidget* body = nullptr;
    QMenuBar* menuBar = nullptr;
    QWidget* client = nullptr;
};

// The classic window background.
inline const QColor WindowGrey(0xC0, 0xC0, 0xC0);

// Builds the body into window; filter receives the client area's events.
inline ChildFrame BuildChildFrame(QMdiSubWindow* window, const QString& name, QObject* filter) {
    ChildFrame f;
    f.body = new QWidget;
    f.body->setObjectName(name + QStringLiteral("Body"));
    auto* box = new QVBoxLayout(f.body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    f.menuBar = new QMenuBar(f.body);
    f.menuBar->setObjectName(name + QStringLiteral("Menus"));
    box->setMenuBar(f.menuBar);
    f.client = new QWidget(f.body);
    f.client->setObjectName(name + QStringLiteral("Client"));
    f.client->setAutoFillBackground(true);
    QPalette pal = f.client->palette();
    pal.setColor(QPalette::Window, WindowGrey);
    f.client->setPalette(pal);
    f.client->setMouseTracking(true);
    f.client->installEventFilter(filter);
    f.client->setMinimumSize(0, 0);
    box->addWidget(f.client, 1);
    window->setWidget(f.body);
    f.body->setMinimumSize(0, 0);
    return f;
}
