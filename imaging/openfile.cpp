/*
 * Lets the user pick an image file by type, drive and folder, and hands the full path over once
 * through TakeChosenPath. A change runs down a chain: the drive sets the folder list, whose Change
 * signal sets the file list and the label, and a click on a file fills the text box that Ok reads.
 * NoteReading records what the file list last read, so that RefreshListing can skip a folder that
 * has not changed. Code that makes the file list read again has to call NoteReading afterwards.
 */
#include "openfile.h"

#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/filelists.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"

#include <QComboBox>
#include <utility>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

const QString Openfile::AllGraphicsPattern =
    QStringLiteral("*.tif;*.gif;*.jpg ;*.bmp;*.pcx;*.dcx;*.wmf;*.eps;*.pdf");

namespace {
// The order matters: PatternOfType treats entry 0 specially and the constructor selects entry 1.
// The others carry their pattern in brackets, at most five characters long.
const char* const kTypes[] = {
    "All Graphics Files", "All Files(*.*)",        "TIFF(*.tif)", "GIF(*.gif)",
    "JPEG(*.jpg)",        "Bitmap(*.bmp)",         "PCX(*.pcx)",  "DCX(*.dcx)",
    "Metafiles(*.wmf)",   "Encapsulated PS(*.eps)", "PDF(*.pdf)"};
} // namespace

