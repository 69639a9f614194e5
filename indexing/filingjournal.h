#pragma once
// The filing journal: what filing is about to do, written into the archive before it does
// it, so that a filing cut short (the program killed, the machine off) is found and
// finished or undone. A row is written and committed before the filed file is touched;
// it says which file gets the page, how that file stood before, where the page comes
// from, and which record is to name it. Saving that record deletes the row in the same
// transaction. A row left by a process that no longer runs is an interrupted filing:
// Recover looks at the file and undoes what no record needs (the page added, the new
// file) while the scan still holds the page, and keeps the page once Auto-Del may have
// taken it from its scan. Nothing a record names is removed.
#include <QString>
#include <QStringList>
#include <functional>

class Database;

struct PendingFiling {
    qint64 id = 0;
    QString target;
    qint64 sizeBefore = -1;  // the target's length before (-1: it was not there)
    qint64 mtimeBefore = -1; // its modification time in nanoseconds
    int pagesBefore = 0;     // its pages before (0 when new; -1 for a copy of a whole file)
    QString source;          // the scan the page comes from
    int sourcePage = 0;      // 0-based
    QString table, field;    // the record that is to name the target: table, Imagefile field
    bool reserved = false;   // the target is an empty file this filing made (ReserveFile):
                             // it counts as not there before
};

namespace FilingJournal {
// The journal's table; its "MSys" name keeps it out of the table lists.
QString TableName();
// Writes the row (creating the table on the first filing) and commits it; sets f.id.
void Begin(Database& db, PendingFiling& f);
// Auto-Del is about to change the scan: from now on the filed page may be the only copy.
void SourceChanging(Database& db, qint64 id);
// Deletes the row: the filing is over (its record saved, or nothing filed). Runs inside
// the caller's transaction when one is open.
void Finish(Database& db, qint64 id);
// A record was saved after the filing: the row goes when a record of its table now names
// its target; when none does (the Imagefile box was changed after filing), it stays for
// Recover, since the filed page is named by nothing. Runs inside the caller's transaction.
void Settle(Database& db, qint64 id);
// Finds the rows of processes that no longer run (in directory only, when given), undoes
// or keeps what each left, removes the row and the hidden temporaries beside its target,
// and returns one text per filing for the clerk.
QStringList Recover(Database& db, const QString& directory = QString());
// The texts of Recover as one message with the exclamation icon; nothing when empty.
void Tell(const QStringList& recovered);
} // namespace FilingJournal

// Test hook: runs at each named step of filing ("journaled", "written", "replaced",
// "source", "source changed"), so that a test can stop the process there.
void SetFilingStepHook(std::function<void(const char* step)> hook);
void FilingStep(const char* step);
