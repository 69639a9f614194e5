#pragma once
// The abbreviation database AUTOTEXT.MDB that the entry window's AutoText (F2) reads:
// table AUTOTEXT, the abbreviation (up to 12 characters, compared without regard to
// case) in field 0 under the unique index index1, the expansion in field 1.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QTextStream;

namespace AutoTextArchive {
using Entries = QList<QPair<QString, QString>>; // abbreviation, expansion
// The common office abbreviations the program ships with.
Entries StandardEntries();
// Creates the file with the entries, complete or not at all. Throws Error 3204 when it
// exists.
void Create(const QString& path, const Entries& entries);
// The entries, in the order of their abbreviations.
Entries List(const QString& path);
// Adds an abbreviation or gives an existing one (of any case) a new expansion.
void Add(const QString& path, const QString& abbreviation, const QString& expansion);
// Removes an abbreviation (of any case); Error when there is none.
void Remove(const QString& path, const QString& abbreviation);
// filomat-archive autotext create|list FILE, add ABBR TEXT FILE, remove ABBR FILE.
// Returns the exit code; throws Error for the caller to report.
int Command(const QStringList& args, QTextStream& out);
} // namespace AutoTextArchive
