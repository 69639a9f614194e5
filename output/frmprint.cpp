/*
 * Prints a range of pages of the current image, keeping the image window in step with the page
 * being printed. Opening fills the boxes from the settings and the image, and activation rebuilds
 * the page range unless a job is running. PrintImage walks the range; for each page PrintPage
 * turns the boxes into a rectangle in twips, scales it to printer pixels and records the drawing
 * before the page is started. STOP only sets a flag that is read between pages, so the loop must
 * keep letting events through. A failed page aborts the job and leaves the dialog open.
 */
#include "frmprint.h"

#include "output/currentimage.h"
#include "output/outputdialog.h"
#include "output/printjob.h"
#include "output/printlayout.h"
#include "output/recordeddrawing.h"
#include "widgets/dialogs.h"
#include "system/error.h"
#include "widgets/imageman.h"
#include "system/numbers.h"
#include "system/system.h"
#include "system/twips.h"
#include "archive/values.h"
#include "shell/appstate.h"
#include "shell/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
const QString FormName = QStringLiteral("frmPrint");
constexpr double DialogWidth = 4590;
constexpr double HeightWithPages = 4120, HeightWithoutPages = 3120;

QComboBox* EditableCombo(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is the value: no completion from the list ("4" is not "48").
    c->setCompleter(nullptr);
    return c;
}

// The pointer over the image window while a page is drawn.
struct ImageHourglass {
    ImageMan* image;
    explicit ImageHourglass(ImageMan* im) : image(im) {
        IgnoreErrors([&] { image->SetPointer(ImageMan::Pointer::Busy); });
    }
    // Runs when the drawing throws as well, so the busy pointer does not stay. An error leaving a
    // destructor would end the program, hence the IgnoreErrors.
    ~ImageHourglass() {
        IgnoreErrors([&] { image->SetPointer(ImageMan::Pointer::Default); });
    }
};

// Draws the document's page into `out` on painter; throws Error.
void RenderOn(ImageMan* im, QPainter* painter, const QRectF& out) {
    im->Document().Render(*painter, out);
}
} // namespace

frmPrint* frmPrint::ShowWindow() {
    bool made = false;
    auto* form = LoadForm<frmPrint>(
        FormName, [] { return new frmPrint(App().MainWindow); }, &made);
    // Only a new dialog is loaded; one already open keeps what the user typed in the scale and
    // offset boxes.
    if (made) form->Load();
    ShowAndActivate(form);
    form->RebuildPageLists();
    return form;
}

