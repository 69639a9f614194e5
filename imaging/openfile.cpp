#include "openfile.h"

#include "imaging/openlists.h"
#include "platform/dialogs.h"
#include "platform/error.h"
#include "shell/appstate.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

const QString Openfile::AllGraphicsPattern =
    QStringLiteral("*.tif;*.gif;*.jpg ;*.bmp;*.pcx;*.dcx;*.wmf;*.eps");

namespace {
const char* const kTypes[] = {"All Graphics Files", "All Files(*.*)",   "TIFF(*.tif)",
                              "GIF(*.gif)",         "JPEG(*.jpg)",      "Bitmap(*.bmp)",
                              "PCX(*.pcx)",         "DCX(*.dcx)",       "Metafiles(*.wmf)",
                              "Encapsulated PS(*.eps)"};
} // namespace

Openfile::Openfile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Openfile"));
    setWindowTitle(QStringLiteral("Open"));
    filebox_ = new QLineEdit(this);
    filebox_->setObjectName(QStringLiteral("Filebox"));
    file1_ = new OpenFileList(this);
    dir1_ = new OpenDirList(this);
    dirlabel_ = new QLabel(this);
    dirlabel_->setObjectName(QStringLiteral("Dirlabel"));
    drive1_ = new OpenDriveList(this);
    typebox_ = new QComboBox(this);
    typebox_->setObjectName(QStringLiteral("Typebox"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("File Name:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Directories:"), this), 0, 1);
    grid->addWidget(filebox_, 1, 0);
    grid->addWidget(dirlabel_, 1, 1);
    grid->addWidget(file1_, 2, 0);
    grid->addWidget(dir1_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("List Files of Types:"), this), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Drives:"), this), 3, 1);
    grid->addWidget(typebox_, 4, 0);
    grid->addWidget(drive1_, 4, 1);
    grid->addWidget(ok_, 1, 2);
    grid->addWidget(cancel_, 2, 2, Qt::AlignTop);
    setFixedSize(sizeHint().expandedTo(QSize(520, 330)));

    connect(typebox_, &QComboBox::activated, this, &Openfile::TypeChosen);
    connect(drive1_, &OpenDriveList::Change, this,
            [this](const QString& drive) { IgnoreErrors([&] { dir1_->SetPath(drive); }); });
    connect(dir1_, &OpenDirList::Change, this, [this](const QString& path) {
        IgnoreErrors([&] { file1_->SetPath(path); });
        dirlabel_->setText(path);
    });
    connect(file1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) filebox_->setText(file1_->FileName());
    });
    connect(file1_, &QListWidget::itemDoubleClicked, this, [this] { Ok(); });
    connect(ok_, &QPushButton::clicked, this, &Openfile::Ok);
    connect(cancel_, &QPushButton::clicked, this, &Openfile::Cancel);

    // Load: centred, the types filled and "All Files(*.*)" chosen, the program's drive.
    IgnoreErrors([this] {
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->geometry().center() - rect().center());
    });
    for (const char* t : kTypes) typebox_->addItem(QString::fromLatin1(t));
    typebox_->setCurrentIndex(1);
    TypeChosen(1);
    IgnoreErrors([this] {
        const QString root = OpenDriveList::DriveOf(App().AppPath.isEmpty() ? QStringLiteral("/") : App().AppPath);
        const QSignalBlocker block(drive1_);
        drive1_->SetDrive(root);
        SetFolder(root);
    });
}

QString Openfile::PatternOfType(int item, const QString& text) {
    if (item == 0) return AllGraphicsPattern;
    QString p = text.mid(text.indexOf(QLatin1Char('(')) + 1, 5);
    if (p.endsWith(QLatin1Char(')'))) p.chop(1);
    return p;
}

void Openfile::SetFolder(const QString& path) {
    dir1_->SetPath(path);
    file1_->SetPath(path);
    dirlabel_->setText(dir1_->Path());
}

QString Openfile::FolderWithSeparator() const {
    QString p = dir1_->Path();
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

void Openfile::TypeChosen(int item) {
    const QString pattern = PatternOfType(item, typebox_->itemText(item));
    file1_->SetPattern(pattern);
    filebox_->setText(pattern);
    file1_->Refresh();
}

void Openfile::Ok() {
    if (file1_->ListIndex() == -1) {
        const QString text = filebox_->text();
        if (text.startsWith(QLatin1String("*."))) {
            file1_->SetPattern(text);
            file1_->Refresh();
        } else {
            Dialogs().MsgBox(QStringLiteral("Please select a file."), MsgButtons::OK, MsgIcon::Exclamation);
        }
        return;
    }
    App().PendingImageFile = FolderWithSeparator() + filebox_->text();
    done(QDialog::Accepted); // hidden, not closed
}

void Openfile::Cancel() {
    done(QDialog::Rejected);
}
