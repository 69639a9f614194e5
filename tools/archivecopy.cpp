/*
 * Copies a whole archive, with its tables, rows, indexes and page text, into a new file or an
 * empty server database. Command takes the two names and prints the result; Copy chooses between
 * server and file and runs CopyTables and then CopyPageText inside one transaction on the target.
 * Both count what arrived and throw an Error on a mismatch, which ends that transaction. A file
 * target is built under a temporary name and gets its real one only after everything has been
 * copied.
 */
#include "tools/archivecopy.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/pgengine.h"
#include "archive/sqltext.h"
#include "system/error.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace ArchiveCopy {
namespace {
qint64 Count(Database& db, const QString& table) {
    auto q = db.OpenQuery(QStringLiteral("SELECT count(*) FROM %1").arg(SqlText::QuoteName(table)));
    return q->Value(0).toLongLong();
}

// Copies every table of from into to (which holds none of them yet).
QList<TableCopied> CopyTables(Database& from, Database& to) {
    QList<TableCopied> done;
    const QStringList tables = from.TableNames();
    for (const QString& table : tables) {
        auto def = from.TableDefByName(table);
        FieldList fields;
        QStringList quoted;
        bool rowidTaken = false;
        for (const FieldInfo& f : def->Fields()) {
            fields.append({f.Name, f.DeclaredType});
            quoted << SqlText::QuoteName(f.Name);
            // A declared column called rowid, in any case, takes the name of the row number. It is
            // then copied as plain data, the rows are read without ORDER BY, and no sequence is
            // set.
            rowidTaken = rowidTaken || f.Name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
        }
        // The names are asked for again for each table, so tables created earlier in this loop
        // count too: a source with both "Scans" and "scans" stops here at the second.
        if (to.TableNames().contains(def->Name(), Qt::CaseInsensitive))
            throw Error(3010, QStringLiteral("Table '%1' already exists in '%2'.")
                                  .arg(def->Name(), to.Name()));
        CreateTable(to, def->Name(), fields);
        TableCopied copied{def->Name(), 0, 0};
        const QString imagefileIndex = def->Name() + QLatin1String("_Imagefile");
        for (const IndexInfo& index : from.Indexes(def->Name())) {
            // Counted before the skip below, so the index that comes with the table is part of the
            // reported number.
            ++copied.indexes;
            // For a table Scans this is Scans_Imagefile. The name alone does not decide: a unique
            // index or one over several fields is not taken for the built-in one and goes to
            // AddIndex.
            if (index.Name.compare(imagefileIndex, Qt::CaseInsensitive) == 0 && !index.Unique &&
                index.Fields.size() == 1)
                continue; // made with the table
            to.AddIndex(def->Name(), index);
        }
        // Rows in their order with their row numbers, which the binder addresses them by.
        QStringList columns = quoted;
        // The row number goes first in the column list but not into the fields given to
        // CreateTable. SELECT and INSERT share this list, so value i belongs to mark i.
        if (!rowidTaken) columns.prepend(QStringLiteral("rowid"));
        auto rows = from.OpenQuery(QStringLiteral("SELECT %1 FROM %2%3")
                                       .arg(columns.join(QLatin1String(", ")),
                                            SqlText::QuoteName(def->Name()),
                                            rowidTaken ? QString() : QStringLiteral(" ORDER BY rowid")));
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(SqlText::QuoteName(def->Name()),
                                        columns.join(QLatin1String(", ")),
                                        marks.join(QLatin1String(", ")));
        for (; !rows->Eof(); rows->MoveNext()) {
            QVariantList values;
            for (int i = 0; i < columns.size(); ++i)
                values << rows->Value(i);
            to.Execute(insert, values);
            ++copied.rows;
        }
        // The server numbers the next new row after the copied ones.
        if (!rowidTaken && to.OnServer())
            to.OpenQuery(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'rowid'), "
                                        "(SELECT max(rowid) FROM %1))")
                             .arg(SqlText::QuoteName(def->Name())),
                         {SqlText::QuoteName(def->Name())});
        // Both sides are counted by query, apart from the loop's own counter, so rows missed in
        // reading and rows lost in writing both show up.
        const qint64 source = Count(from, def->Name()), target = Count(to, def->Name());
        if (source != copied.rows || target != copied.rows)
            throw Error(3146, QStringLiteral("Table '%1': %2 rows read, %3 in the source, %4 written; "
                                             "nothing was kept.")
                                  .arg(def->Name())
                                  .arg(copied.rows)
                                  .arg(source)
                                  .arg(target));
        done << copied;
    }
    return done;
}
// Copies the page text (the full-text index's rows) of from into to, when from has any;
// the pages are counted on both sides. Returns the number copied, -1 when there was none.
qint64 CopyPageText(const std::shared_ptr<Database>& from, const std::shared_ptr<Database>& to) {
    // -1 keeps "no index" apart from an index with 0 pages, which Command does report.
    if (!HasFullTextIndex(*from)) return -1;
    const auto source = OpenFullTextIndex(from);
    const auto target = OpenFullTextIndex(to);
    qint64 read = 0, written = 0;
    QVector<PageText> batch;
    source->ForEachPage([&](const PageText& p) {
        batch.append(p);
        ++read;
        // Keeps at most 500 pages in memory: 1200 pages are stored as 500, 500 and, after the
        // loop, 200.
        if (batch.size() == 500) {
            target->Store(batch);
            batch.clear();
        }
    });
    target->Store(batch);
    target->ForEachPage([&](const PageText&) { ++written; });
    if (written != read)
        throw Error(3146, QStringLiteral("Page text: %1 pages read, %2 written; nothing was kept.")
                              .arg(read)
                              .arg(written));
    return read;
}
} // namespace

