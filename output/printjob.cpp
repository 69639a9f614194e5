#include "printjob.h"

#include "system/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>
#include <cstdio>

namespace {
[[noreturn]] void PrinterError(const QString& detail) {
    throw Error(482, QStringLiteral("Printer error: %1").arg(detail));
}
} // namespace

PrintJob::PrintJob(QPrinter* printer) : printer_(printer) {}

PrintJob::~PrintJob() {
    if (pages_ > 0 && !done_) Abort();
}

void PrintJob::StartPage() {
    if (done_) PrinterError(QStringLiteral("the document has ended"));
    if (pages_ == 0) {
        if (printer_->outputFormat() == QPrinter::PdfFormat) {
            target_ = printer_->outputFileName();
            if (target_.isEmpty()) PrinterError(QStringLiteral("no printer and no file is chosen"));
            QTemporaryFile part(QFileInfo(target_).absoluteDir().filePath(
                QStringLiteral(".%1.XXXXXX.pdf").arg(QFileInfo(target_).completeBaseName())));
            if (!part.open())
                PrinterError(QStringLiteral("cannot write in the folder of %1").arg(target_));
            partial_ = part.fileName();
            part.setAutoRemove(false);
            part.close();
            printer_->setOutputFileName(partial_);
        }
        if (!painter_.begin(printer_)) {
            if (!partial_.isEmpty()) QFile::remove(partial_);
            RestoreOutputName();
            PrinterError(printer_->printerName().isEmpty() ? target_ : printer_->printerName());
        }
    } else if (!printer_->newPage()) {
        PrinterError(QStringLiteral("cannot start a new page"));
    }
    ++pages_;
}

const QPaintDevice* PrintJob::Device() const {
    return printer_;
}

double PrintJob::PixelsPerTwipX() const {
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

void PrintJob::RestoreOutputName() {
    if (!partial_.isEmpty()) printer_->setOutputFileName(target_);
}

void PrintJob::End() {
    if (done_ || pages_ == 0) {
        done_ = true;
        return;
    }
    done_ = true;
    const bool ok = painter_.end();
    RestoreOutputName();
    if (partial_.isEmpty()) {
        if (!ok) PrinterError(QStringLiteral("the document could not be ended"));
        return;
    }
    // The finished file replaces the chosen one in one step.
    if (!ok || QFileInfo(partial_).size() == 0 ||
        std::rename(QFile::encodeName(partial_).constData(),
                    QFile::encodeName(target_).constData()) != 0) {
        QFile::remove(partial_);
        PrinterError(QStringLiteral("cannot write %1").arg(target_));
    }
}

void PrintJob::Abort() {
    if (done_) return;
    done_ = true;
    if (pages_ == 0) return;
    printer_->abort();
    if (painter_.isActive()) painter_.end();
    RestoreOutputName();
    if (!partial_.isEmpty()) QFile::remove(partial_);
}
