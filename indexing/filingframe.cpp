/*
 * Builds the filing panel and turns its boxes into a FilingRequest for CommitImage. Directory,
 * format and typed name live in the shared AppState, which the panel both reads and updates, so
 * SetupFromSettings has to run before the captions fit the format. Commit hands the previous
 * outcome back in with each request, which is how a repeated press is recognised, and leaves the
 * journal row to be settled by the record's own save.
 */
#include "filingframe.h"
#include "shell/savesettings.h"

#include "indexing/filing.h"
#include "indexing/filingcommit.h"
#include "indexing/filingcontext.h"
#include "indexing/filingjournal.h"
#include "indexing/filingplace.h"
#include "indexing/savedirform.h"
#include "indexing/typedlength.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"
#include "shell/numbering.h"
#include "shell/pagetextqueue.h"
#include "shell/ports/imagingport.h"
#include "system/numbers.h"
#include "system/profile.h"
#include "system/twips.h"
#include "widgets/datacontrol.h"
#include "widgets/dialogs.h"
#include "widgets/imageman.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString Section = QStringLiteral("EditSetup");
// The frame's place in the entry window; controls given in window places move by it.
constexpr double FrameLeft = 60, FrameTop = 360;

// Labels, buttons and edit boxes take their text colour from different palette roles, so all three
// are set and the helper works for any of them.
void SetTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}
} // namespace

FilingFrame::FilingFrame(QWidget* entryWindow)
    : QGroupBox(QStringLiteral("Image File (optional)"), entryWindow) {
    setObjectName(QStringLiteral("Frame1"));
    setGeometry(Twips::Rect(FrameLeft, FrameTop, 4515, 1245));
    Place(new QLabel(QStringLiteral("Directory"), this), "Label1", 60, 330, 780, 195);
    dirbox_ = Place(new QLabel(this), "Dirbox", 60, 540, 2475, 285);
    dirbox_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    dirbox_->setAutoFillBackground(true);
    QPalette grey = dirbox_->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    dirbox_->setPalette(grey);
    dirbox_->installEventFilter(this);
    browsebutton_ =
        Place(new QPushButton(QStringLiteral("..."), this), "Browsebutton", 2580, 540, 375, 285);
    fileboxlabel_ = Place(new QLabel(this), "Fileboxlabel", 3000, 330, 1455, 195);
    // The box is given in window places, so the frame's own place is taken off: 3060 - 60 = 3000
    // and 900 - 360 = 540, which puts it level with the browse button.
    filenamebox_ =
        Place(new QLineEdit(this), "Filenamebox", 3060 - FrameLeft, 900 - FrameTop, 1335, 285);
    LimitTyping(filenamebox_, 8); // names set by the program may be longer
    filenamebox_->installEventFilter(this);
    LabelControl(fileboxlabel_, filenamebox_); // "File Name (TIF)", as the label reads
    browsebutton_->setAccessibleName(QStringLiteral("Document Directory"));
    autoDel_ = Place(new QCheckBox(QStringLiteral("Auto-Del"), this), "Autodelete", 900 - FrameLeft,
                     600 - FrameTop, 1035, 255);
    autoDub_ = Place(new QCheckBox(QStringLiteral("Auto-Dub"), this), "Autodub", 1980 - FrameLeft,
                     600 - FrameTop, 1035, 255);
    confirm_[0] = Place(new QPushButton(QStringLiteral("&Commit &New"), this), "Confirmbutton_0",
                        60, 870, 1335, 315);
    confirm_[1] = Place(new QPushButton(QStringLiteral("Commit &Append"), this), "Confirmbutton_1",
                        1440, 870, 1335, 315);
    for (int i = 0; i < 2; ++i)
        confirm_[i]->setProperty("index", i);
    nextnumber_ = Place(new QPushButton(QStringLiteral("&Increment"), this), "Nextnumberbox", 3000,
                        870, 855, 315);
    dubbutton_ =
        Place(new QPushButton(QStringLiteral("&Dub"), this), "Dubbutton", 3900, 870, 555, 315);

    connect(browsebutton_, &QPushButton::clicked, this, &FilingFrame::OpenDocumentDirectory);
    // Both check boxes use clicked, not toggled: setChecked does not emit it, so SetupFromSettings
    // can set them without showing the Auto-Delete message or writing the setting back.
    connect(autoDel_, &QCheckBox::clicked, this, &FilingFrame::AutoDelClicked);
    connect(autoDub_, &QCheckBox::clicked, this, &FilingFrame::AutoDubClicked);
    connect(confirm_[0], &QPushButton::clicked, this, [this] { Commit(0); });
    connect(confirm_[1], &QPushButton::clicked, this, [this] { Commit(1); });
    connect(nextnumber_, &QPushButton::clicked, this, &FilingFrame::Increment);
    connect(dubbutton_, &QPushButton::clicked, this, &FilingFrame::Dub);
    // textChanged also fires for text set by the program, so AppState follows Dub and Increment as
    // well as typing.
    connect(filenamebox_, &QLineEdit::textChanged, this,
            [](const QString& t) { App().FileNameBoxText = t; });
}

