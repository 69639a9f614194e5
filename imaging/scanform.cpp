#include "imaging/scanform.h"

#include "frmimage.h"
#include "imaging/browsing.h"
#include "imaging/openfile.h"
#include "imaging/opening.h"
#include "imaging/registry.h"
#include "imaging/scanjob.h"
#include "shell/accessibility.h"
#include "shell/appstate.h"
#include "shell/forms.h"
#include "shell/loadsettings.h"
#include "shell/savesettings.h"
#include "system/error.h"
#include "system/profile.h"
#include "widgets/dialogs.h"
#include "widgets/filelists.h"
#include "widgets/imageman.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Section = QStringLiteral("Scanner");

// The value of an item is the scanning tool's word; the text is what the clerk reads.
void AddChoices(QComboBox* box, const QList<QPair<const char*, const char*>>& choices) {
    for (const auto& [value, text] : choices)
        box->addItem(QString::fromLatin1(text), QString::fromLatin1(value));
}

void Choose(QComboBox* box, const QString& value) {
    const int i = box->findData(value, Qt::UserRole, Qt::MatchFixedString);
    if (i >= 0) box->setCurrentIndex(i);
}

QString Read(const char* key, const char* defaultValue) {
    return Profile::ReadText(Section, QLatin1String(key), QLatin1String(defaultValue), 256,
                             App().IniFile);
}

// The first new scan into the current image window (a new one when none is open), the
// Open dialog's listing on it: browsing's next file follows it.
void ShowFirstScan(const QString& file) {
    IgnoreErrors([&] { SelectFileInBrowser(file); });
    EnsureImageWindow();
    frmImage* w = App().CurrentImage;
    if (!w) return;
    LoadImageFile(file);
    w->Open();
    w->ImageMan1()->setFocus();
}
} // namespace

Scanform::Scanform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Scanform"));
    setWindowTitle(QStringLiteral("Scan"));
    device_ = new QLineEdit(this);
    device_->setObjectName(QStringLiteral("Device"));
    device_->setPlaceholderText(QStringLiteral("the first scanner found"));
    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("Source"));
    AddChoices(source_, {{"Flatbed", "Flatbed"},
                         {"ADF", "Document feeder"},
                         {"Duplex", "Document feeder, both sides"}});
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("Mode"));
    AddChoices(mode_, {{"Lineart", "Black and white"}, {"Gray", "Grey"}, {"Color", "Colour"}});
    resolution_ = new QComboBox(this);
    resolution_->setObjectName(QStringLiteral("Resolution"));
    resolution_->setEditable(true);
    resolution_->setValidator(new QIntValidator(1, 9600, resolution_));
    resolution_->addItems({"100", "150", "200", "300", "400", "600"});
    resolution_->lineEdit()->setAccessibleName(QStringLiteral("Resolution"));
    options_ = new QLineEdit(this);
    options_->setObjectName(QStringLiteral("Options"));
    options_->setPlaceholderText(QStringLiteral("NAME=VALUE ..."));
    folder_ = new QLabel(this);
    folder_->setObjectName(QStringLiteral("Folder"));
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    scan_ = new QPushButton(QStringLiteral("&Scan"), this);
    scan_->setObjectName(QStringLiteral("OK"));
    scan_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("Cancel"));

    auto* form = new QFormLayout;
    auto row = [&](const char* text, QWidget* control) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        LabelControl(label, control);
        form->addRow(label, control);
    };
    row("Sc&anner:", device_);
    row("S&ource:", source_);
    row("&Mode:", mode_);
    row("&Resolution (dpi):", resolution_);
    row("O&ther options:", options_);
    row("Into folder:", folder_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addWidget(scan_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);
    ChainTabOrder({device_, source_, mode_, resolution_, options_, scan_, cancel_});

    job_ = new ScanJob(this);
    connect(job_, &ScanJob::SheetWritten, this, [this](int n) { SheetWritten(n); });
    connect(job_, &ScanJob::Finished, this, &Scanform::ScanFinished);
    connect(scan_, &QPushButton::clicked, this, &Scanform::Scan);
    connect(cancel_, &QPushButton::clicked, this, &Scanform::Cancel);
    LoadValues();
}

