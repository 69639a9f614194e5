/*
 * Runs the Scan dialog: it collects the scanner's settings, saves them, has a ScanJob scan into
 * the Open dialog's folder and shows the first new file. Two processes are involved, the lister
 * that asks the scanner what it offers and the job that scans, and StopAsking ends the first
 * before the second starts. LoadValues fills the boxes and AskOffer starts the lister, whose
 * answer narrows the choices through ApplyOffer. Scan locks the boxes, the job's signals drive
 * ShowProgress, and ScanFinished unlocks them however the job ended.
 */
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

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Read and the saving in Scan share this section, so the dialog finds its last values again.
const QString Section = QStringLiteral("Scanner");
// The longest wait for the scanner to say what it offers.
constexpr int OfferTimeMs = 30000;

// The first word of each pair is also what the settings file stores, so changing one makes saved
// choices unknown to Choose.
const QList<QPair<const char*, const char*>> SourceChoices = {
    {"Flatbed", "Flatbed"}, {"ADF", "Document feeder"}, {"Duplex", "Document feeder, both sides"}};
const QList<QPair<const char*, const char*>> ModeChoices = {
    {"Lineart", "Black and white"}, {"Gray", "Grey"}, {"Color", "Colour"}};

// The value of an item is the scanning tool's word; the text is what the clerk reads.
// Only those offered, when the list of the offered is known (not empty); the choice
// made stays when it is among them.
void AddChoices(QComboBox* box, const QList<QPair<const char*, const char*>>& choices,
                const QStringList& offered = {}) {
    // Taken before clear, which loses it. If "ADF" was chosen and only "flatbed" is offered, the
    // box keeps one item and that becomes the choice; upper and lower case do not matter in either
    // comparison.
    const QString chosen = box->currentData().toString();
    box->clear();
    for (const auto& [value, text] : choices)
        if (offered.isEmpty() || offered.contains(QLatin1String(value), Qt::CaseInsensitive))
            box->addItem(QString::fromLatin1(text), QString::fromLatin1(value));
    const int i = box->findData(chosen, Qt::UserRole, Qt::MatchFixedString);
    if (i >= 0) box->setCurrentIndex(i);
}

void Choose(QComboBox* box, const QString& value) {
    // A saved value that is not in the box leaves the present choice as it is.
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
    // Errors are dropped because the picture can be shown even when the Open dialog cannot select
    // the file.
    IgnoreErrors([&] { SelectFileInBrowser(file); });
    EnsureImageWindow();
    frmImage* w = App().CurrentImage;
    // EnsureImageWindow drops its own errors and may leave no current window.
    if (!w) return;
    LoadImageFile(file);
    w->Open();
    w->ImageMan1()->setFocus();
}
} // namespace