frmPrint::frmPrint(QWidget* parent) : QDialog(parent, FixedDialogFlags) {
    SetUpDialog(this, FormName, QStringLiteral("Print Image"));
    setAttribute(Qt::WA_DeleteOnClose);

    frame1_ =
        Place(new QGroupBox(QStringLiteral("Scale Options"), this), "Frame1", 180, 120, 2535, 1095);
    optbox_ = PlaceAt(new QCheckBox(QStringLiteral("Scale-to-Fit"), frame1_), "Optbox", 120, 300);
    PlaceAt(new QLabel(QStringLiteral("Scale (%)"), frame1_), "Label2", 120, 660);
    scaleval_ = Place(EditableCombo(frame1_), "Scaleval", 1020, 630, 1155, 315);

    frame2_ = Place(new QGroupBox(this), "Frame2", 180, 1350, 2535, 1155);
    PlaceAt(new QLabel(QStringLiteral("Left "), frame2_), "Label1", 120, 450);
    offsetX_ = Place(new QLineEdit(frame2_), "OffsetX", 120, 690, 1032, 288);
    PlaceAt(new QLabel(QStringLiteral("Top "), frame2_), "Label3", 1260, 450);
    offsetY_ = Place(new QLineEdit(frame2_), "OffsetY", 1260, 690, 1032, 288);

    pageframe_ =
        Place(new QGroupBox(QStringLiteral("Pages"), this), "Pageframe", 180, 2610, 2535, 885);
    PlaceAt(new QLabel(QStringLiteral("From:"), pageframe_), "Label4", 840, 210);
    pagebox_[0] = Place(EditableCombo(pageframe_), "Pagebox0", 1440, 150, 975, 315);
    PlaceAt(new QLabel(QStringLiteral("To:"), pageframe_), "Label5", 1020, 510);
    pagebox_[1] = Place(EditableCombo(pageframe_), "Pagebox1", 1440, 510, 975, 315);

    bOK_ = Place(new QPushButton(QStringLiteral("O&K Print"), this), "bOK", 2940, 210, 1395, 375);
    bCancel_ =
        Place(new QPushButton(QStringLiteral("&Cancel"), this), "bCancel", 2940, 630, 1395, 375);
    bSetupPrn_ = Place(new QPushButton(QStringLiteral("Printer Setup"), this), "bSetupPrn", 2940,
                       1050, 1395, 405);
    stop_ =
        Place(new QPushButton(QStringLiteral("STOP"), this), "Stopbutton", 2940, 1500, 1395, 405);
    bOK_->setDefault(true);
    setFixedSize(Twips::Size(DialogWidth, HeightWithPages));

    // setChecked does not emit clicked, so Load sets the scale box's enabled state itself.
    connect(optbox_, &QCheckBox::clicked, this,
            [this] { scaleval_->setEnabled(!optbox_->isChecked()); });
    connect(bOK_, &QPushButton::clicked, this, &frmPrint::PrintImage);
    connect(bCancel_, &QPushButton::clicked, this, &QWidget::close);
    connect(stop_, &QPushButton::clicked, this, [this] { PrintStopRequested = 1; });
    connect(bSetupPrn_, &QPushButton::clicked, this, &frmPrint::PrinterSetup);
    offsetX_->installEventFilter(this);
    offsetY_->installEventFilter(this);
}

frmPrint::~frmPrint() {
    UnregisterForm(FormName, this);
}

void frmPrint::Load() {
    AppState& a = App();
    // Each group has its own guard, so a failure in one, such as no image window for the scale,
    // leaves the others filled.
    IgnoreErrors([&] {
        setWindowState(Qt::WindowNoState);
        offsetX_->setText(QString::number(a.PrintOffsetLeft));
        offsetY_->setText(QString::number(a.PrintOffsetTop));
    });
    IgnoreErrors([&] {
        const int measure = System::MeasurementSystem();
        frame2_->setTitle(OffsetFrameCaption(measure));
        // The :: picks the free function, which the member of the same name would otherwise hide.
        OffsetUnitTwips = ::OffsetUnitTwips(measure);
    });
    IgnoreErrors([&] {
        for (const std::optional<double>& m : a.MagnificationList)
            scaleval_->addItem(m ? QString::number(*m) : QString());
    });
    IgnoreErrors([&] {
        ImageMan* im = ShownImage::Component();
        const bool fitted = im->FitKind() != ImageMan::Fit::AtZoom;
        scaleval_->setEditText(
            ScalePreset(im->ResolutionX(), fitted, im->ScaleX() * 100, a.Magnification));
    });
    optbox_->setChecked(false);
    scaleval_->setEnabled(true);
}

bool frmPrint::event(QEvent* e) {
    // During a job a rebuild would replace the range the user chose with one built from the page
    // now shown, so activation leaves the lists alone.
    if (e->type() == QEvent::WindowActivate && !printing_) RebuildPageLists();
    return QDialog::event(e);
}

