#pragma once
// A picture button: an image control of a button array that shows one picture and
// reports mouse moves, presses and clicks with its index in the array. Windows keep
// each button's released and pressed pictures in hidden members of the same array.
// A button that takes the focus is pressed with Space or Enter like a click; assistive
// tools see it as a button named by its accessible name, and can press it.
#include <QLabel>

class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QString& arrayName, int index, QWidget* parent);
    int Index() const { return index_; }
    // The picture shown (a copy of another button's picture, in the classic style).
    void SetPicture(const QPixmap& picture);
    // Presses and releases the button as a click of the mouse would.
    void Press();

signals:
    void MouseMove(int index);
    void MouseDown(int index);
    void Click(int index);
    // The mouse went up outside the button after pressing it: no click.
    void ClickCancelled(int index);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    bool down_ = false;
};
