/*
 * Lets the user choose a name, type and folder and saves the shown image there. The type list, the
 * name box and the folder lists update one another through signals, and Save checks the resulting
 * name before writing. A plain save finishes within one call, while a searchable PDF is written by
 * SaveSearchable with the dialog still answering. During that time running_ points to the writer,
 * and closing, cancelling or destroying the dialog goes through it.
 */
#include "saveasform.h"

#include "output/currentimage.h"
#include "output/outputdialog.h"
#include "output/saveasname.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"
#include "system/twips.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/accessibility.h"
#include "searchable/searchablepdf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
const QString FormName = QStringLiteral("Saveasform");
// Below the classic controls (3135 twips high), a row for a PDF's text and one for the
// progress of reading it.
constexpr double Width = 6645, Height = 3855;
// The component's error that the dialog passes over without a message.
constexpr int PassedOverError = 33213;
} // namespace

Saveasform* Saveasform::ShowWindow() {
    auto* form = LoadForm<Saveasform>(FormName, [] { return new Saveasform(App().MainWindow); });
    ShowAndActivate(form);
    return form;
}

Saveasform::Saveasform(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    SetUpDialog(this, FormName, QStringLiteral("Save As"));
    setFixedSize(Twips::Size(Width, Height));

    PlaceAt(new QLabel(QStringLiteral("Save File as Type:"), this), "Label5", 120, 60);
    typelist_ = Place(new QComboBox(this), "Typelist", 120, 330, 915, 300);
    PlaceAt(new QLabel(QStringLiteral("FileName:"), this), "Label1", 120, 720);
    filenamebox_ = Place(new QLineEdit(this), "Filenamebox", 120, 960, 2415, 315);
    file1_ = Place(new FileListBox(this), "File1", 120, 1350, 2415, 1590);
    PlaceAt(new QLabel(QStringLiteral("Directories:"), this), "Label2", 3000, 60);
    label3_ = Place(new QLabel(this), "Label3", 3000, 330, 3495, 345);
    label3_->setWordWrap(true);
    dir1_ = Place(new DirListBox(this), "Dir1", 3000, 930, 2115, 1380);
    PlaceAt(new QLabel(QStringLiteral("Drives:"), this), "Label4", 3000, 2400);
    drive1_ = Place(new DriveListBox(this), "Drive1", 3000, 2640, 2115, 315);
    buttons_[0] =
        Place(new QPushButton(QStringLiteral("OK"), this), "Thebutton0", 5400, 930, 1035, 405);
    buttons_[1] = Place(new QPushButton(QStringLiteral("&Append"), this), "Thebutton1", 5400, 1410,
                        1035, 435);
    buttons_[2] =
        Place(new QPushButton(QStringLiteral("Cancel"), this), "Thebutton2", 5400, 1920, 1035, 405);
    buttons_[0]->setDefault(true);
    searchable_ = Place(new QCheckBox(QStringLiteral("Searchable (recognise the text)"), this),
                        "Searchable", 120, 3030, 3255, 315);
    label6_ = PlaceAt(new QLabel(QStringLiteral("Language:"), this), "Label6", 3480, 3075);
    languagebox_ = Place(new QLineEdit(QStringLiteral("eng"), this), "Languagebox", 4440, 3030,
                         2085, 315);
    languagebox_->setToolTip(QStringLiteral("Tesseract's language names joined by +, for "
                                            "example eng+deu"));
    LabelControl(label6_, languagebox_);
    progress_ = Place(new QLabel(this), "Progress", 120, 3420, 6405, 315);

    // activated comes only from the user's own choice, not from setCurrentIndex, which is why the
    // constructor calls TypeChosen itself.
    connect(typelist_, &QComboBox::activated, this, &Saveasform::TypeChosen);
    connect(filenamebox_, &QLineEdit::textChanged, this, &Saveasform::NameChanged);
    // A drive that cannot be opened raises no message.
    connect(drive1_, &DriveListBox::Change, this,
            [this] { IgnoreErrors([this] { dir1_->SetPath(drive1_->Drive()); }); });
    connect(dir1_, &DirListBox::Change, this, &Saveasform::DirectoryChanged);
    connect(dir1_, &DirListBox::Click, this, &Saveasform::DirectoryChanged);
    connect(file1_, &FileListBox::DblClick, this,
            [this] { filenamebox_->setText(file1_->FileName()); });
    connect(buttons_[0], &QPushButton::clicked, this, [this] { Save(false); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { Save(true); });
    connect(buttons_[2], &QPushButton::clicked, this, &Saveasform::CancelClicked);

    // Load: centred, the types with "*.tif" chosen, the program's current folder.
    move(Twips::Point((Twips::ScreenWidth() - Width) / 2, (Twips::ScreenHeight() - Height) / 2));
    typelist_->addItems(SaveAsTypes());
    const int tif = typelist_->findText(QStringLiteral("*.tif"));
    typelist_->setCurrentIndex(tif);
    TypeChosen(tif);
    filenamebox_->setText(QStringLiteral("*.tif"));
    // Called directly because textChanged stays silent when the box already holds this text, and
    // the Append button and the PDF row must start in the right state.
    NameChanged(filenamebox_->text());
    IgnoreErrors([this] {
        const QString start = QDir::currentPath();
        {
            // Without the blocker the drive's Change would send dir1_ to the drive's own path
            // before the start folder is set.
            const QSignalBlocker quiet(drive1_);
            drive1_->SetDrive(start);
        }
        dir1_->SetPath(start);
        // Fills the file list and the path label without relying on dir1_ to signal a change.
        DirectoryChanged();
    });
}

Saveasform::~Saveasform() {
    if (running_) running_->Cancel(); // its Save returns on the stack below, writing nothing
    // Uses the name given to LoadForm, so that the register keeps no pointer to a dead form.
    UnregisterForm(FormName, this);
}

// Runs at each change of the text, typed or set by code, so the choices on offer follow the
// extension. Hiding the check box does not clear its tick.
void Saveasform::NameChanged(const QString& name) {
    buttons_[1]->setVisible(OffersAppend(name));
    const bool pdf = OffersSearchable(name);
    for (QWidget* w : {static_cast<QWidget*>(searchable_), static_cast<QWidget*>(label6_),
                       static_cast<QWidget*>(languagebox_)})
        w->setVisible(pdf);
}

// While a PDF is being read, the first click only stops the reading and leaves the dialog open; a
// further click, once the save has returned, hides it.
void Saveasform::CancelClicked() {
    if (running_)
        running_->Cancel();
    else
        hide();
}

void Saveasform::hideEvent(QHideEvent* event) {
    // After a successful save running_ is already null, so the hide() in Save cancels nothing.
    if (running_) running_->Cancel(); // closed or Esc while reading: nothing is written
    QDialog::hideEvent(event);
}

// Serves both Change and Click of the folder list, and reads the path from dir1_ each time. If the
// folder cannot be listed, the label keeps its earlier text, since the file list is set first.
void Saveasform::DirectoryChanged() {
    IgnoreErrors([this] {
        file1_->SetPath(dir1_->Path());
        label3_->setText(dir1_->Path());
    });
}

// Puts the chosen type into the name box and filters the file list by it. Setting the text also
// triggers NameChanged, which brings the buttons and the PDF row up to date.
void Saveasform::TypeChosen(int item) {
    IgnoreErrors([&] {
        const QString type = typelist_->itemText(item);
        filenamebox_->setText(NameForType(filenamebox_->text(), type));
        file1_->SetPattern(type);
    });
}

// Serves both OK and Append. The name is checked as typed, before a path is built from it, and
// each refusal returns with the dialog open so that the user can correct it.
void Saveasform::Save(bool append) {
    if (running_) return; // one save at a time (the dialog stays live while reading)
    const QString name = filenamebox_->text();
    if (!HasFormatExtension(name)) {
        Dialogs().MsgBox(QStringLiteral("Please specify the File Format (file extension)."),
                         MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    if (HasWildcard(name)) {
        Dialogs().MsgBox(QStringLiteral("Please enter a file name without wildcards (* or ?)."),
                         MsgButtons::OK, MsgIcon::Exclamation);
        return;
    }
    // Fixed here once: later clicks in the folder lists do not alter where this save goes.
    const QString target = SaveTarget(name, dir1_->Path());
    // A new file never replaces an existing one unasked.
    if (!append && QFileInfo::exists(target) &&
        Dialogs().MsgBox(QStringLiteral("File already exists.  OK to replace it?"),
                         MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return;
    progress_->clear();
    // The target is tested as well as the tick, because a tick made for a PDF name stays set after
    // the name changes to another type.
    if (OffersSearchable(target) && searchable_->isChecked()) {
        // False can also mean that the dialog was destroyed during the reading, so no member may
        // be used after it.
        if (SaveSearchable(target, append)) {
            hide();
            IgnoreErrors([this] { file1_->Refresh(); });
        }
        return;
    }
    const Error e = CatchError([&] {
        // In the format of the name given, whatever options an earlier save left behind.
        PageSaveSettings settings;
        // Append is passed on to the component, which is why the question about replacing was
        // skipped for it.
        settings.append = append;
        ShownImage::Component()->Document().Save(target, settings);
    });
    // An error with number 0 but with a text still counts as a failure.
    if (e.number() == 0 && e.text().isEmpty()) {
        hide();
        IgnoreErrors([this] { file1_->Refresh(); });
        return;
    }
    // The passed-over error shows no message, but the dialog stays open as after any other
    // failure.
    if (e.number() != PassedOverError)
        Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
}

// Writes the shown page as a searchable PDF and returns whether the file was written. The writer
// lives on this stack frame while the user can still act on the dialog, so running_ must be set
// before Write and cleared before the return.
bool Saveasform::SaveSearchable(const QString& target, bool append) {
    // Becomes null if the dialog is destroyed during Write; the progress callback and the code
    // after the call depend on it.
    QPointer<Saveasform> self(this);
    SearchablePdf writer(languagebox_->text());
    writer.SetProgress([self](int page, int count) {
        if (self)
            self->progress_->setText(QStringLiteral("Recognising page %1 of %2...").arg(page).arg(count));
    });
    // What would start another save or seem to change this one waits.
    QWidget* const locked[] = {buttons_[0],  buttons_[1], searchable_, label6_,
                               languagebox_, typelist_,   filenamebox_};
    // Cancel is left out so that the reading can be stopped, and the folder lists stay live
    // because the target is already decided.
    for (QWidget* w : locked) w->setEnabled(false);
    running_ = &writer;
    bool written = false;
    const Error e = CatchError([&] {
        // The page as the plain save writes it, taken now: the image window may change
        // while its text is read.
        const ImagePage page = ShownImage::Component()->Document().PageToSave();
        written = writer.Write(target, {page}, append);
    });
    // Must come before any member is used, since Write can return into a dialog that is gone. The
    // locked controls went with it and need no enabling.
    if (!self) return false; // unloaded while reading: nothing was written
    // Cleared before the message box below, so that closing the dialog from then on does not reach
    // a finished writer.
    running_ = nullptr;
    for (QWidget* w : locked) w->setEnabled(true);
    // A cancel by closing the dialog leaves no note for its next opening.
    progress_->setText(written || e.number() != 0 || !e.text().isEmpty() || !isVisible()
                           ? QString()
                           : QStringLiteral("Cancelled: nothing was written."));
    // A cancelled reading that brings no error falls through without a message and returns false,
    // so Save leaves the dialog as it is.
    if ((e.number() != 0 || !e.text().isEmpty()) && e.number() != PassedOverError)
        Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
    return written;
}