bool frmPrint::eventFilter(QObject* watched, QEvent* e) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && e->type() == QEvent::FocusIn) {
        // Deferred until the event is over: a mouse press that brings the focus also sets the
        // cursor, which would undo the selection. With box as the context, the call is dropped if
        // the box is gone by then.
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (box && e->type() == QEvent::FocusOut) {
        // Leaving the window (a message box, another program) is not leaving the box.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        const QString text = box->text().trimmed();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !text.isEmpty() && !Values::ParseNumber(text)) {
            Dialogs().MsgBox(QStringLiteral("Invalid number"), MsgButtons::OK,
                             MsgIcon::Exclamation);
            // The focus is still on its way to another widget here, so it is taken back only after
            // this event has been dealt with.
            QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmPrint::RebuildPageLists() {
    pagebox_[0]->clear();
    pagebox_[1]->clear();
    // Both stay 0 when there is no image window, which leads to the single-page branch.
    int count = 0, page = 0;
    IgnoreErrors([&] {
        ImageMan* im = ShownImage::Component();
        count = im->PageCount();
        page = im->Page();
    });
    if (count > 1) {
        const int listed = qMin(count, 99);
        for (int i = 1; i <= listed; ++i) {
            pagebox_[0]->addItem(QString::number(i));
            pagebox_[1]->addItem(QString::number(i));
        }
        const bool all = App().OptionsText.contains(QLatin1String("printall"));
        for (int b = 0; b < 2; ++b) {
            // entry is a 0-based index, as Page() is. With 5 pages and index 2 shown, both boxes
            // read 3; with printall they read 1 and 5. Index 104 of 120 lies beyond the 99
            // entries, so 105 is written as text instead.
            const int entry = all ? (b == 0 ? 0 : listed - 1) : page;
            if (entry < listed)
                pagebox_[b]->setCurrentIndex(entry);
            else
                pagebox_[b]->setEditText(QString::number(entry + 1)); // beyond the list
        }
        pageframe_->show();
        setFixedSize(Twips::Size(DialogWidth, HeightWithPages));
    } else {
        // PrintImage reads both boxes even while the frame is hidden, so they must hold a page.
        for (QComboBox* b : pagebox_) {
            b->addItem(QStringLiteral("1"));
            b->setCurrentIndex(0);
        }
        pageframe_->hide();
        setFixedSize(Twips::Size(DialogWidth, HeightWithoutPages));
    }
}

void frmPrint::PrinterSetup() {
    IgnoreErrors([] {
        QPrintDialog* cd = OutputPrinterDialog();
        // The set-up only: printer, paper and its properties, no page range.
        cd->setOption(QAbstractPrintDialog::PrintPageRange, false);
        cd->setOption(QAbstractPrintDialog::PrintSelection, false);
        cd->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        cd->setWindowTitle(QStringLiteral("Print Setup"));
        // The result is not looked at: accepting the dialog stores the choices in the shared
        // printer, which PrintImage then uses.
        cd->exec();
    });
}

void frmPrint::ShowPage(int index) {
    AppState& a = App();
    ImageMan* im = ShownImage::Component();
    im->SetPage(index);
    ShownImage::UpdatePageStatus();
    im->SetZoom(a.Magnification * double(a.ZoomFactor));
    // PCX pages take the proportions of their two resolutions here, as when opened.
    if (im->FileName().right(3).toUpper() == QLatin1String("PCX") &&
        im->ResolutionX() != im->ResolutionY() && im->ResolutionY() != 0) {
        // With resolutions of 200 by 100, r is 2 and an aspect value of 100 becomes 50. The
        // condition above keeps a zero out of the division.
        const float r = float(im->ResolutionX()) / float(im->ResolutionY());
        im->SetAspectValue(RoundToInt16OrZero(im->AspectValue() / r));
    }
    im->UpdateImage();
    System::DoEvents();
    ShownImage::SetCaption(im->FileName() + QStringLiteral(" Page ") +
                           QString::number(im->Page() + 1));
}

// Draws one page; false when drawing failed (the job is then aborted and the error shown).
bool frmPrint::PrintPage(PrintJob& job, int index, bool onlyPage) {
    ImageMan* im = ShownImage::Component();
    if (im->PageCount() > 1 && im->Page() != index) ShowPage(index);
    PrintPlacement p;
    p.twipsPerPixel = Twips::TwipsPerPixel();
    p.imageWidth = im->ImageWidth();
    p.imageHeight = im->ImageHeight();
    p.resolutionX = im->ResolutionX();
    p.resolutionY = im->ResolutionY();
    p.offsetLeft = BoxNumber(offsetX_->text());
    p.offsetTop = BoxNumber(offsetY_->text());
    p.unitTwips = OffsetUnitTwips;
    p.fit = optbox_->isChecked();
    // NaN marks a text that gives no scale. The throw below lies outside this method's CatchError
    // calls, so it ends up in PrintImage, which reports it. With Scale-to-Fit checked the text is
    // not read at all.
    if (!p.fit) p.scale = BoxNumber(scaleval_->currentText(), std::nan(""));
    if (std::isnan(p.scale))
        throw Error(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    p.printableWidth = job.PrintableWidth();
    p.printableHeight = job.PrintableHeight();
    const QRectF r = PrintRectangle(p);
    // Twips become printer pixels, with a factor for each axis as the two resolutions may differ.
    // At 600 dots per inch an edge at 1440 twips, one inch, falls on pixel 600.
    const QRectF out(QPointF(r.left() * job.PixelsPerTwipX(), r.top() * job.PixelsPerTwipY()),
                     QPointF(r.right() * job.PixelsPerTwipX(), r.bottom() * job.PixelsPerTwipY()));
    // The page is drawn once, off the printer, and only a drawing that succeeded starts
    // its page; the images drawn then go to the page as they are.
    std::optional<RecordedDrawing> drawing;
    Error e = CatchError([&] {
        ImageHourglass busy(im);
        drawing.emplace(*job.Device(), [&](QPainter* painter) { RenderOn(im, painter, out); });
    });
    if (e.number() == 0 && e.text().isEmpty()) {
        // A document of one grey (or bilevel) page is written as a grey one: Qt's PDF
        // writer keeps 8-bit grey only so.
        if (onlyPage && drawing->Replayable() && drawing->GreyOnly()) job.PreferGrey();
        job.StartPage();
        if (drawing->Replayable())
            drawing->ReplayOn(job.Painter());
        else
            e = CatchError([&] {
                // A recording that cannot be replayed is drawn again, straight on the printer. The
                // page has been started by now, so an error here can only be answered by aborting
                // the job.
                ImageHourglass busy(im);
                RenderOn(im, job.Painter(), out);
            });
    }
    if (e.number() != 0 || !e.text().isEmpty()) {
        // The error is shown here, and false tells PrintImage to stop without a second message.
        job.Abort();
        Dialogs().MsgBox(e.text(), MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    emit PagePrinted(index);
    return true;
}

void frmPrint::PrintImage() {
    printing_ = true;
    bool finished = false;
    const Error e = CatchError([&] {
        ImageMan* im = ShownImage::Component();
        PrintJob job(OutputPrinter());
        // Clears a STOP clicked while no job was running, which would otherwise end this one
        // before its first page.
        PrintStopRequested = 0;
        const PrintPages pages =
            PagesToPrint(pagebox_[0]->currentText(), pagebox_[1]->currentText(), im->PageCount());
        for (int i = pages.first; i <= pages.last; ++i) {
            System::DoEvents();
            // A STOP clicked while page 2 of 5 is being prepared lets page 2 finish and ends the
            // loop here. The break still goes on to End and closes the dialog, while a failed page
            // returns past both.
            if (PrintStopRequested == 1) {
                PrintStopRequested = 0;
                break;
            }
            if (!PrintPage(job, i, pages.first == pages.last)) return;
        }
        job.End();
        // Set after End, so an error thrown there still counts as a failure and keeps the dialog
        // open.
        finished = true;
    });
    printing_ = false;
    // After a failed page e is empty, as PrintPage has already shown the error.
    if (!finished && (e.number() != 0 || !e.text().isEmpty()))
        Dialogs().MsgBox(QStringLiteral("Cannot print.  ") + e.text(), MsgButtons::OK,
                         MsgIcon::Exclamation);
    if (finished) close();
}
