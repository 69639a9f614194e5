#pragma once
// One print document on a QPrinter: begun with its first page, ended when all pages are
// drawn, aborted when drawing fails. Printing to a PDF file writes a file beside the
// target that replaces it only when the document ends, so an aborted job leaves no
// half-printed file and an earlier file as it was.
#include <QPainter>
#include <QString>
#include <memory>

namespace AtomicFile {
class Pending;
}

class QPaintDevice;
class QPrinter;

class PrintJob {
public:
    explicit PrintJob(QPrinter* printer);
    ~PrintJob(); // aborts a job that was begun and not ended
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Starts a page: the first begins the document, each further one is a new page.
    // Throws Error 482 when the printer cannot start it.
    void StartPage();
    // The painter of the current page, in device pixels from the printable area's corner.
    QPainter* Painter() { return &painter_; }
    // The printer, for its size and resolution.
    const QPaintDevice* Device() const;
    // Device pixels per twip, horizontally and vertically.
    double PixelsPerTwipX() const;
    double PixelsPerTwipY() const;
    // The printable area in twips.
    double PrintableWidth() const;
    double PrintableHeight() const;
    int Pages() const { return pages_; }
    // Before the first page: a PDF document is written in grey (its images 8-bit grey,
    // compressed without loss; bilevel ones stay one bit a pixel).
    void PreferGrey();
    // Ends the document (nothing happens when no page was started). Throws Error 482.
    void End();
    // Discards the document: the printer's job is cancelled, a PDF file is not written.
    void Abort();

private:
    void RestoreOutputName();
    QPrinter* printer_;
    QPainter painter_;
    QString target_; // the PDF file chosen, when printing to a file
    std::unique_ptr<AtomicFile::Pending> partial_; // the file being written, for a PDF
    int pages_ = 0;
    bool grey_ = false; // the printer's colour mode is to be restored
    bool done_ = false;
};
