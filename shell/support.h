#pragma once
// The Technical Support window: the support contact text and a Close button, centred on
// the screen, restored to its normal size whenever it is activated.
#include <QWidget>

class QLabel;
class QPushButton;

class Support : public QWidget {
    Q_OBJECT
public:
    explicit Support(QWidget* parent = nullptr);
    QLabel* Label1() const { return label1_; }
    QPushButton* Closebutton() const { return closebutton_; }

protected:
    bool event(QEvent* event) override;

private:
    QLabel* label1_;
    QPushButton* closebutton_;
};

// The text Label1 shows: a heading, an empty line, the contact lines (CR LF between lines).
QString SupportText();
// Shows the window non-modally (loading it first); it is App().Forms["Support"].
void ShowSupport();
