/*
 * Keeps a table in the archive with one row for each filing under way, so that one cut short can
 * be undone or explained later. Begin notes the target's state before it is touched,
 * SourceChanging marks the point from which the scan may have lost the page, and Finish or Settle
 * removes the row. Recover walks the rows whose writer no longer runs, and has Repair compare the
 * target with the noted state. Where it is unclear whether a page exists elsewhere, the filed one
 * is kept.
 */
#include "filingjournal.h"

#include "archive/dao.h"
#include "archive/sqltext.h"
#include "image/pagerewrite.h"
#include "indexing/filingverify.h"
#include "system/error.h"
#include "system/staletemp.h"
#include "widgets/dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A static inside the function is built on first use, whatever the order in which other static
// objects start, and the reference lets SetFilingStepHook replace it.
std::function<void(const char*)>& Hook() {
    static std::function<void(const char*)> hook;
    return hook;
}

QString Quoted() {
    return SqlText::QuoteName(FilingJournal::TableName());
}

bool JournalExists(Database& db) {
    return db.TableNames().contains(FilingJournal::TableName());
}

// Through the engine, so that an archive file and one on a server keep the same journal.
void Run(Database& db, const QString& sql, const QVariantList& values) {
    // One statement in a transaction of its own; Begin opens its own instead, because its insert
    // and the reading of the new id belong together.
    db.InTransaction([&] { db.Execute(sql, values); });
}

