/*
 * A small dialog that sets or clears the application-wide drive substitution. Both buttons update
 * App().DriveSubstitution and, if there is a main window, what it shows, then close the dialog;
 * closing it any other way changes nothing.
 */
#include "diskform.h"

#include "widgets/filelists.h"
#include "shell/appstate.h"
#include "shell/mdiform1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

diskform::diskform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("diskform"));
    setWindowTitle(QStringLiteral("Disk Drive Substitution"));
    drive1_ = new DriveListBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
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
    // The size is fixed last, because sizeHint depends on the widgets already in the layout.
    setFixedSize(sizeHint());
    connect(ok, &QPushButton::clicked, this, &diskform::Ok);
    connect(del, &QPushButton::clicked, this, &diskform::Delete);
}

void diskform::Ok() {
    App().DriveSubstitution = drive1_->Drive();
    if (MDIForm1* main = MainForm()) main->ShowDriveSubstitution(App().DriveSubstitution);
    close();
}

// An empty string stands for no substitution, both in the setting and in the call to the main
// window.
void diskform::Delete() {
    if (MDIForm1* main = MainForm()) main->ShowDriveSubstitution(QString());
    App().DriveSubstitution.clear();
    close();
}
