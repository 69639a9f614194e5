/*
 * Turns a design size in twips into a pixel size for this platform's style, and hands windows to
 * the main area when there is one.
 */
#include "shell/childwindow.h"

#include "shell/mdiform1.h"
#include "system/twips.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>

void SizeChildWindow(QMdiSubWindow* window, const QMenuBar* menuBar, double width, double height,
                     double frameWidth, double frameHeight) {
    QStyle* style = window->style();
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // Only the client part is converted: a width of 6000 with a frameWidth of 120 leaves 5880
    // twips.
    const QSize client = Twips::Size(width - frameWidth, height - frameHeight);
    // The frame counts twice across but once in height, because the title bar takes the place of
    // the top border.
    window->resize(client.width() + 2 * frame,
                   client.height() + title + frame + (menuBar ? menuBar->sizeHint().height() : 0));
}

void AddChildWindow(QMdiSubWindow* window) {
    if (QMdiArea* area = MainMdiArea()) area->addSubWindow(window);
}