// A file's length and modification time; (-1, -1) when it is not there.
std::pair<qint64, qint64> Fingerprint(const QString& path) {
    struct stat st {};
    // A directory or other non-regular file counts as absent.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {-1, -1};
    // Nanoseconds let two writes within one second differ: 2 s and 5 ns give 2000000005.
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct Row {
    PendingFiling f;
    // 'writing' from Begin on, then 'source' once the source is about to change; Repair undoes
    // nothing in the second stage.
    QString stage;
    // The process number of the program that wrote the row. Numbers are used again by the system,
    // so Recover passes the start time along with it.
    qint64 owner = 0;
    QString started; // when the row was written, UTC
};

bool NamedByRecord(Database& db, const Row& r) {
    if (r.f.table.isEmpty() || r.f.field.isEmpty()) return true; // not known: keep
    // Stays true when the lookup fails, so that an unreadable table leads to keeping the file, not
    // to deleting it.
    bool named = true;
    IgnoreErrors([&] {
        const SqlText::Lookup l = SqlText::EqualsLookup(r.f.table, r.f.field, r.f.target);
        named = !db.OpenQuery(l.statement, l.params)->Eof();
    });
    return named;
}

// Undoes or keeps what an interrupted filing left in its target; the text for the clerk.
QString Repair(Database& db, const Row& r) {
    const PendingFiling& f = r.f;
    const QString start =
        QStringLiteral("Filing %1 into %2 was cut short before its record "
                       "was saved: ")
            .arg(QDir::toNativeSeparators(f.source), QDir::toNativeSeparators(f.target));
    // Temporaries left beside the target go first, whatever is then decided about the target
    // itself.
    RemoveStaleTemporaries(f.target);
    const auto now = Fingerprint(f.target);
    // Covers a new file too: a target absent then and now gives (-1, -1) both times.
    if (now == std::pair{f.sizeBefore, f.mtimeBefore})
        return start + QStringLiteral("nothing had been written, and the file is as it was.");
    // Undoing is allowed only while the scan surely still has the page: the source was not yet
    // about to change, and its file is there. Otherwise the target may hold the last copy.
    const bool scanHoldsPage = r.stage == QLatin1String("writing") && QFileInfo(f.source).isFile();
    const QString kept =
        QStringLiteral("the filed page was kept, since its scan may no longer hold it. No "
                       "record names it yet: enter its record with the Imagefile %1.")
            .arg(QDir::toNativeSeparators(f.target));
    if (!scanHoldsPage) return start + kept;
    QString done;
    // A failure while undoing becomes part of the text, so one bad file does not stop Recover from
    // going on to the next row.
    const Error e = CatchError([&] {
        if (f.sizeBefore < 0) { // a new file (or a new copy)
            if (now.first < 0) {
                done = QStringLiteral("nothing had been written.");
            } else if (NamedByRecord(db, r)) {
                done = QStringLiteral("the file was kept, since a record names it.");
            } else {
                if (!QFile::remove(f.target))
                    throw Error(ErrorNumber::PermissionDenied,
                                QStringLiteral("Permission denied: ") + f.target);
                done = QStringLiteral("the new file was removed; the scan still holds the page.");
            }
        } else if (const int pages = f.pagesBefore > 0 ? FiledPageCount(f.target) : -1;
                   pages == f.pagesBefore + 1) {
            // Page indexes count from 0, so the old count is the index of the added page: with 3
            // pages before and 4 now, index 3 is removed, and the clerk is told page 4.
            RemovePage(f.target, f.pagesBefore);
            done = QStringLiteral("the page it had added (page %1) was taken out again; the scan "
                                  "still holds it.")
                       .arg(f.pagesBefore + 1);
        } else if (pages == f.pagesBefore) { // a repair cut short had taken it out already
            done = QStringLiteral("the file holds its earlier pages only, as before.");
        } else {
            done = QStringLiteral("the file was changed in a way that cannot be undone safely, "
                                  "so it was left as it is.");
        }
    });
    if (e.number() != 0)
        return start + QStringLiteral("it could not be undone (%1), so the file was left as it is.")
                           .arg(e.text());
    return start + done;
}
// The journal's rows (only the one of id, when given).
QList<Row> Rows(Database& db, qint64 id = 0) {
    // An id of 0 makes the first half of the WHERE true for every row, so it stands for the whole
    // journal.
    QList<Row> rows;
    {
        // The numbers as computed columns: read whole (64 bits), not as a field's type.
        auto st = db.OpenQuery(QStringLiteral("SELECT Id + 0, Target, SizeBefore + 0, "
                                              "MtimeBefore + 0, PagesBefore + 0, Source, "
                                              "SourcePage + 0, RecordTable, RecordField, Stage, "
                                              "Owner + 0, Started FROM %1 "
                                              "WHERE ?1 = 0 OR Id = ?1 ORDER BY Id")
                                   .arg(Quoted()),
                               {id});
        // The column numbers below follow the order of the SELECT list, so the two must be changed
        // together.
        for (; !st->Eof(); st->MoveNext()) {
            Row r;
            auto i64 = [&](int c) { return st->Value(c).toLongLong(); };
            auto text = [&](int c) { return st->Value(c).toString(); };
            r.f.id = i64(0);
            r.f.target = text(1);
            r.f.sizeBefore = i64(2);
            r.f.mtimeBefore = i64(3);
            r.f.pagesBefore = int(i64(4));
            r.f.source = text(5);
            r.f.sourcePage = int(i64(6));
            r.f.table = text(7);
            r.f.field = text(8);
            r.stage = text(9);
            r.owner = i64(10);
            // Begin stores UTC without a zone mark. The Z added here makes Qt read it as UTC;
            // without it the text would be taken as local time, and the start would be off by the
            // zone's offset.
            r.started = text(11) + QStringLiteral("Z");
            rows << r;
        }
    }
    return rows;
}

} // namespace