bool FilingFrame::AutoDubChecked() const {
    return autoDub_->isChecked();
}
bool FilingFrame::AutoDelChecked() const {
    return autoDel_->isChecked();
}

// Order matters here: the format index is settled before the format name is looked up by it, and
// the name before ShowFormat reads it. AutoDub comes back from the settings file, while Auto-Del
// starts unticked at every setup, so deleting sources has to be chosen again.
void FilingFrame::SetupFromSettings() {
    const QString ini = App().IniFile;
    const QString destFile = Profile::ReadWhole(Section, QStringLiteral("DestFile"), QString(), ini);
    const double fileType =
        Profile::ReadNumber(Section, QStringLiteral("FileType"), QStringLiteral("99"), 5, ini);
    const int16_t autoDub = RoundToInt16OrZero(
        Profile::ReadNumber(Section, QStringLiteral("AutoDub"), QStringLiteral("0"), 5, ini));
    // A format number outside the list is ignored like one that is not set.
    App().DestFileTypeIndex =
        FormatNumberFromSetting(fileType, App().DestFileTypeIndex, int(App().FileTypeNames.size()));
    // With no DestFile setting, the label and DestDirectory stay as they are.
    if (!destFile.isEmpty()) {
        SetDirectoryLabel(destFile);
        // Taken from the label, not from the setting, so that surplus slashes at the end are
        // already gone.
        App().DestDirectory = DirectoryWithSeparator(dirbox_->text());
    }
    App().DestFileType = App().FileTypeNames[App().DestFileTypeIndex];
    autoDub_->setChecked(autoDub == 1);
    autoDel_->setChecked(false);
    SetTextColour(autoDel_, Qt::black);
    ShowFormat(false);
}

// Drops trailing slashes for display: "/scans//" shows as "/scans". The size test keeps the root
// "/" from becoming empty.
void FilingFrame::SetDirectoryLabel(const QString& directory) {
    QString d = directory;
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    dirbox_->setText(d);
}

// Copying has no pages to append to, so the Append button is hidden for it. For other formats,
// false shows Append whatever the format, as at setup, and true shows it just for formats of
// several pages, as after a directory was chosen.
void FilingFrame::ShowFormat(bool appendFollowsFormat) {
    const QString type = App().DestFileType;
    fileboxlabel_->setText(QStringLiteral("File Name (") + type.toUpper() + QStringLiteral(")"));
    if (IsCopyFormat(type)) {
        confirm_[0]->setText(autoDel_->isChecked() ? QStringLiteral("&Move")
                                                   : QStringLiteral("&Copy"));
        confirm_[1]->setVisible(false);
    } else {
        confirm_[0]->setText(QStringLiteral("&Commit &New"));
        confirm_[1]->setVisible(appendFollowsFormat ? IsMultiPageFormat(type) : true);
    }
}

void FilingFrame::ShowChosenDirectory() {
    SetDirectoryLabel(App().DestDirectory);
    ShowFormat(true);
}

void FilingFrame::OpenDocumentDirectory() {
    Savedirform::ShowWindow();
}

QString FilingFrame::ImagefileText() const {
    QLineEdit* box = RecordImagefileBox();
    return box ? box->text() : QString();
}

