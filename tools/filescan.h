#pragma once
// filomat-archive file ARCHIVE --table T --image SCAN --dir DIR --name FIRST --format FMT
//     [--set FIELD=VALUE]... [--auto-del]
// Files one scan as a new record, as the entry window's Commit New and Confirm do, with
// the same formats and checks: the scan's first page is written as FMT into DIR under
// FIRST (or, when that name is taken, the next free serial number after it), read back,
// and only then the record is added naming it. Several may run at once on one archive and
// one folder: a name is taken by creating its file exclusively, so no two filings share a
// file. With --auto-del the filed page leaves the scan once the record is saved.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace FileScan {
struct Request {
    QString archive, table, image, dir, name, format;
    QVector<QPair<QString, QString>> set; // field, text as typed into its box
    bool autoDelete = false;
};
struct Outcome {
    QString target;
    qint64 record = 0;    // the new record's number
    QString sourceKept;   // why Auto-Del left the scan as it was ("" when it did not)
};
// Parses the command's arguments; false (and *why) when they do not read.
bool Parse(const QStringList& args, Request* request, QString* why);
// Files the scan; throws Error, leaving the folder and the archive as they were.
Outcome File(const Request& request);
} // namespace FileScan
