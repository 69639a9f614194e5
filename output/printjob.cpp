/*
 * Runs one document through a printer. StartPage begins the painter with the first page and asks
 * the printer for a new page after that; End or Abort then closes the document once. For a PDF the
 * printer is pointed at a pending file, which End checks and commits and Abort drops. The page
 * count and done_ tell each call what is left to do.
 */
#include "printjob.h"

#include "system/atomicfile.h"
#include "system/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

namespace {
[[noreturn]] void PrinterError(const QString& detail) {
    throw Error(482, QStringLiteral("Printer error: %1").arg(detail));
}
} // namespace

PrintJob::PrintJob(QPrinter* printer) : printer_(printer) {}

PrintJob::~PrintJob() {
    if (pages_ > 0 && !done_) Abort();
    // Covers PreferGrey with no page started; otherwise RestoreOutputName has already cleared
    // grey_.
    if (grey_ && !painter_.isActive()) printer_->setColorMode(QPrinter::Color);
}

void PrintJob::StartPage() {
    if (done_) PrinterError(QStringLiteral("the document has ended"));
    if (pages_ == 0) {
        if (printer_->outputFormat() == QPrinter::PdfFormat) {
            target_ = printer_->outputFileName();
            if (target_.isEmpty()) PrinterError(QStringLiteral("no printer and no file is chosen"));
            const QString target = target_;
            partial_ = std::make_unique<AtomicFile::Pending>(target, [target](int, const QString&) {
                PrinterError(QStringLiteral("cannot write in the folder of %1").arg(target));
            });
            printer_->setOutputFileName(partial_->path());
        }
        if (!painter_.begin(printer_)) {
            // The name is put back before partial_ is dropped, because RestoreOutputName resets it
            // only while partial_ is set.
            RestoreOutputName();
            partial_.reset();
            PrinterError(printer_->printerName().isEmpty() ? target_ : printer_->printerName());
        }
    } else if (!printer_->newPage()) {
        PrinterError(QStringLiteral("cannot start a new page"));
    }
    // Counted only once the page has started, so a failed begin leaves the destructor nothing to
    // abort.
    ++pages_;
}

const QPaintDevice* PrintJob::Device() const {
    return printer_;
}

double PrintJob::PixelsPerTwipX() const {
    // At 600 dpi a twip is 600 / 1440, about 0.417 pixels.
    return printer_->logicalDpiX() / 1440.0;
}
double PrintJob::PixelsPerTwipY() const {
    return printer_->logicalDpiY() / 1440.0;
}
double PrintJob::PrintableWidth() const {
    return printer_->pageRect(QPrinter::Inch).width() * 1440;
}
double PrintJob::PrintableHeight() const {
    return printer_->pageRect(QPrinter::Inch).height() * 1440;
}

void PrintJob::PreferGrey() {
    if (pages_ > 0 || printer_->outputFormat() != QPrinter::PdfFormat ||
        printer_->colorMode() == QPrinter::GrayScale)
        return;
    printer_->setColorMode(QPrinter::GrayScale);
    // Set only when the mode was changed here, so a printer already in grey stays grey afterwards.
    grey_ = true;
}

void PrintJob::RestoreOutputName() {
    if (grey_ && !painter_.isActive()) {
        printer_->setColorMode(QPrinter::Color);
        grey_ = false;
    }
    if (partial_) printer_->setOutputFileName(target_);
}

void PrintJob::End() {
    if (done_ || pages_ == 0) {
        done_ = true;
        return;
    }
    // Set before anything can throw, so that the destructor does not abort a document whose end
    // failed.
    done_ = true;
    const bool ok = painter_.end();
    RestoreOutputName();
    if (!partial_) {
        if (!ok) PrinterError(QStringLiteral("the document could not be ended"));
        return;
    }
    // The finished file replaces the chosen one in one step.
    const std::unique_ptr<AtomicFile::Pending> partial = std::move(partial_);
    const QString target = target_;
    const auto cannotWrite = [target] { PrinterError(QStringLiteral("cannot write %1").arg(target)); };
    if (!ok) cannotWrite();
    const Error e = CatchError([&] {
        partial->Commit([&](const QString& temp) {
            QFile f(temp);
            if (!f.open(QIODevice::ReadOnly) || f.size() == 0 || !f.read(5).startsWith("%PDF-"))
                cannotWrite();
        });
    });
    // The message names the chosen file, not the one beside it.
    if (e.number() != 0) cannotWrite();
}

void PrintJob::Abort() {
    if (done_) return;
    done_ = true;
    if (pages_ == 0) return;
    // Cancelled while the painter is still active, since ending the painter first would finish the
    // document.
    printer_->abort();
    if (painter_.isActive()) painter_.end();
    RestoreOutputName();
    partial_.reset();
}