// Builds the controls first, then the job, the lister and its timer, and calls LoadValues last,
// since that ends in AskOffer and needs them all.
Scanform::Scanform(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Scanform"));
    setWindowTitle(QStringLiteral("Scan"));
    device_ = new QComboBox(this);
    device_->setObjectName(QStringLiteral("Device"));
    device_->setEditable(true);
    device_->lineEdit()->setPlaceholderText(QStringLiteral("the first scanner found"));
    device_->lineEdit()->setAccessibleName(QStringLiteral("Scanner"));
    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("Source"));
    AddChoices(source_, SourceChoices);
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("Mode"));
    AddChoices(mode_, ModeChoices);
    resolution_ = new QComboBox(this);
    resolution_->setObjectName(QStringLiteral("Resolution"));
    resolution_->setEditable(true);
    // The validator limits typing but lets the box stay empty, so Scan checks the number again.
    resolution_->setValidator(new QIntValidator(1, 9600, resolution_));
    resolution_->addItems({"100", "150", "200", "300", "400", "600"});
    resolution_->lineEdit()->setAccessibleName(QStringLiteral("Resolution"));
    options_ = new QLineEdit(this);
    options_->setObjectName(QStringLiteral("Options"));
    options_->setPlaceholderText(QStringLiteral("NAME=VALUE ...  (\"NAME=two words\")"));
    separate_ = new QCheckBox(QStringLiteral("Separate &documents at separator sheets"), this);
    separate_->setObjectName(QStringLiteral("Separate"));
    separate_->setToolTip(
        QStringLiteral("Each document between two separator sheets becomes one file of its "
                       "pages. Print separator sheets with: filomat-image scan "
                       "--separator-sheet FILE.pdf"));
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
    form->addRow(QString(), separate_);
    row("Into folder:", folder_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(progress_, 1);
    buttons->addWidget(scan_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);
    ChainTabOrder({device_, source_, mode_, resolution_, options_, separate_, scan_, cancel_});

    job_ = new ScanJob(this);
    // Both signals can share one slot because ShowProgress takes its totals from the job and not
    // from the signal.
    connect(job_, &ScanJob::SheetScanned, this, &Scanform::ShowProgress);
    connect(job_, &ScanJob::SheetWritten, this, &Scanform::ShowProgress);
    connect(job_, &ScanJob::Finished, this, &Scanform::ScanFinished);
    connect(scan_, &QPushButton::clicked, this, &Scanform::Scan);
    connect(cancel_, &QPushButton::clicked, this, &Scanform::Cancel);
    // Another scanner named: what it offers is asked again.
    connect(device_->lineEdit(), &QLineEdit::editingFinished, this, &Scanform::AskOffer);
    // Like editingFinished, this comes from the user's actions only. ApplyOffer can therefore
    // refill the box without starting another question.
    connect(device_, &QComboBox::activated, this, &Scanform::AskOffer);

    lister_ = new QProcess(this);
    listTimer_ = new QTimer(this);
    listTimer_->setSingleShot(true);
    connect(listTimer_, &QTimer::timeout, this, &Scanform::StopAsking);
    // Ends a question the lister finished by itself; one stopped by StopAsking does not get here,
    // as its signals are blocked. A good answer is applied whole. After a failure the output may
    // still name devices, and the first line of the error text is shown, but neither happens
    // during a scan, when the progress label belongs to the job.
    connect(lister_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        listTimer_->stop();
        const QString out = QString::fromLocal8Bit(lister_->readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(lister_->readAllStandardError()).trimmed();
        if (status == QProcess::NormalExit && code == 0) {
            ApplyOffer(ParseScannerOffer(out));
        } else if (!Scanning()) {
            ApplyOffer(ParseScannerOffer(out)); // the devices found, if any
            progress_->setText(err.section(QLatin1Char('\n'), 0, 0));
        }
    });
    LoadValues();
}

Scanform::~Scanform() {
    // Nothing reaches the boxes while they go: the lister's end, the scanner box's focus.
    device_->lineEdit()->disconnect(this);
    device_->disconnect(this);
    lister_->disconnect(this);
    // The process is ended here, while the members it uses still exist.
    StopAsking();
}

bool Scanform::Scanning() const {
    return job_->Running();
}

bool Scanform::Offering() const {
    // A process that is still starting counts as asking too.
    return lister_->state() != QProcess::NotRunning;
}

// The tool's --list in the background: the boxes are usable meanwhile, and a scanner
// that does not answer is given up on after OfferTimeMs.
void Scanform::AskOffer() {
    // The scanner belongs to the job while it runs, so leaving the scanner box then asks nothing.
    if (Scanning()) return;
    // A QProcess runs one program at a time, so an earlier question, perhaps about another
    // scanner, has to end before start.
    StopAsking();
    const QString tool = ScanToolProgram();
    // Without the tool the boxes keep the full choices they were built with.
    if (tool.isEmpty()) return;
    QStringList args{QStringLiteral("scan"), QStringLiteral("--list")};
    const QString device = device_->currentText().trimmed();
    // With no name the option is left out and the tool is not tied to a device.
    if (!device.isEmpty()) args << QStringLiteral("--device") << device;
    lister_->start(tool, args);
    listTimer_->start(OfferTimeMs);
}

void Scanform::StopAsking() {
    listTimer_->stop();
    if (!Offering()) return;
    // Killing the process would otherwise emit finished and have half an answer applied to the
    // boxes.
    const QSignalBlocker quiet(lister_);
    lister_->kill();
    // Waits until the process is gone, at most 5 seconds, so that lister_ can be started again and
    // the scanner is released for the job.
    lister_->waitForFinished(5000);
}

