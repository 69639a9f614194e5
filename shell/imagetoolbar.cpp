#include "imagetoolbar.h"

#include "widgets/classicfont.h"
#include "system/error.h"
#include "system/system.h"
#include "system/twips.h"
#include "shell/picturebutton.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

namespace {
constexpr double ButtonLeft = 60, ButtonTop = 30, ButtonWidth = 360, ButtonHeight = 330;
constexpr double RowGap = 360;     // before button 10
constexpr double HelpboxGap = 600; // from button 16's left edge to helpbox

const char* const hoverTexts[Imagetoolbar::ButtonCount] = {"Select Database",
                                                           "Edit and Index Data",
                                                           "Run Query",
                                                           "Imaging Window",
                                                           "Open New Image",
                                                           "Open Prior File Image",
                                                           "Open Next File Image",
                                                           "Open Prior SQL Image",
                                                           "Open Next SQL Image",
                                                           "Print Image",
                                                           "First Page",
                                                           "Previous Page",
                                                           "Next Page",
                                                           "Last Page",
                                                           "Zoom In",
                                                           "Zoom +25%",
                                                           "Zoom -20%"};

bool visibleAtStart(int i) {
    return i <= 3 || i >= 14;
}
} // namespace

// The pictures live in a resource of this static library, which must be registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(icons);
}

Imagetoolbar::Imagetoolbar(QWidget* parent) : QWidget(parent) {
    initResources();
    setObjectName(QStringLiteral("Imagetoolbar"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    QFont f = ClassicFont();
    f.setBold(true);
    setFont(f);
    setMouseTracking(true);

    // Design layout: the row, and below it the released and the pressed pictures, hidden.
    // The row shows the released pictures, so each picture is taken once for both.
    std::array<QPixmap, 2 * ButtonCount> pictures;
    for (int i = 0; i < ButtonCount; ++i) {
        pictures[i] = Picture(i, false);
        pictures[ButtonCount + i] = Picture(i, true);
    }
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < ButtonCount; ++i) {
            const int index = i + row * ReleasedOffset;
            auto* b = new PictureButton(QStringLiteral("Thebutton"), index, this);
            b->setGeometry(Twips::Rect(ButtonLeft + i * ButtonWidth,
                                       ButtonTop + row * (ButtonHeight + 60), ButtonWidth,
                                       ButtonHeight));
            b->SetPicture(pictures[(row == 2 ? ButtonCount : 0) + i]);
            b->setVisible(row == 0 && visibleAtStart(i));
            buttons_[index] = b;
            if (row != 0) continue;
            connect(b, &PictureButton::MouseMove, this, &Imagetoolbar::Thebutton_MouseMove);
            connect(b, &PictureButton::MouseDown, this, &Imagetoolbar::Thebutton_MouseDown);
            connect(b, &PictureButton::Click, this, &Imagetoolbar::Thebutton_Click);
            connect(b, &PictureButton::ClickCancelled, this, [this](int i) {
                buttons_[i]->SetPicture(buttons_[i + ReleasedOffset]->pixmap());
            });
            // The row is one stop of the Tab key; the arrow keys move along it.
            b->setAccessibleName(HoverText(i));
            b->setFocusPolicy(i == 0 ? Qt::TabFocus : Qt::NoFocus);
            b->installEventFilter(this);
        }
    }
    setFixedHeight(Twips::ToPixels(3 * (ButtonHeight + 60)));

    helpbox_ = new QLabel(this);
    helpbox_->setObjectName(QStringLiteral("helpbox"));
    helpbox_->setAttribute(Qt::WA_TranslucentBackground);
    helpbox_->setGeometry(Twips::Rect(ButtonLeft + ButtonCount * ButtonWidth + HelpboxGap,
                                      ButtonTop + 60, 4000, 255));

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1440);
    connect(timer1_, &QTimer::timeout, this, &Imagetoolbar::Timer1_Timer);
    timer1_->start();
}

PictureButton* Imagetoolbar::Thebutton(int index) const {
    return index >= 0 && index < int(buttons_.size()) ? buttons_[index] : nullptr;
}

QString Imagetoolbar::HoverText(int index) {
    return index >= 0 && index < ButtonCount ? QLatin1String(hoverTexts[index]) : QString();
}

QIcon Imagetoolbar::ProgramIcon() {
    initResources();
    // From the picture itself: an icon made from a file name has Qt probe every image
    // format plug-in for it.
    return QIcon(Picture(3, false));
}

