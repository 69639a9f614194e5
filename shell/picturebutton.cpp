#include "picturebutton.h"

#include <QMouseEvent>

PictureButton::PictureButton(const QString& arrayName, int index, QWidget* parent)
    : QLabel(parent), index_(index) {
    setObjectName(QStringLiteral("%1_%2").arg(arrayName).arg(index));
    setProperty("Index", index);
    setMouseTracking(true);
    setScaledContents(true);
}

void PictureButton::SetPicture(const QPixmap& picture) {
    setPixmap(picture);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(index_);
    event->accept();
}

void PictureButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    emit MouseDown(index_);
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !down_) return;
    down_ = false;
    event->accept();
    if (rect().contains(event->position().toPoint()))
        emit Click(index_);
    else
        emit ClickCancelled(index_);
}
