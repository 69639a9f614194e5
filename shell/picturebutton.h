#pragma once
// A picture button: an image control of a button array that shows one picture and
// reports mouse moves, presses and clicks with its index in the array. Windows keep
// each button's released and pressed pictures in hidden members of the same array.
#include <QLabel>

class PictureButton : public QLabel {
    Q_OBJECT
public:
    PictureButton(const QString& arrayName, int index, QWidget* parent);
    int Index() const { return index_; }
    // The picture shown (a copy of another button's picture, in the classic style).
    void SetPicture(const QPixmap& picture);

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

private:
    int index_;
    bool down_ = false;
};
