/*
 * Swaps two pictures on a label to act as a button, and turns mouse movement and entry into
 * hovered. A left press sets showsPressed_, and the release clears it and emits clicked if the
 * pointer is still inside.
 */
#include "picturebutton.h"

#include "platform/system.h"

#include <QMouseEvent>

PictureButton::PictureButton(QWidget* parent) : QLabel(parent) {
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // go unreported.
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
}

void PictureButton::SetPictures(const QPixmap& released, const QPixmap& pressed) {
    released_ = released;
    pressed_ = pressed;
    // New pictures set while the mouse is down keep the pressed look.
    setPixmap(showsPressed_ ? pressed_ : released_);
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    showsPressed_ = true;
    setPixmap(pressed_);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !showsPressed_) return;
    showsPressed_ = false;
    setPixmap(released_);
    // Dragging off the button before letting go cancels the click.
    if (!rect().contains(event->position().toPoint())) return;
    repaint(); // the released picture is back on screen before the command runs
    System::DoEvents();
    emit clicked();
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    emit hovered();
    event->accept(); // the window behind would clear the hover text again
}

void PictureButton::enterEvent(QEnterEvent* event) {
    emit hovered();
    QLabel::enterEvent(event);
}