Scanform::~Scanform() = default;

bool Scanform::Scanning() const {
    return job_->Running();
}

void Scanform::LoadValues() {
    device_->setText(App().ScannerDevice);
    Choose(source_, Read("Source", "ADF"));
    Choose(mode_, Read("Mode", "Lineart"));
    resolution_->setCurrentText(Read("Resolution", "300"));
    options_->setText(Read("Options", ""));
    folder_->setText(OpenDialog()->Dir1()->Path());
    progress_->clear();
}

void Scanform::SetEditable(bool editable) {
    for (QWidget* w : {static_cast<QWidget*>(device_), static_cast<QWidget*>(source_),
                       static_cast<QWidget*>(mode_), static_cast<QWidget*>(resolution_),
                       static_cast<QWidget*>(options_), static_cast<QWidget*>(scan_)})
        w->setEnabled(editable);
}

void Scanform::Scan() {
    if (Scanning()) return;
    const QString folder = OpenDialog()->Dir1()->Path();
    folder_->setText(folder);
    auto exclaim = [](const QString& text) {
        Dialogs().MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation);
    };
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return exclaim(QStringLiteral("The folder to scan into does not exist: %1").arg(folder));
    bool ok = false;
    const int dpi = resolution_->currentText().trimmed().toInt(&ok);
    if (!ok || dpi <= 0) return exclaim(QStringLiteral("The resolution is a number of dpi."));
    ScanRequest r;
    r.folder = folder;
    r.device = device_->text().trimmed();
    r.source = source_->currentData().toString();
    r.mode = mode_->currentData().toString();
    r.resolution = dpi;
    r.options = options_->text().simplified();
    // Remembered first: a file that cannot be written is said and nothing is scanned.
    if (!SaveSettings({{Section, QStringLiteral("Device"), r.device},
                       {Section, QStringLiteral("Source"), r.source},
                       {Section, QStringLiteral("Mode"), r.mode},
                       {Section, QStringLiteral("Resolution"), QString::number(dpi)},
                       {Section, QStringLiteral("Options"), r.options}}))
        return;
    LoadSettings();
    SetEditable(false);
    progress_->setText(QStringLiteral("Scanning sheet 1..."));
    job_->Start(r);
}

void Scanform::SheetWritten(int count) {
    // The tool reads the next sheet at once; whether the feeder holds one is known only
    // when it ends.
    progress_->setText(QStringLiteral("Sheet %1 scanned; scanning on...").arg(count));
}

void Scanform::Cancel() {
    if (!Scanning()) {
        done(QDialog::Rejected);
        return;
    }
    progress_->setText(QStringLiteral("Cancelling after this sheet..."));
    job_->Cancel();
}

void Scanform::reject() {
    Cancel(); // while scanning the dialog stays until the tool has stopped
}

void Scanform::ScanFinished() {
    SetEditable(true);
    const QStringList files = job_->Files();
    progress_->setText(files.size() == 1 ? QStringLiteral("1 sheet scanned.")
                                         : QStringLiteral("%1 sheets scanned.").arg(files.size()));
    if (!job_->Failure().isEmpty())
        Dialogs().MsgBox(job_->Failure(), MsgButtons::OK, MsgIcon::Exclamation);
    if (files.isEmpty()) return; // nothing came: the dialog stays for another try
    done(QDialog::Accepted);
    ShowFirstScan(files.first());
}

Scanform* ShowScanform() {
    Scanform* d = LoadForm<Scanform>(QStringLiteral("Scanform"), App().MainWindow);
    // A dialog already open keeps what was typed in it; one opened afresh shows the file.
    if (!d->Scanning() && !d->isVisible()) d->LoadValues();
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}
