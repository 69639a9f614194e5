#pragma once
// The full-text commands of filomat-archive:
//   ocr ARCHIVE [--table T] [--jobs N] [--lang eng+deu] [--page-seconds S] [--memory-mb M]
//     reads every page not read yet of the images the records name (of table T, or of
//     every table with an Imagefile field); a progress bar on a terminal, then one line:
//     pages read, skipped, failed with the reasons. Exit status 1 when a page failed.
//   search ARCHIVE WORDS... [--table T] [--limit N]
//     one line per matching page, best first: image path, page (from 1), snippet, tab
//     separated. Exit status 1 when nothing matches.
// Both return 2 for a usage error.
#include <QStringList>

class QTextStream;

namespace ArchiveOcr {
int Ocr(const QStringList& args, QTextStream& out);
int Search(const QStringList& args, QTextStream& out);
} // namespace ArchiveOcr
