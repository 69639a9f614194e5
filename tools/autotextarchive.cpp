/*
 * Creates and edits a small archive file that maps abbreviations to expansions. New entries pass
 * CheckAbbreviation and CheckExpansion and then go through Store, which replaces instead of
 * duplicating and needs a transaction around it. List, Add and Remove reach the file through
 * OpenExisting, which refuses a database without the expected table and index. Create works in a
 * temporary folder and moves the finished file into place. Command maps the verbs to these
 * functions.
 */
#include "autotextarchive.h"

#include "archive/dao.h"
#include "system/error.h"
#include "archive/sqlitestmt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace AutoTextArchive {
namespace {
// These names serve to create and open the table, but the SQL statements below spell them out
// again, so a renamed table or field has to be changed in both places.
const QString Table = QStringLiteral("AUTOTEXT");
const QString AbbreviationField = QStringLiteral("Abbreviation");
const QString ExpansionField = QStringLiteral("Expansion");
// AutoText reads at most the last 12 characters before the caret, up to a blank.
constexpr int MaxAbbreviation = 12;

void CheckAbbreviation(const QString& a) {
    if (a.isEmpty()) throw Error(5, QStringLiteral("The abbreviation is empty."));
    // Twelve characters pass, thirteen throw. The TEXT(12) column in Create has to follow this
    // limit.
    if (a.size() > MaxAbbreviation)
        throw Error(5, QStringLiteral("The abbreviation '%1' is longer than %2 characters.")
                           .arg(a)
                           .arg(MaxAbbreviation));
    // The lookup stops at a blank, so an abbreviation holding one could never be matched.
    for (QChar c : a)
        if (c.isSpace())
            throw Error(5, QStringLiteral("The abbreviation '%1' holds a blank.").arg(a));
}

void CheckExpansion(const QString& e) {
    // Trimming is for the test only; blanks around a real expansion are stored as given.
    if (e.trimmed().isEmpty()) throw Error(5, QStringLiteral("The expansion is empty."));
}

// Abbreviations compare as the entry window looks them up, without regard to case; the
// index uses SQLite's own case-blind collation so that any SQLite tool can read the file.
void Store(Database& db, const QString& abbreviation, const QString& expansion) {
    // The old entry goes first, so adding "ASAP" replaces "asap" where a plain insert would break
    // the unique index. A failure between the two statements would lose the old expansion, so
    // callers wrap both in one transaction.
    db.Execute(QStringLiteral("DELETE FROM [AUTOTEXT] WHERE [Abbreviation] = ? COLLATE UNICASE"),
               {abbreviation});
    db.Execute(QStringLiteral("INSERT INTO [AUTOTEXT] ([Abbreviation], [Expansion]) VALUES (?, ?)"),
               {abbreviation, expansion});
}

// Setting the index serves as a probe: a database that lacks it is turned away before List, Add or
// Remove runs a statement on it.
std::shared_ptr<Database> OpenExisting(const QString& path, bool readOnly) {
    auto db = DefaultWorkspace()->OpenDatabase(path, false, readOnly);
    db->OpenTable(Table)->SetIndex(QStringLiteral("index1")); // throws when it is not one of ours
    return db;
}

int Usage() {
    QTextStream(stderr) << "usage: filomat-archive autotext create|list FILE\n"
                           "       filomat-archive autotext add ABBR TEXT FILE\n"
                           "       filomat-archive autotext remove ABBR FILE\n";
    return 2;
}
} // namespace

// Create checks these like any other entries, so each abbreviation must keep to 12 characters
// without blanks. Of two that differ only in case, the later would replace the earlier. Their
// order here does not matter, as List sorts.
Entries StandardEntries() {
    return {
        {"ack", "acknowledgement"},
        {"acct", "account"},
        {"addr", "address"},
        {"agmt", "agreement"},
        {"amt", "amount"},
        {"appt", "appointment"},
        {"approx", "approximately"},
        {"asap", "as soon as possible"},
        {"attn", "for the attention of"},
        {"bal", "balance"},
        {"cc", "carbon copy"},
        {"co", "company"},
        {"conf", "confidential"},
        {"contr", "contract"},
        {"corp", "corporation"},
        {"corr", "correspondence"},
        {"cust", "customer"},
        {"dept", "department"},
        {"encl", "enclosure"},
        {"est", "estimate"},
        {"fwd", "forwarded"},
        {"hq", "headquarters"},
        {"ins", "insurance"},
        {"inv", "invoice"},
        {"memo", "memorandum"},
        {"mgr", "manager"},
        {"misc", "miscellaneous"},
        {"mtg", "meeting"},
        {"ny", "New York"},
        {"ord", "order"},
        {"pd", "paid"},
        {"pmt", "payment"},
        {"po", "purchase order"},
        {"qty", "quantity"},
        {"rcvd", "received"},
        {"re", "regarding"},
        {"ref", "reference"},
        {"rep", "representative"},
        {"sig", "signature"},
        {"stmt", "statement of account"},
        {"tel", "telephone"},
        {"thx", "thank you"},
    };
}

