#pragma once
// A batch of sheets scanned into a folder as SCAN0001.TIF, SCAN0002.TIF, ...: one
// single-page TIFF per sheet (or side), or with separator sheets one multi-page TIFF per
// document (see ScanAssembly), numbered after the highest serial already there, bilevel
// pages in CCITT G4 and others losslessly (LZW), each at the resolution it was scanned
// at. Each file is written under a hidden name beside its own, read back, and renamed
// into place without replacing anything; a sheet that fails, or a document not
// completed when the batch stops, leaves no file. Blank pages (see IsBlankPage) are
// written like the others and listed, so that the clerk sees them and decides.
#include "scan/scanassembly.h"
#include "scan/scanner.h"

#include <QString>
#include <QStringList>
#include <functional>

struct ScanBatchResult {
    QList<ScannedFile> scanned; // the files written, in order, with their pages
    QStringList files;          // the same files' names
    QStringList blank;          // those of them holding a blank page, in order
    int sheets = 0;             // the sheets (sides) read
    int separators = 0;         // the separator sheets among them
    bool complete = true;       // false when the batch stopped early (see error)
    int errorNumber = 0;        // the Error of the stop (ScanErrors::*), 0 when complete
    QString errorText;          // says what stopped it and what was kept
};

// The serial the next scan in dir takes: one more than the highest SCANnnnn.TIF there
// (any case), 1 in a folder without one.
int NextScanSerial(const QString& dir);
// dir/SCAN0001.TIF for serial 1 (more digits past 9999).
QString ScanFileName(const QString& dir, int serial);

struct ScanBatchHooks {
    std::function<bool()> keepGoing;                          // asked between reads
    std::function<void(int sheet)> sheetStarts;               // numbered from 1
    std::function<void(int sheet)> sheetScanned;              // after it was read
    std::function<void(const ScannedFile& file)> fileWritten; // after each rename
};

// Opens the scanner, applies the settings and scans into dir: until the feeder is
// empty when the source feeds sheets, otherwise one sheet. A failure before the first
// sheet (no scanner, a setting it refuses, an empty feeder) throws Error; a stop later
// comes back in the result with the files completed kept.
ScanBatchResult ScanIntoFolder(const QString& dir, const ScanSettings& settings,
                               const ScanBatchHooks& hooks = {}, const Separation& separation = {});

// The same batch from any source of pages: next fills the page and returns true, returns
// false when the feeder is empty, or throws Error as Scanner::ScanSheet does. feeder:
// pages come until it is empty (otherwise one); duplex: two sides a sheet.
using PageSource = std::function<bool(ImagePage& page, const std::function<bool()>& keepGoing)>;
struct PageFeed {
    PageSource next;
    bool feeder = true;
    bool duplex = false;
};
ScanBatchResult ScanPagesIntoFolder(const QString& dir, const PageFeed& feed,
                                    const ScanBatchHooks& hooks = {},
                                    const Separation& separation = {});