namespace FilingJournal {
QString TableName() {
    return QStringLiteral("MSysFilomatFilings");
}

void Begin(Database& db, PendingFiling& f) {
    // Must run before the target is written, since Repair relies on this state. A reserved target
    // is noted as absent even though a file may stand there, so Repair treats it as a new file.
    const auto before = f.reserved ? decltype(Fingerprint(f.target)){-1, -1} : Fingerprint(f.target);
    f.sizeBefore = before.first;
    f.mtimeBefore = before.second;
    // The same columns on a server, its numbers 64 bits wide, the row numbered by Id.
    const QString columns =
        db.OnServer()
            ? QStringLiteral("Id bigserial PRIMARY KEY, Target text "
                             "NOT NULL, SizeBefore bigint, MtimeBefore bigint, PagesBefore bigint, "
                             "Source text, SourcePage bigint, RecordTable text, RecordField text, "
                             "Stage text, Owner bigint, Started text")
            : QStringLiteral("Id INTEGER PRIMARY KEY, Target TEXT NOT NULL, SizeBefore INTEGER, "
                             "MtimeBefore INTEGER, PagesBefore INTEGER, Source TEXT, SourcePage "
                             "INTEGER, RecordTable TEXT, RecordField TEXT, Stage TEXT, Owner "
                             "INTEGER, Started TEXT");
    const QString started =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const qint64 owner = qint64(::getpid());
    if (!JournalExists(db)) {
        // Programs filing at once may make it at the same moment: one of them does.
        const Error made = CatchError([&] {
            Run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(Quoted(), columns), {});
        });
        // An error is passed on only if the table is still missing; losing the race to another
        // program is no failure.
        if (made.number() != 0 && !JournalExists(db)) throw made;
    }
    // The row is inserted and its id read in one transaction, and f.id is what the caller later
    // passes to SourceChanging, Settle or Finish.
    db.InTransaction([&] {
        db.Execute(QStringLiteral("INSERT INTO %1 (Target, SizeBefore, MtimeBefore, PagesBefore, "
                                  "Source, SourcePage, RecordTable, RecordField, Stage, Owner, "
                                  "Started) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'writing', ?9, "
                                  "?10)")
                       .arg(Quoted()),
                   {f.target, f.sizeBefore, f.mtimeBefore, f.pagesBefore, f.source, f.sourcePage,
                    f.table, f.field, owner, started});
        // This process's newest row: its own, whatever the engine numbers rows by.
        f.id = db.OpenQuery(QStringLiteral("SELECT max(Id) + 0 FROM %1 WHERE Owner = ?1").arg(Quoted()),
                            {owner})
                   ->Value(0)
                   .toLongLong();
    });
}

// Has to be stored before the source is touched. If it came later, a crash in between would leave
// 'writing', and Repair could take away the page's last copy.
void SourceChanging(Database& db, qint64 id) {
    Run(db, QStringLiteral("UPDATE %1 SET Stage = 'source' WHERE Id = ?1").arg(Quoted()), {id});
}

void Finish(Database& db, qint64 id) {
    Run(db, QStringLiteral("DELETE FROM %1 WHERE Id = ?1").arg(Quoted()), {id});
}

// The row goes only if a record names the target, or if that cannot be found out; otherwise it
// stays for a later Recover.
void Settle(Database& db, qint64 id) {
    for (const Row& r : Rows(db, id))
        if (NamedByRecord(db, r)) Finish(db, id);
}

QStringList Recover(Database& db, const QString& directory) {
    QStringList texts;
    if (!JournalExists(db)) return texts;
    // Read completely before the loop, so no query is open on the journal while Finish deletes
    // from it.
    const QList<Row> rows = Rows(db);
    const QString dir = directory.isEmpty() ? QString() : QDir::cleanPath(directory);
    for (const Row& r : rows) {
        // Still filing, or waiting for its record.
        if (WriterRuns(r.owner, QDateTime::fromString(r.started, Qt::ISODate))) continue;
        // Both sides are cleaned, so "/docs/" matches "/docs". An empty directory takes in the
        // whole journal.
        if (!dir.isEmpty() && QDir::cleanPath(QFileInfo(r.f.target).absolutePath()) != dir)
            continue;
        texts << Repair(db, r);
        // After the repair, not before: if the program stops between the two, the row is still
        // there and the target is looked at again.
        Finish(db, r.f.id);
    }
    return texts;
}

// Several repairs share one message, parted by blank lines, so the clerk has a single box to
// close.
void Tell(const QStringList& recovered) {
    if (recovered.isEmpty()) return;
    Dialogs().MsgBox(recovered.join(QStringLiteral("\n\n")), MsgButtons::OK, MsgIcon::Exclamation);
}
} // namespace FilingJournal

void SetFilingStepHook(std::function<void(const char*)> hook) {
    Hook() = std::move(hook);
}

// Does nothing until a hook is set; setting an empty function turns it off again.
void FilingStep(const char* step) {
    if (Hook()) Hook()(step);
}
