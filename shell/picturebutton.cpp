/*
 * Turns mouse, keyboard and assistive presses into the same signals: MouseDown, then Click or
 * ClickCancelled, each with the button's index. The mouse and key handlers share down_, which is
 * set by a press and cleared by the release or by loss of focus, so a press ends once. Press emits
 * both signals directly and leaves down_ alone.
 */
#include "picturebutton.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace {
// The keypad modifier is let through because the Enter key of the number pad carries it. With
// Shift, Ctrl or Alt held the key is not a press.
bool IsPressKey(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           !(e->modifiers() & ~Qt::KeypadModifier);
}

// What assistive tools see: a button with the widget's accessible name that can be pressed.
class AccessiblePictureButton : public QAccessibleWidget {
public:
    explicit AccessiblePictureButton(PictureButton* b) : QAccessibleWidget(b, QAccessible::Button) {
        addControllingSignal(QStringLiteral("Click(int)"));
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<PictureButton*>(widget())->Press();
    }
};

// Qt asks the factories with the object's class name and then those of its base classes, so a
// derived button is served too. Returning nullptr lets Qt go on looking.
QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PictureButton") && object && object->isWidgetType())
        return new AccessiblePictureButton(static_cast<PictureButton*>(object));
    return nullptr;
}
} // namespace

PictureButton::PictureButton(const QString& arrayName, int index, QWidget* parent)
    : QLabel(parent), index_(index) {
    // The static makes the first button install the factory once for the whole program.
    static const bool factoryInstalled = (QAccessible::installFactory(AccessibleFactory), true);
    (void)factoryInstalled;
    setObjectName(QStringLiteral("%1_%2").arg(arrayName).arg(index));
    setProperty("Index", index);
    // Without tracking, Qt reports moves only while a mouse button is held, and MouseMove would
    // miss plain hovering.
    setMouseTracking(true);
    setScaledContents(true);
}

void PictureButton::SetPicture(const QPixmap& picture) {
    setPixmap(picture);
}

void PictureButton::Press() {
    emit MouseDown(index_);
    emit Click(index_);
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
    // Cleared before the signals, so a slot that takes the focus away does not also set off
    // ClickCancelled in focusOutEvent.
    down_ = false;
    event->accept();
    // On a button 40 pixels wide, a release at x = 39 clicks and one at x = 40 cancels.
    if (rect().contains(event->position().toPoint()))
        emit Click(index_);
    else
        emit ClickCancelled(index_);
}

// The key goes down: the pressed picture; it comes up: the click.
void PictureButton::keyPressEvent(QKeyEvent* event) {
    if (!IsPressKey(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats; only its first press counts, and none while the mouse already holds the
    // button.
    if (event->isAutoRepeat() || down_) return;
    down_ = true;
    emit MouseDown(index_);
}

void PictureButton::keyReleaseEvent(QKeyEvent* event) {
    if (!IsPressKey(event) || event->isAutoRepeat()) {
        QLabel::keyReleaseEvent(event);
        return;
    }
    event->accept();
    // The key may have gone down in another widget before the focus came here; its release is no
    // click.
    if (!down_) return;
    down_ = false;
    emit Click(index_);
}

void PictureButton::focusOutEvent(QFocusEvent* event) {
    // The key's release would go to the widget that now has the focus, so the press is ended here.
    if (down_) {
        down_ = false;
        emit ClickCancelled(index_);
    }
    QLabel::focusOutEvent(event);
}

void PictureButton::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}
