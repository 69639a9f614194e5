#pragma once
// filomat-image scan DIR [--device NAME] [--source Flatbed|ADF|Duplex]
//     [--resolution DPI] [--mode Lineart|Gray|Color] [--option NAME=VALUE]...
//     [--separate [--separator-text TEXT]] [--progress]
// filomat-image scan --list [--device NAME]: the devices, then what one of them offers.
// filomat-image scan --separator-sheet FILE [--separator-text TEXT] [--resolution DPI]:
//     a separator sheet to print (needs a QGuiApplication).
#include <QStringList>

// The usage line of the command, for the tool's usage text.
#define FILOMAT_SCAN_USAGE                                                                         \
    "       filomat-image scan DIR [--device NAME] [--source Flatbed|ADF|Duplex]\n"                \
    "                          [--resolution DPI] [--mode Lineart|Gray|Color]\n"                   \
    "                          [--option NAME=VALUE]... [--separate]\n"                            \
    "                          [--separator-text TEXT] [--progress]\n"                             \
    "       filomat-image scan --list [--device NAME]\n"                                           \
    "       filomat-image scan --separator-sheet FILE [--separator-text TEXT]\n"                   \
    "                          [--resolution DPI]\n"

// Runs the command on its arguments (those after "scan"): prints each file written, a
// tab and a note after it when there is one to make ("blank page" for a blank sheet; for
// a document of separated pages "3 pages", with its blank pages: "3 pages, blank page
// 2"), and a summary, then a line naming the blank pages when there are any. With
// --progress a line "sheet N scanned" follows each sheet read. Returns the exit status: 0 when
// every sheet was scanned, 1 on a failure or a stop (its message on standard error, the sheets
// completed kept), 2 on a usage error.
int ScanCommand(const QStringList& args);
