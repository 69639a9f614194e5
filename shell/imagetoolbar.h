#pragma once
// The main window's toolbar: the row of seventeen picture buttons Thebutton(0) to
// Thebutton(16), the hidden picture holders Thebutton(20..36) (released) and
// Thebutton(40..56) (pressed), the hover-text label helpbox and Timer1, which clears it.
#include <QPixmap>
#include <QWidget>
#include <array>

class PictureButton;
class QIcon;
class QLabel;
class QTimer;

class Imagetoolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 17;    // the visible row, 0-16
    static constexpr int ReleasedOffset = 20; // Thebutton(i + 20): released picture
    static constexpr int PressedOffset = 40;  // Thebutton(i + 40): pressed picture

    explicit Imagetoolbar(QWidget* parent);

    // Any member of the array (0-16, 20-36, 40-56); nullptr for other indices.
    PictureButton* Thebutton(int index) const;
    QLabel* helpbox() const { return helpbox_; }
    QTimer* Timer1() const { return timer1_; }
    // The hover text of a button of the row, "" for other indices.
    static QString HoverText(int index);
    // The imaging button's picture, which stands for the program in every title bar.
    static QIcon ProgramIcon();
    // Button index's picture (0-16), released or pressed.
    static QPixmap Picture(int index, bool pressed);

    // Places the row from button 0 on (a gap before button 10), makes the toolbar one row
    // high and puts helpbox after the last button.
    void LayOutButtons();

    // The handlers of the button array and the timer.
    void Thebutton_MouseMove(int index);
    void Thebutton_MouseDown(int index);
    void Thebutton_Click(int index);
    void Timer1_Timer();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int RowIndexOf(QObject* o) const; // 0-16, or -1
    void FocusButton(int index);      // moves the row's one Tab stop there and focuses it

    std::array<PictureButton*, 57> buttons_{};
    QLabel* helpbox_ = nullptr;
    QTimer* timer1_ = nullptr;
};

// The action of toolbar button i (every failing step ignored).
void RunToolbarAction(int index);