// Puts an answer into the boxes without losing what the user has entered. An empty list means the
// scanner did not say, so the source, mode and resolution boxes then keep their items; the device
// list is replaced in either case.
void Scanform::ApplyOffer(const ScannerOffer& offer) {
    const QString device = device_->currentText();
    device_->clear();
    for (const auto& [name, description] : offer.devices)
        device_->addItem(name, description);
    // Adding items to the cleared box makes the first one current. The old text goes back, even
    // when empty, so that no scanner is chosen on the user's behalf.
    device_->setCurrentText(device);
    if (!offer.sources.isEmpty()) AddChoices(source_, SourceChoices, offer.sources);
    if (!offer.modes.isEmpty()) AddChoices(mode_, ModeChoices, offer.modes);
    if (!offer.resolutions.isEmpty()) {
        const QString dpi = resolution_->currentText();
        resolution_->clear();
        for (int r : offer.resolutions)
            resolution_->addItem(QString::number(r));
        // The text stays even if it is not offered: "300" remains when the list has only 100 and
        // 200, since this box also takes typed values.
        resolution_->setCurrentText(dpi);
    }
}

// Brings the dialog to the saved settings, with defaults for those not yet saved: document feeder,
// black and white, 300 dpi. The device comes from App() and not through Read.
void Scanform::LoadValues() {
    device_->setCurrentText(App().ScannerDevice);
    Choose(source_, Read("Source", "ADF"));
    Choose(mode_, Read("Mode", "Lineart"));
    resolution_->setCurrentText(Read("Resolution", "300"));
    options_->setText(Read("Options", ""));
    separate_->setChecked(Read("Separate", "0") == QLatin1String("1"));
    folder_->setText(OpenDialog()->Dir1()->Path());
    progress_->clear();
    // Last, because the question uses the scanner name just set.
    AskOffer();
}

void Scanform::SetEditable(bool editable) {
    // The Cancel button is left out on purpose: it has to work during a scan. The casts give the
    // list one element type.
    for (QWidget* w : {static_cast<QWidget*>(device_), static_cast<QWidget*>(source_),
                       static_cast<QWidget*>(mode_), static_cast<QWidget*>(resolution_),
                       static_cast<QWidget*>(options_), static_cast<QWidget*>(separate_),
                       static_cast<QWidget*>(scan_)})
        w->setEnabled(editable);
}

// Checks the input, saves it, then starts the job and returns; the result arrives later in
// ScanFinished. Each early return leaves the boxes enabled and the dialog open.
void Scanform::Scan() {
    if (Scanning()) return;
    // Asked again here, since the Open dialog's folder can change while this dialog is open.
    const QString folder = OpenDialog()->Dir1()->Path();
    folder_->setText(folder);
    auto exclaim = [](const QString& text) {
        Dialogs().MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation);
    };
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return exclaim(QStringLiteral("The folder to scan into does not exist: %1").arg(folder));
    bool ok = false;
    // The whole text has to be a number: "300" passes, "300 dpi" and an empty box do not.
    const int dpi = resolution_->currentText().trimmed().toInt(&ok);
    if (!ok || dpi <= 0) return exclaim(QStringLiteral("The resolution is a number of dpi."));
    ScanRequest r;
    r.folder = folder;
    r.device = device_->currentText().trimmed();
    // The item's data is the tool's word, such as "ADF", and not the text shown.
    r.source = source_->currentData().toString();
    r.mode = mode_->currentData().toString();
    r.resolution = dpi;
    // Runs of blanks shrink to one and the ends are trimmed: "  A=1   B=2 " becomes "A=1 B=2".
    r.options = options_->text().simplified();
    r.separate = separate_->isChecked();
    // Remembered first: a file that cannot be written is said and nothing is scanned.
    if (!SaveSettings({{Section, QStringLiteral("Device"), r.device},
                       {Section, QStringLiteral("Source"), r.source},
                       {Section, QStringLiteral("Mode"), r.mode},
                       {Section, QStringLiteral("Resolution"), QString::number(dpi)},
                       {Section, QStringLiteral("Options"), r.options},
                       {Section, QStringLiteral("Separate"),
                        r.separate ? QStringLiteral("1") : QStringLiteral("0")}}))
        return;
    LoadSettings();
    StopAsking(); // one process at a time opens the scanner
    // Locked before the job starts. ShowProgress and ScanFinished read the Separate box itself, so
    // it must not change until the job has ended.
    SetEditable(false);
    progress_->setText(QStringLiteral("Scanning sheet 1..."));
    job_->Start(r);
}

