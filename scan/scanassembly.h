#pragma once
// The pages of a batch put into files in the scan folder, in the order they were fed.
// Without separation every page (side) is a file of its own: SCAN0008.TIF, SCAN0009.TIF,
// ... With separator sheets every run of pages between two separators is one multi-page
// file; the separator itself is not kept, and neither is the other side of a separator
// fed through the duplexer when it is blank (one with anything on it stays a page, in the
// document before or after as it was fed).
//
// Each file is built page by page under a hidden name beside its own (so a long document
// holds one page in memory, not all), read back whole when it is complete and renamed
// into place without replacing anything. A document not completed when the batch stops
// leaves no file: its sheets are fed again (see Abandon).
#include "image/imagecodec.h"
#include "scan/separatorsheet.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct ScannedFile {
    QString file;          // the file written
    int pages = 0;         // its pages
    QList<int> blankPages; // its blank pages (IsBlankPage), numbered from 1
    int firstSheet = 0;    // the sheet its first page came from, numbered from 1
};

struct Separation {
    bool on = false; // split the batch at separator sheets
    QString text = QString::fromLatin1(SeparatorSheet::DefaultText); // their QR code's text
};

class ScanAssembly {
public:
    // duplex: the pages come as the two sides of each sheet in turn (front, back, ...).
    ScanAssembly(const QString& dir, const Separation& separation, bool duplex);
    ~ScanAssembly(); // a document not completed leaves nothing behind
    ScanAssembly(const ScanAssembly&) = delete;
    ScanAssembly& operator=(const ScanAssembly&) = delete;

    // The next page, from the given sheet (side) of the batch, numbered from 1. Returns
    // the files it completed (a page without separation, the document before a
    // separator). Throws Error when a file cannot be written; the document stays under
    // way then, for Abandon.
    QList<ScannedFile> Add(const ImagePage& page, int sheet);
    // The feeder is empty: the document under way is completed.
    QList<ScannedFile> Finish();

    // The batch stopped: the document under way, if any, is dropped with its hidden file.
    struct Dropped {
        int firstSheet = 0; // the sheet it began at, 0 when nothing was under way
        int sheets = 0;     // how many of its pages had been put into its file
    };
    Dropped Abandon();

    // The separator sheets met so far (a sheet fed through the duplexer counts once).
    int Separators() const { return separators_; }

private:
    struct Side {
        ImagePage page;
        int sheet = 0;
        bool blank = false, separator = false;
    };
    struct Document;
    Side Look(const ImagePage& page, int sheet) const;
    void Append(const Side& side);
    void Close(QList<ScannedFile>& done);

    QString dir_;
    Separation separation_;
    bool duplex_;
    int serial_;
    int separators_ = 0;
    std::optional<Side> front_; // a duplex sheet's front, until its back comes
    std::unique_ptr<Document> open_;
};