void Create(const QString& path, const Entries& entries) {
    const QFileInfo target(path);
    if (target.exists())
        throw Error(3204, QStringLiteral("Database '%1' already exists.").arg(path));
    // All entries are checked before anything is made on disk, so a bad one leaves no trace.
    for (const auto& [a, e] : entries) {
        CheckAbbreviation(a);
        CheckExpansion(e);
    }
    // Built in a folder beside the target and moved into place when complete.
    QTemporaryDir work(target.absolutePath() + QStringLiteral("/.autotext-XXXXXX"));
    // The folder lies in the target's own directory, so the final rename stays within one
    // directory tree and need not copy across disks. Its destructor deletes it on every way out,
    // also when something below throws.
    if (!work.isValid())
        throw Error(ErrorNumber::PermissionDenied,
                    QStringLiteral("Cannot create '%1': %2").arg(path, work.errorString()));
    const QString built = work.filePath(target.fileName());
    // The order of the columns is part of the format: the abbreviation is field 0 and the
    // expansion field 1.
    CreateArchive(built, Table, {{AbbreviationField, "TEXT(12)"}, {ExpansionField, "LONGTEXT"}});
    {
        // The inner block lets go of the database before the file is renamed.
        auto db = DefaultWorkspace()->OpenDatabase(built);
        Sqlite::InTransaction(db->Handle(), db->Name(), [&] {
            db->Execute(QStringLiteral(
                "CREATE UNIQUE INDEX [index1] ON [AUTOTEXT] ([Abbreviation] COLLATE NOCASE)"));
            for (const auto& [a, e] : entries)
                Store(*db, a, e);
        });
    }
    // QFile::rename does not overwrite, so a file that has appeared at path since the first check
    // is kept and this call throws.
    if (!QFile::rename(built, path))
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Cannot create '%1'.").arg(path));
}

Entries List(const QString& path) {
    auto db = OpenExisting(path, true);
    auto q = db->OpenQuery(QStringLiteral("SELECT [Abbreviation], [Expansion] FROM [AUTOTEXT] "
                                          "ORDER BY [Abbreviation] COLLATE UNICASE"));
    Entries entries;
    for (; !q->Eof(); q->MoveNext())
        entries.append({q->Text(0), q->Text(1)});
    return entries;
}

void Add(const QString& path, const QString& abbreviation, const QString& expansion) {
    // Both checks come before the open, so bad input fails without touching the file.
    CheckAbbreviation(abbreviation);
    CheckExpansion(expansion);
    auto db = OpenExisting(path, false);
    Sqlite::InTransaction(db->Handle(), db->Name(), [&] { Store(*db, abbreviation, expansion); });
}

void Remove(const QString& path, const QString& abbreviation) {
    auto db = OpenExisting(path, false);
    // A count without grouping gives exactly one row, so the value can be read without testing for
    // the end.
    auto q = db->OpenQuery(
        QStringLiteral("SELECT count(*) FROM [AUTOTEXT] WHERE [Abbreviation] = ? COLLATE UNICASE"),
        {abbreviation});
    const bool found = q->Value(0).toInt() > 0;
    // The query is released first, so that no open statement is still reading the table when the
    // DELETE runs.
    q.reset();
    // A DELETE that matches no row succeeds silently; the count is what turns an unknown
    // abbreviation into an error.
    if (!found)
        throw Error(ErrorNumber::ItemNotFound,
                    QStringLiteral("There is no abbreviation '%1' in %2.").arg(abbreviation, path));
    db->Execute(QStringLiteral("DELETE FROM [AUTOTEXT] WHERE [Abbreviation] = ? COLLATE UNICASE"),
                {abbreviation});
}

int Command(const QStringList& args, QTextStream& out) {
    // value(0) gives an empty string when there are no arguments, which matches no verb and ends
    // in Usage.
    const QString verb = args.value(0);
    if (verb == QLatin1String("create") && args.size() == 2) {
        // The build makes the shipped file; one that exists already is the user's and stays.
        if (QFileInfo::exists(args[1])) return 0;
        Create(args[1], StandardEntries());
        out << "created " << args[1] << "\n";
    } else if (verb == QLatin1String("list") && args.size() == 2) {
        for (const auto& [a, e] : List(args[1]))
            out << a << "\t" << e << "\n";
    } else if (verb == QLatin1String("add") && args.size() == 4) {
        // The command line has the file last, while Add takes it first.
        Add(args[3], args[1], args[2]);
    } else if (verb == QLatin1String("remove") && args.size() == 3) {
        Remove(args[2], args[1]);
    } else {
        return Usage();
    }
    return 0;
}
} // namespace AutoTextArchive
