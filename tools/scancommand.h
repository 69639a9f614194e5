#pragma once
// filomat-image scan DIR [--device NAME] [--source Flatbed|ADF|Duplex]
//     [--resolution DPI] [--mode Lineart|Gray|Color] [--option NAME=VALUE]...
// filomat-image scan --list [--device NAME]: the devices, then what one of them offers.
#include <QStringList>

// The usage line of the command, for the tool's usage text.
#define FILOMAT_SCAN_USAGE                                                                         \
    "       filomat-image scan DIR [--device NAME] [--source Flatbed|ADF|Duplex]\n"                \
    "                          [--resolution DPI] [--mode Lineart|Gray|Color]\n"                   \
    "                          [--option NAME=VALUE]...\n"                                         \
    "       filomat-image scan --list [--device NAME]\n"

// Runs the command on its arguments (those after "scan"): prints each file written (a
// blank page's followed by a tab and "blank page") and a summary, then a line naming
// the blank pages when there are any. Returns the exit status: 0 when every sheet was
// scanned, 1 on a failure or a stop (its message on standard error, the sheets
// completed kept), 2 on a usage error.
int ScanCommand(const QStringList& args);