QPixmap Imagetoolbar::Picture(int index, bool pressed) {
    // One sheet of all the pictures (shell/icons/drawicons.cpp), read once: reading each
    // picture from a file of its own cost more than building the toolbar. Opaque and
    // uncompressed (BMP), it holds button N's released picture in column N of the top
    // row and its pressed one below it.
    initResources();
    static const QImage sheet = [] {
        // As BMP, without asking every image format plug-in whether it reads the file
        // (which loads them all).
        QImageReader reader(QStringLiteral(":/toolbar/buttons.bmp"), "BMP");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    constexpr int w = 24, h = 22;
    return QPixmap::fromImage(sheet.copy(index * w, pressed ? h : 0, w, h));
}

void Imagetoolbar::LayOutButtons() {
    for (int i = 1; i < ButtonCount; ++i) {
        const QRect prev = buttons_[i - 1]->geometry();
        double left = Twips::FromPixels(prev.x()) + Twips::FromPixels(prev.width());
        if (i == 10) left += RowGap;
        QRect r = buttons_[i]->geometry();
        r.moveLeft(Twips::ToPixels(left));
        buttons_[i]->setGeometry(r);
    }
    const QRect first = buttons_[0]->geometry();
    setFixedHeight(Twips::ToPixels(Twips::FromPixels(first.height()) + 60));
    helpbox_->move(Twips::ToPixels(Twips::FromPixels(buttons_[16]->x()) + HelpboxGap),
                   helpbox_->y());
}

void Imagetoolbar::Thebutton_MouseMove(int index) {
    if (index < 0 || index >= ButtonCount) return;
    timer1_->stop();
    timer1_->start();
    helpbox_->setText(HoverText(index));
}

void Imagetoolbar::Thebutton_MouseDown(int index) {
    if (index < 0 || index >= ButtonCount) return;
    buttons_[index]->SetPicture(buttons_[index + PressedOffset]->pixmap());
}

void Imagetoolbar::Thebutton_Click(int index) {
    if (index < 0 || index >= ButtonCount) return;
    IgnoreErrors([&] {
        buttons_[index]->SetPicture(buttons_[index + ReleasedOffset]->pixmap());
        System::DoEvents();
    });
    RunHandler([index] { RunToolbarAction(index); });
}

void Imagetoolbar::Timer1_Timer() {
    helpbox_->setText(QString());
}

int Imagetoolbar::RowIndexOf(QObject* o) const {
    for (int i = 0; i < ButtonCount; ++i)
        if (buttons_[i] == o) return i;
    return -1;
}

void Imagetoolbar::FocusButton(int index) {
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setFocusPolicy(i == index ? Qt::TabFocus : Qt::NoFocus);
    buttons_[index]->setFocus(Qt::TabFocusReason);
}

bool Imagetoolbar::eventFilter(QObject* watched, QEvent* event) {
    const int i = RowIndexOf(watched);
    if (i < 0) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        Thebutton_MouseMove(i); // the keyboard shows the hover text too
    } else if (event->type() == QEvent::FocusOut && RowIndexOf(QApplication::focusWidget()) < 0) {
        // Leaving the row: the next Tab into it starts at the first button again.
        for (int k = 0; k < ButtonCount; ++k)
            buttons_[k]->setFocusPolicy(k == 0 ? Qt::TabFocus : Qt::NoFocus);
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        int step = 0;
        if (key == Qt::Key_Right) step = 1;
        if (key == Qt::Key_Left) step = -1;
        if (key == Qt::Key_Home || key == Qt::Key_End) {
            const int from = key == Qt::Key_Home ? 0 : ButtonCount - 1;
            const int dir = key == Qt::Key_Home ? 1 : -1;
            for (int k = from; k >= 0 && k < ButtonCount; k += dir)
                if (!buttons_[k]->isHidden()) {
                    FocusButton(k);
                    break;
                }
            return true;
        }
        if (step == 0) return false;
        for (int k = i + step; k >= 0 && k < ButtonCount; k += step)
            if (!buttons_[k]->isHidden()) {
                FocusButton(k);
                break;
            }
        return true;
    }
    return false;
}

void Imagetoolbar::mouseMoveEvent(QMouseEvent* event) {
    helpbox_->setText(QString());
    QWidget::mouseMoveEvent(event);
}