namespace {
// Plural by adding an s, so it suits only words that form it that way: 1 gives "1 sheet", 0 gives
// "0 sheets", 3 gives "3 sheets".
QString Count(int n, const char* one) {
    return n == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                  : QStringLiteral("%1 %2s").arg(n).arg(QLatin1String(one));
}
} // namespace

void Scanform::ShowProgress() {
    // The tool reads the next sheet at once; whether the feeder holds one is known only
    // when it ends.
    const int sheets = qMax(job_->Sheets(), int(job_->Files().size()));
    // The larger of the two totals is used, so 2 sheets reported with 3 files already written
    // reads as sheet 3.
    QString text = QStringLiteral("Sheet %1 scanned").arg(sheets);
    // Files count as documents only when separating; otherwise the sheet number says it all.
    if (separate_->isChecked())
        text += QStringLiteral(", %1 complete").arg(Count(int(job_->Files().size()), "document"));
    progress_->setText(text + QStringLiteral("; scanning on..."));
}

void Scanform::Cancel() {
    if (!Scanning()) {
        StopAsking();
        // Calls done and not reject, because reject is overridden to call Cancel and the two would
        // call each other without end.
        done(QDialog::Rejected);
        return;
    }
    progress_->setText(QStringLiteral("Cancelling after this sheet..."));
    // This only asks the job to stop. The dialog stays open with its boxes locked until Finished
    // leads to ScanFinished.
    job_->Cancel();
}

// Escape arrives here as well, so it follows the same path as the Cancel button.
void Scanform::reject() {
    Cancel(); // while scanning the dialog stays until the tool has stopped
}

// Handles success, failure and cancelling alike: unlock, report the totals, show any failure, name
// the blank pages, then show what was scanned. A scan that failed or was cancelled after some
// sheets still shows its first file.
void Scanform::ScanFinished() {
    SetEditable(true);
    // A copy of its own, so the list stays the same while the message boxes below run events.
    const QStringList files = job_->Files();
    // When separating, a file can hold several sheets, so the two are counted apart: "5 sheets
    // scanned: 2 documents." Otherwise each file counts as one sheet.
    if (separate_->isChecked())
        progress_->setText(
            QStringLiteral("%1 scanned: %2.")
                .arg(Count(job_->Sheets(), "sheet"), Count(int(files.size()), "document")));
    else
        progress_->setText(QStringLiteral("%1 scanned.").arg(Count(int(files.size()), "sheet")));
    if (!job_->Failure().isEmpty())
        Dialogs().MsgBox(job_->Failure(), MsgButtons::OK, MsgIcon::Exclamation);
    // Blank pages are kept, never dropped: the clerk is told which, to look and decide.
    if (const QStringList blank = job_->BlankPages(); !blank.isEmpty())
        Dialogs().MsgBox(QStringLiteral("%1 scanned and kept: %2.")
                             .arg(blank.size() == 1
                                      ? QStringLiteral("1 blank page was")
                                      : QStringLiteral("%1 blank pages were").arg(blank.size()),
                                  blank.join(QStringLiteral(", "))),
                         MsgButtons::OK, MsgIcon::Information);
    if (files.isEmpty()) return; // nothing came: the dialog stays for another try
    // The dialog closes before the picture is shown, so that the focus ShowFirstScan gives to the
    // image is not lost to it.
    done(QDialog::Accepted);
    ShowFirstScan(files.first());
}

Scanform* ShowScanform() {
    // During a scan the values are left alone even if the dialog is hidden, because the running
    // job still relies on them.
    Scanform* d = LoadForm<Scanform>(QStringLiteral("Scanform"), App().MainWindow);
    // A dialog already open keeps what was typed in it; one opened afresh shows the file.
    if (!d->Scanning() && !d->isVisible()) d->LoadValues();
    // A dialog that is already visible behind other windows comes to the front and gets the focus.
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}
