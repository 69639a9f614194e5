#include "archive/archivewriter.h"

#include "system/atomicfile.h"
#include "system/error.h"
#include "archive/fieldtypes.h"
#include "archive/sqlitestmt.h"
#include "archive/sqltext.h"
#include "archive/values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

struct ArchiveWriter::Insertion {
    Sqlite::Statement stmt;
    QVector<int> types;
};

ArchiveWriter::ArchiveWriter(QString target, bool replace)
    : target_(std::move(target)), replace_(replace) {
    const QFileInfo info(target_);
    if (info.isDir())
        throw Error(3044, QStringLiteral("'%1' is a folder, not a database file.").arg(target_));
    if (info.exists() && !replace_)
        throw Error(3204, QStringLiteral("Database '%1' already exists.").arg(target_));
    if (!info.absoluteDir().exists())
        throw Error(ErrorNumber::PathNotFound,
                    QStringLiteral("Path not found: '%1'.").arg(info.absolutePath()));
    // A free name beside the target; the engine creates the file under it.
    pending_ = std::make_unique<AtomicFile::Pending>(
        target_,
        [name = target_](int, const QString& reason) {
            throw Error(ErrorNumber::PermissionDenied,
                        QStringLiteral("Cannot create '%1': %2").arg(name, reason));
        },
        replace_ ? AtomicFile::Mode::Replace : AtomicFile::Mode::CreateNew);
    temp_ = pending_->path();
}

ArchiveWriter::~ArchiveWriter() {
    if (finished_) return;
    insert_.reset();
    if (db_) {
        if (!sqlite3_get_autocommit(db_->Handle()))
            sqlite3_exec(db_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        db_.reset();
    }
    pending_.reset(); // removes the temporary file
}

void ArchiveWriter::Run(const QString& sql) {
    Sqlite::Statement(db_->Handle(), sql, target_).Run();
}

void ArchiveWriter::Open() {
    db_ = DefaultWorkspace()->OpenDatabase(temp_);
    // One transaction for the whole file: it is committed once, when it is complete.
    Run(QStringLiteral("BEGIN IMMEDIATE"));
}

void ArchiveWriter::AddTable(const QString& table, const FieldList& fields) {
    insert_.reset();
    if (!db_) {
        QFile::remove(temp_); // the reserved name; the engine never replaces a file
        CreateArchive(temp_, table, fields);
        Open();
    } else {
        CreateTable(*db_, table, fields);
    }
    auto def = db_->TableDefByName(table);
    QStringList marks;
    insert_ = std::make_unique<Insertion>();
    for (const FieldInfo& f : def->Fields()) {
        marks << QStringLiteral("?");
        insert_->types << f.Type;
    }
    insert_->stmt =
        Sqlite::Statement(db_->Handle(),
                          QStringLiteral("INSERT INTO %1 VALUES (%2)")
                              .arg(SqlText::QuoteName(def->Name()), marks.join(QLatin1Char(','))),
                          target_);
}

void ArchiveWriter::Insert(const QVariantList& values) {
    if (!insert_) throw Error(3265, QStringLiteral("No table to write to."));
    sqlite3_stmt* s = insert_->stmt.get();
    sqlite3_reset(s);
    const int n = int(insert_->types.size());
    for (int i = 0; i < n; ++i)
        Values::Bind(s, i + 1, i < values.size() ? values[i] : QVariant(), insert_->types[i]);
    insert_->stmt.Run();
}

bool ArchiveWriter::NameTaken(const QString& name) {
    Sqlite::Statement find(
        db_->Handle(),
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"), target_);
    find.BindAll({name});
    return find.Step();
}

QString ArchiveWriter::AddIndex(const QString& table, const QString& name,
                                const QVector<QPair<QString, bool>>& columns, bool unique) {
    QString used = name;
    if (used.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || NameTaken(used))
        used = table + QLatin1Char('_') + name;
    for (int n = 2; NameTaken(used); ++n)
        used = QStringLiteral("%1_%2_%3").arg(table, name).arg(n);
    QStringList keys;
    for (const auto& [column, descending] : columns)
        keys << SqlText::QuoteName(column) + (descending ? QStringLiteral(" DESC") : QString());
    Run(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                     .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                          SqlText::QuoteName(used), SqlText::QuoteName(table),
                          keys.join(QLatin1String(", "))));
    return used;
}

qint64 ArchiveWriter::RowCount(const QString& table) {
    Sqlite::Statement count(
        db_->Handle(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlText::QuoteName(table)),
        target_);
    count.Step();
    return sqlite3_column_int64(count.get(), 0);
}

void ArchiveWriter::Finish() {
    if (!db_) throw Error(3125, QStringLiteral("'%1' would hold no table.").arg(target_));
    insert_.reset();
    Run(QStringLiteral("COMMIT"));
    db_.reset(); // closes the file: the last handle on it
    // Without replace, a file that appeared meanwhile is never overwritten.
    pending_->Commit();
    finished_ = true;
}