// Gathers the panel, the record and the current image into one request. CommitImage asks the
// questions and reports failures itself, so what is left here is to act on the outcome.
void FilingFrame::Commit(int index) {
    FilingRequest r;
    r.fileName = filenamebox_->text();
    r.autoDelete = autoDel_->isChecked();
    r.image = Imaging().CurrentImageComponent();
    r.recordImagefile = ImagefileText();
    r.previous = lastFiling_;
    r.recordConverts = &RecordConverts;
    r.sourceShrunk = &ShowSourceAgain;
    // Runs once the file is in place. The box text and the Tag are both compared with the target
    // on the next press; if either were not set here, the same page would be filed a second time.
    r.filed = [image = r.image](const QString& path) {
        if (QLineEdit* box = RecordImagefileBox()) box->setText(path);
        if (image) image->SetTag(path);
        Imaging().SetCurrentImageCaption(path);
    };
    r.focusFileName = [this] { filenamebox_->setFocus(); };
    Datacontrol* binder = EntryBinder();
    if (binder) {
        // Without a binder the archive stays empty, and the filing goes ahead without a journal.
        r.archive = binder->DatabaseHandle();
        r.table = App().TableName;
        // When no Imagefile entry is known the field name stays empty, and the journal then treats
        // the target as named by a record, so a repair does not delete it.
        if (App().EditTableDef && App().ImagefileEntryIndex >= 0)
            r.imagefileField = App().EditTableDef->Field(App().ImagefileEntryIndex).Name;
    }
    // Replaced even when nothing was filed: a failed or cancelled press makes the panel forget the
    // filing before it, and the next press goes through all the steps again.
    lastFiling_ = CommitImage(index, r);
    // The record that names the filed page ends its journal row in its own save.
    if (binder && lastFiling_.journalId)
        binder->SetWriteCompanion(
            [id = lastFiling_.journalId](Database& db) { FilingJournal::Settle(db, id); });
    // Also reached when the page had been filed by an earlier press, since filed is true then too.
    if (lastFiling_.filed) BackgroundReading::QueueFiledImage(App().DatabaseName, lastFiling_.target);
}

void FilingFrame::Dub() {
    filenamebox_->setText(DubFileName(ImagefileText()));
}

// A blank box is left alone without a beep. StepFileNumber signals failure with the text "error",
// in which case the name stays as it was.
void FilingFrame::Increment() {
    if (filenamebox_->text().trimmed().isEmpty()) return;
    const QString r = StepFileNumber(filenamebox_->text(), +1);
    if (r == QLatin1String("error"))
        Dialogs().Beep();
    else
        filenamebox_->setText(r);
}

void FilingFrame::AutoDelClicked() {
    const bool copy = IsCopyFormat(App().DestFileType);
    if (autoDel_->isChecked()) {
        SetTextColour(autoDel_, QColor(0x80, 0, 0));
        Dialogs().MsgBox(QStringLiteral("Auto-Delete is activated.  The source files will be "
                                        "deleted automatically."),
                         MsgButtons::OKCancel, MsgIcon::Exclamation, QStringLiteral("Auto-Delete"));
        // The captions must agree with ShowFormat, which sets them when the format changes: in the
        // copy format a ticked Auto-Del makes the button a move.
        confirm_[0]->setText(copy ? QStringLiteral("&Move") : QStringLiteral("Commit &New"));
    } else {
        SetTextColour(autoDel_, Qt::black);
        confirm_[0]->setText(copy ? QStringLiteral("&Copy") : QStringLiteral("Commit &New"));
    }
}

// Ticking fills the file name from the record's image at once, and unticking empties the box. The
// choice is stored straight away for SetupFromSettings, which restores the tick but does not touch
// the file name.
void FilingFrame::AutoDubClicked() {
    const bool on = autoDub_->isChecked();
    filenamebox_->setText(on ? DubFileName(ImagefileText()) : QString());
    SaveSettings({{Section, QStringLiteral("AutoDub"), on ? QStringLiteral(" 1") : QStringLiteral(" 0")}});
}

// A QLabel has no clicked signal, so the directory label's mouse release is caught here and
// consumed. The file-name box's focus event is passed on after the directory window was opened, so
// the box still handles its focus.
bool FilingFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dirbox_ && event->type() == QEvent::MouseButtonRelease) {
        OpenDocumentDirectory();
        return true;
    }
    if (watched == filenamebox_ && event->type() == QEvent::FocusIn &&
        App().DestDirectory.isEmpty())
        OpenDocumentDirectory();
    return QGroupBox::eventFilter(watched, event);
}