QList<TableCopied> Copy(const QString& source, const QString& target, qint64* pages) {
    qint64 unused = 0;
    // Lets the code below write the page count without testing for null each time.
    if (!pages) pages = &unused;
    auto from = DefaultWorkspace()->OpenDatabase(source, false, true);
    if (from->TableNames().isEmpty())
        throw Error(3078, QStringLiteral("'%1' holds no table to copy.").arg(from->Name()));
    if (PgEngine::IsServerName(target)) {
        auto to = DefaultWorkspace()->OpenDatabase(target);
        // A full-text index without any table also makes the target count as occupied.
        if (!to->TableNames().isEmpty() || HasFullTextIndex(*to))
            throw Error(3204, QStringLiteral("Database '%1' already exists.").arg(to->Name()));
        QList<TableCopied> done;
        to->InTransaction([&] {
            done = CopyTables(*from, *to);
            *pages = CopyPageText(from, to);
        });
        return done;
    }
    if (QFileInfo::exists(target))
        throw Error(3204, QStringLiteral("Database '%1' already exists.").arg(target));
    // The new file is built under a hidden name beside the target, then renamed.
    QString building;
    {
        // Created in the target's own directory so that the rename stays within one file system.
        // The temporary file is deleted at the end of this block; only its unique name is kept,
        // for CreateArchive to use.
        QTemporaryFile name(QFileInfo(target).absolutePath() + QStringLiteral("/.copy-XXXXXX.mdb"));
        if (!name.open())
            throw Error(75, QStringLiteral("Cannot create '%1': %2").arg(target, name.errorString()));
        building = name.fileName();
    }
    QList<TableCopied> done;
    try {
        {
            // An empty file to start from: CreateArchive makes one table, dropped again.
            CreateArchive(building, QStringLiteral("filomat_copy_start"), {{"x", "LONG"}});
            // Declared in an inner block so that this reference to the database is gone before the
            // file is renamed.
            auto to = DefaultWorkspace()->OpenDatabase(building);
            to->InTransaction([&] {
                // Dropped before the copy, or the helper table would stay in the result.
                to->Execute(QStringLiteral("DROP TABLE filomat_copy_start"));
                done = CopyTables(*from, *to);
                *pages = CopyPageText(from, to);
            });
        }
        // QFile::rename does not overwrite, so a target that appeared during the copy makes this
        // fail and is left alone.
        if (!QFile::rename(building, target))
            throw Error(75, QStringLiteral("Cannot create '%1'.").arg(target));
    } catch (...) {
        // Covers every failure since the name was chosen, the rename included; the caller gets the
        // original error.
        QFile::remove(building);
        throw;
    }
    return done;
}

// Returns 2 for a wrong number of arguments, before anything is opened. Errors from Copy are not
// caught here.
int Command(const QStringList& args, QTextStream& out) {
    if (args.size() != 2) return 2;
    qint64 pages = -1;
    for (const TableCopied& t : Copy(args[0], args[1], &pages))
        out << "table " << t.name << ": " << t.rows << " rows, " << t.indexes << " indexes\n";
    if (pages >= 0) out << "page text: " << pages << " pages\n";
    return 0;
}
} // namespace ArchiveCopy
