#pragma once
// A picture button of the entry window: a picture that shows its pressed picture while
// the mouse is down, its released picture again on the click, and reports hovering.
#include <QLabel>
#include <QPixmap>

class PictureButton : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);
    void SetPictures(const QPixmap& released, const QPixmap& pressed);
    bool ShowsPressed() const { return showsPressed_; }

signals:
    void clicked();
    void hovered();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QPixmap released_, pressed_;
    bool showsPressed_ = false;
};
