#pragma once
// Bringing an existing Jet (Access 97 / 2000 / 2003) index database over into a new
// archive: every user table with its fields, every value exact, the indexes whose fields
// came over, and a report of what was read, written and could not be converted. The Jet
// file is only read. Image paths of another machine are rewritten by prefix maps.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace JetImport {
// One prefix map: a stored path starting with `from` (case-blind) gets `to` instead.
struct PathMap {
    QString from;
    QString to;
};
// Reads "FROM=TO" (split at the first '='). Throws Error 5 when there is no '=' or FROM is
// empty.
PathMap ParseMap(const QString& text);
// The stored path rewritten by the longest matching prefix, backslashes turned into
// slashes; unchanged (and *mapped false) when no prefix matches. A prefix matches at a
// folder boundary only: it ends in a separator, or the path goes on with one or ends.
// *which, when given, is the index of the map used (-1 for none).
QString MapPath(const QString& stored, const QVector<PathMap>& maps, bool* mapped = nullptr,
                int* which = nullptr);
// Finds a file whose absolute path differs from the one asked for only in the case of
// its letters, listing each folder once.
class CaseResolver {
public:
    // The existing path when exactly one matches (*matches 1); "" else, *matches the
    // number of names that match but for case at the first folder level where it is not
    // one (0 when nothing matches).
    QString Resolve(const QString& path, int* matches);

private:
    QHash<QString, QMultiHash<QString, QString>> folders_; // folder: folded name -> name
};

// True when the file starts as a Jet or ACE database does.
bool IsJetFile(const QString& path);

struct Options {
    QVector<PathMap> maps;
    bool replace = false;     // an existing target may be replaced
    bool checkImages = false; // report the records whose image file does not exist
    // Write the archive even when not every row of the source could be read.
    bool partial = false;
    // Called now and then with the rows done and the rows in all; false cancels.
    std::function<bool(qint64 done, qint64 total)> progress;
};

// A value that did not come over as it was.
struct Problem {
    QString table;
    qint64 row = 0; // 1-based, in the order the source holds the rows
    QString field;
    QString value; // the source's value as text
    QString why;
};

struct TableReport {
    QString name;
    qint64 sourceRows = 0; // the count the source keeps for the table
    qint64 read = 0;
    qint64 unreadable = 0; // rows that could not be split into their fields
    qint64 written = 0;    // counted in the new file after writing
    QStringList notes;     // indexes made or left out, widened fields
};

struct Report {
    QVector<TableReport> tables;
    QVector<Problem> problems;
    bool imagesAsked = false; // options.checkImages
    qint64 imagesChecked = 0;
    qint64 imagesMissing = 0;
    QStringList firstMissing;      // "table, row N: path" for the first ones
    qint64 imagesCaseResolved = 0; // found under another case of the name, written as found
    qint64 imagesAmbiguous = 0;    // more than one file matches but for case
    bool mapsAsked = false;        // options.maps not empty
    qint64 pathsUnchanged = 0;     // Imagefile paths that no map changed
    QStringList notes;             // what the file holds beside its tables (linked tables)
    QStringList damage;            // what of the file itself could not be read
    bool partialAsked = false;     // options.partial
    bool written = true;           // false: the archive was not written
    // Every row read and written as counted and every value converted.
    bool NothingLost() const;
    // Rows the source counts were not all read, or part of the file is damaged: the
    // archive is written only when asked for.
    bool Partial() const;
    // The report as printed, one line per entry.
    QStringList Lines() const;
};

// Imports source into a new archive target. Throws Error (nothing written) when the
// source is missing, not a Jet file, its catalog cannot be read, it holds no user table,
// when the target exists without options.replace, or when cancelled. Values that do not
// convert are written as near as the archive holds them and listed in the report. When
// the report is Partial the target is written only with options.partial (else
// report.written is false and the target is left as it was).
Report Import(const QString& source, const QString& target, const Options& options = {});
} // namespace JetImport
