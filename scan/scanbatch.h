#pragma once
// A batch of sheets scanned into a folder as SCAN0001.TIF, SCAN0002.TIF, ...: one
// single-page TIFF per sheet (or side), numbered after the highest serial already
// there, bilevel pages in CCITT G4 and others losslessly (LZW), each at the
// resolution it was scanned at. Each file is written under a hidden name beside its
// own, read back, and renamed into place without replacing anything; a sheet that
// fails leaves no file. Blank pages (see IsBlankPage) are written like the others and
// listed, so that the clerk sees them and decides.
#include "scan/scanner.h"

#include <QString>
#include <QStringList>
#include <functional>

struct ScanBatchResult {
    QStringList files;    // the files written, in order
    QStringList blank;    // those of them that are blank pages, in order
    bool complete = true; // false when the batch stopped early (see error)
    int errorNumber = 0;  // the Error of the stop (ScanErrors::*), 0 when complete
    QString errorText;    // says what stopped it and what was kept
};

// The serial the next scan in dir takes: one more than the highest SCANnnnn.TIF there
// (any case), 1 in a folder without one.
int NextScanSerial(const QString& dir);
// dir/SCAN0001.TIF for serial 1 (more digits past 9999).
QString ScanFileName(const QString& dir, int serial);

struct ScanBatchHooks {
    std::function<bool()> keepGoing;                      // asked between reads
    std::function<void(int sheet)> sheetStarts;           // 1-based
    std::function<void(const QString& file, bool blank)> fileWritten; // after each rename
};

// Opens the scanner, applies the settings and scans into dir: until the feeder is
// empty when the source feeds sheets, otherwise one sheet. A failure before the first
// sheet (no scanner, a setting it refuses, an empty feeder) throws Error; a stop later
// comes back in the result with the files completed kept.
ScanBatchResult ScanIntoFolder(const QString& dir, const ScanSettings& settings,
                               const ScanBatchHooks& hooks = {});
