/*
 * Builds one fixed-size contact window and brings it to the front on request. ShowSupport gets the
 * window from LoadForm, undoes a minimised or maximised state, then shows, raises and activates
 * it. An activation that comes by another way passes through event, which undoes the same two
 * states. The window deletes itself when closed, so a pointer to it must not be kept past that.
 */
#include "support.h"

#include "widgets/classicfont.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/forms.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

QString SupportText() {
    return QStringLiteral("For technical support.....\r\n\r\n"
                          "E-mail: support@example.org\r\n"
                          "Telephone: +1 555 0100");
}

Support::Support(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Support"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Technical Support"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The same 5055 by 2460 is used again for the centring below, so the two places have to change
    // together.
    setFixedSize(Twips::Size(5055, 2460));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont f = ClassicFont(12);
    f.setBold(true);
    label1_->setFont(f);
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setGeometry(Twips::Rect(120, 120, 4695, 1605));
    // The label needs only the LF to break a line, so the CR is dropped here while SupportText
    // keeps the CR LF pairs.
    label1_->setText(QString(SupportText()).remove(QLatin1Char('\r')));
    label1_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    closebutton_ = new QPushButton(QStringLiteral("&Close"), this);
    closebutton_->setObjectName(QStringLiteral("Closebutton"));
    closebutton_->setGeometry(Twips::Rect(1920, 1800, 1215, 375));
    connect(closebutton_, &QPushButton::clicked, this, &QWidget::close);

    // Centred on the screen.
    const QRect r = Twips::Rect((Twips::ScreenWidth() - 5055) / 2,
                                (Twips::ScreenHeight() - 2460) / 2, 5055, 2460);
    move(r.topLeft());
}

bool Support::event(QEvent* event) {
    // Only these two state bits are cleared; another state, such as full screen, stays.
    if (event->type() == QEvent::WindowActivate &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    return QWidget::event(event);
}

void ShowSupport() {
    auto* w = LoadForm<Support>(QStringLiteral("Support"), App().MainWindow);
    // Showing it activates it; a minimised or maximised window comes back to normal.
    if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}
