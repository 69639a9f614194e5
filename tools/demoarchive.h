#pragma once
// The demo archive a newcomer starts with: DEMO.MDB with a Letters table, ten filed
// letters with their records, ten more scans waiting to be indexed, and a settings file
// naming the database and table (written only when there is none).
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace Demo {
// Draws page `page` (0-based) of `pages` of a letter from sender, as an 8-bit grey page
// of a US letter sheet at dpi.
QImage LetterPage(const QString& sender, const QString& date, int page, int pages, int seed,
                  int dpi = 200);
// Writes the pages as a multi-page bilevel TIFF (CCITT G4), atomically. Throws Error.
void WriteBilevelTiff(const QString& path, const QList<QImage>& pages, int dpi);
// Creates what is missing of the demo archive in dir; returns the lines it reports.
// Never touches an existing settings file or database. Throws Error.
QStringList Make(const QString& dir, const QString& settingsFile);
} // namespace Demo
