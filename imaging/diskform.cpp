#include "diskform.h"

#include "imaging/openlists.h"
#include "shell/appstate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

diskform::diskform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("diskform"));
    setWindowTitle(QStringLiteral("Disk Drive Substitution"));
    drive1_ = new OpenDriveList(this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    auto* del = new QPushButton(QStringLiteral("&Delete"), this);
    del->setObjectName(QStringLiteral("Delete"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(drive1_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(del);
    layout->addLayout(buttons);
    setFixedSize(sizeHint());
    connect(ok, &QPushButton::clicked, this, &diskform::Ok);
    connect(del, &QPushButton::clicked, this, &diskform::Delete);
}

void ShowDriveSubstitution(const QString& drive, const QString& alert) {
    QWidget* main = App().MainWindow;
    if (!main) return;
    if (auto* box = main->findChild<QLabel*>(QStringLiteral("Diskdrivebox"))) box->setText(drive);
    if (auto* a = main->findChild<QLabel*>(QStringLiteral("Diskdrivealert"))) a->setText(alert);
}

void diskform::Ok() {
    App().DriveSubstitution = drive1_->Drive();
    ShowDriveSubstitution(App().DriveSubstitution, QStringLiteral("Disk Drive Substitution in effect"));
    close();
}

void diskform::Delete() {
    ShowDriveSubstitution(QString(), QString());
    App().DriveSubstitution.clear();
    close();
}