Openfile::Openfile(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Openfile"));
    setWindowTitle(QStringLiteral("Open"));
    filebox_ = new QLineEdit(this);
    filebox_->setObjectName(QStringLiteral("Filebox"));
    file1_ = new FileListBox(this);
    file1_->setObjectName(QStringLiteral("File1"));
    dir1_ = new DirListBox(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dirlabel_ = new QLabel(this);
    dirlabel_->setObjectName(QStringLiteral("Dirlabel"));
    drive1_ = new DriveListBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    typebox_ = new QComboBox(this);
    typebox_->setObjectName(QStringLiteral("Typebox"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    // A label names the control below it; the file list goes by the name "Files".
    auto labelled = [this](const char* text, QWidget* control) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        LabelControl(label, control, ControlName(label->text()));
        return label;
    };
    file1_->setAccessibleName(QStringLiteral("Files"));
    grid->addWidget(labelled("File Name:", filebox_), 0, 0);
    grid->addWidget(labelled("Directories:", dir1_), 0, 1);
    grid->addWidget(filebox_, 1, 0);
    grid->addWidget(dirlabel_, 1, 1);
    grid->addWidget(file1_, 2, 0);
    grid->addWidget(dir1_, 2, 1);
    grid->addWidget(labelled("List Files of Types:", typebox_), 3, 0);
    grid->addWidget(labelled("Drives:", drive1_), 3, 1);
    grid->addWidget(typebox_, 4, 0);
    grid->addWidget(drive1_, 4, 1);
    grid->addWidget(ok_, 1, 2);
    grid->addWidget(cancel_, 2, 2, Qt::AlignTop);
    setFixedSize(sizeHint().expandedTo(QSize(520, 330)));
    // Tab goes down each column of the layout in turn: the file name and its list, the
    // types; the folders and the drives; OK and Cancel.
    ChainTabOrder({filebox_, file1_, typebox_, dir1_, drive1_, ok_, cancel_});

    connect(typebox_, &QComboBox::activated, this, &Openfile::TypeChosen);
    // If the drive cannot be read, the error stops here and the user stays in the dialog.
    connect(drive1_, &DriveListBox::Change, this,
            [this] { IgnoreErrors([&] { dir1_->SetPath(drive1_->Drive()); }); });
    connect(dir1_, &DirListBox::Change, this, [this] {
        IgnoreErrors([&] {
            file1_->SetPath(dir1_->Path());
            NoteReading();
        });
        // Outside the guarded block, so the label shows the new folder even if the file list could
        // not read it.
        dirlabel_->setText(dir1_->Path());
    });
    connect(file1_, &FileListBox::Click, this, [this] {
        if (file1_->ListIndex() >= 0) filebox_->setText(file1_->FileName());
    });
    connect(file1_, &FileListBox::DblClick, this, [this] { Ok(); });
    connect(ok_, &QPushButton::clicked, this, &Openfile::Ok);
    connect(cancel_, &QPushButton::clicked, this, &Openfile::Cancel);

    // Load: centred, the types filled and "All Files(*.*)" chosen, the program's drive.
    IgnoreErrors([this] {
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->geometry().center() - rect().center());
    });
    for (const char* t : kTypes)
        typebox_->addItem(QString::fromLatin1(t));
    typebox_->setCurrentIndex(1);
    // activated comes only from the user's choice, not from setCurrentIndex, so the first pattern
    // is set by hand.
    TypeChosen(1);
    IgnoreErrors([this] {
        // The drive that holds the program.
        const QString root = FileLists::DriveOf(
            App().Locations.StartFolder.isEmpty() ? QStringLiteral("/") : App().Locations.StartFolder, FileLists::Drives());
        // Without the blocker SetDrive could send Change and set the folder a first time, before
        // SetFolder does it.
        const QSignalBlocker block(drive1_);
        drive1_->SetDrive(root);
        SetFolder(root);
    });
}

// Takes up to five characters after the bracket: "TIFF(*.tif)" gives "*.tif", while "All
// Files(*.*)" gives "*.*)" and loses its last character. Entry 0 has no bracket in its text and
// needs its own pattern.
QString Openfile::PatternOfType(int item, const QString& text) {
    if (item == 0) return AllGraphicsPattern;
    QString p = text.mid(text.indexOf(QLatin1Char('(')) + 1, 5);
    if (p.endsWith(QLatin1Char(')'))) p.chop(1);
    return p;
}

void Openfile::SetFolder(const QString& path) {
    // Both lists must already be there: the file list can lag behind when its error was swallowed
    // in the Change handler.
    if (FileLists::CleanPath(path) == dir1_->Path() && file1_->Path() == dir1_->Path()) {
        RefreshListing();
        return;
    }
    dir1_->SetPath(path); // a new folder: the file list follows (Change)
    // Reached when the file list did not follow. Setting it again here, outside IgnoreErrors, lets
    // the error reach the caller.
    if (file1_->Path() != dir1_->Path()) {
        file1_->SetPath(dir1_->Path());
        NoteReading();
    }
    dirlabel_->setText(dir1_->Path());
}

void Openfile::NoteReading() {
    ++readings_;
    readPath_ = file1_->Path();
    readPattern_ = file1_->Pattern();
    // A folder's time changes when files are added, removed or renamed, not when one is merely
    // rewritten.
    readTime_ = QFileInfo(readPath_).lastModified();
}

// An unchanged folder, pattern and time mean no reading, which keeps the selected file.
void Openfile::RefreshListing() {
    if (file1_->Path().isEmpty()) return;
    if (file1_->Path() == readPath_ && file1_->Pattern() == readPattern_ &&
        QFileInfo(readPath_).lastModified() == readTime_)
        return;
    file1_->Refresh();
    NoteReading();
}

void Openfile::SetPattern(const QString& pattern) {
    file1_->SetPattern(pattern);
    // Without a folder there was nothing to read, so no reading is counted.
    if (!file1_->Path().isEmpty()) NoteReading();
}

QString Openfile::FolderWithSeparator() const {
    QString p = dir1_->Path();
    // The root "/" stays as it is; "/scans" becomes "/scans/".
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

void Openfile::TypeChosen(int item) {
    const QString pattern = PatternOfType(item, typebox_->itemText(item));
    SetPattern(pattern);
    // The pattern also goes into the text box, where Ok recognizes it by its "*." start.
    filebox_->setText(pattern);
}

void Openfile::Ok() {
    // With no file selected, a typed "*.bmp" becomes the new filter; other text only brings the
    // message. The dialog stays open in both cases.
    if (file1_->ListIndex() == -1) {
        const QString text = filebox_->text();
        if (text.startsWith(QLatin1String("*."))) {
            SetPattern(text);
        } else {
            Dialogs().MsgBox(QStringLiteral("Please select a file."), MsgButtons::OK,
                             MsgIcon::Exclamation);
        }
        return;
    }
    // The name comes from the text box, not from the list, so text edited after the click counts.
    chosen_ = FolderWithSeparator() + filebox_->text();
    done(QDialog::Accepted); // hidden, not closed
}

QString Openfile::TakeChosenPath() {
    return std::exchange(chosen_, QString());
}

// Does not touch chosen_: the caller gets "" afterwards only if the path of the last OK was
// already taken.
void Openfile::Cancel() {
    done(QDialog::Rejected);
}
