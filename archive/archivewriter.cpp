#include "archive/archivewriter.h"

#include "archive/fieldtypes.h"
#include "archive/sqlitestmt.h"
#include "archive/sqltext.h"
#include "archive/values.h"
#include "system/error.h"
#include "system/staletemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// The temporary files of the live writers, for the signal handler: fixed storage, written
// before a slot is marked in use and read only while it is.
constexpr int kSlots = 8;
constexpr int kPathBytes = 4096;
struct Slot {
    volatile sig_atomic_t used = 0;
    char paths[4][kPathBytes]; // the file, its journal, its WAL and shared memory
};
Slot liveTemps[kSlots];

void RemoveTemporaries(int signal) {
    for (Slot& s : liveTemps)
        if (s.used)
            for (const char* p : s.paths)
                ::unlink(p);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

int TakeSlot(const QString& temp) {
    const QByteArray base = QFile::encodeName(temp);
    if (base.size() + 16 > kPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (liveTemps[i].used) continue;
        const char* endings[4] = {"", "-journal", "-wal", "-shm"};
        for (int k = 0; k < 4; ++k)
            std::snprintf(liveTemps[i].paths[k], kPathBytes, "%s%s", base.constData(), endings[k]);
        liveTemps[i].used = 1;
        return i;
    }
    return -1;
}

// A temporary file of an earlier run for the same target whose process is gone: named
// PREFIX + PID-XXXXXX (and SQLite's endings); those of builds before the name carried the
// writer have no process to ask and go once unchanged for an hour.
bool Stale(const QFileInfo& file, const QString& prefix) {
    const QString rest = file.fileName().mid(prefix.size());
    const int dash = int(rest.indexOf(QLatin1Char('-')));
    bool number = false;
    const qint64 pid = dash > 0 ? rest.left(dash).toLongLong(&number) : 0;
    if (number && pid > 0) return !WriterRuns(pid, file.lastModified());
    return file.lastModified().secsTo(QDateTime::currentDateTime()) > 3600;
}

void RemoveStale(const QFileInfo& target) {
    const QString prefix = target.fileName() + QStringLiteral(".part-");
    QDir dir = target.absoluteDir();
    for (const QFileInfo& file :
         dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        if (Stale(file, prefix)) QFile::remove(file.filePath());
}

// Errors of the engine name the file it was given: the target is the name the user knows.
template <typename F> void NamingTarget(const QString& temp, const QString& target, F&& f) {
    try {
        f();
    } catch (const Error& e) {
        throw Error(e.number(), QString(e.text()).replace(temp, target));
    }
}
} // namespace

void ArchiveWriter::RemoveTemporaryOnSignals() {
    struct sigaction a = {};
    a.sa_handler = RemoveTemporaries;
    sigemptyset(&a.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &a, nullptr);
}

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
    RemoveStale(info);
    // A free name beside the target; the engine creates the file under it.
    QTemporaryFile reserve(info.absoluteFilePath() +
                           QStringLiteral(".part-%1-XXXXXX").arg(::getpid()));
    if (!reserve.open())
        throw Error(ErrorNumber::PermissionDenied,
                    QStringLiteral("Cannot create '%1': %2").arg(target_, reserve.errorString()));
    temp_ = reserve.fileName();
    reserve.setAutoRemove(false); // the name stays taken until the engine's file replaces it
    slot_ = TakeSlot(temp_);
}

ArchiveWriter::~ArchiveWriter() {
    if (!finished_) {
        insert_.reset();
        if (db_) {
            if (!sqlite3_get_autocommit(db_->Handle()))
                sqlite3_exec(db_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            db_.reset();
        }
        QFile::remove(temp_);
        QFile::remove(temp_ + QStringLiteral("-journal"));
    }
    if (slot_ >= 0) liveTemps[slot_].used = 0;
}

void ArchiveWriter::Run(const QString& sql) {
    Sqlite::Statement(db_->Handle(), sql, target_).Run();
}

void ArchiveWriter::Open() {
    NamingTarget(temp_, target_, [&] { db_ = DefaultWorkspace()->OpenDatabase(temp_); });
    // One transaction for the whole file: it is committed once, when it is complete.
    Run(QStringLiteral("BEGIN IMMEDIATE"));
}

void ArchiveWriter::AddTable(const QString& table, const FieldList& fields) {
    insert_.reset();
    if (!db_) {
        QFile::remove(temp_); // the reserved name; the engine never replaces a file
        NamingTarget(temp_, target_, [&] { CreateArchive(temp_, table, fields); });
        Open();
    } else {
        NamingTarget(temp_, target_, [&] { CreateTable(*db_, table, fields); });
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

sqlite3_stmt* ArchiveWriter::BeginRow() {
    if (!insert_) throw Error(3265, QStringLiteral("No table to write to."));
    sqlite3_stmt* s = insert_->stmt.get();
    sqlite3_reset(s);
    return s;
}

void ArchiveWriter::EndRow() {
    insert_->stmt.Run();
}

void ArchiveWriter::Insert(const QVariantList& values) {
    sqlite3_stmt* s = BeginRow();
    const int n = int(insert_->types.size());
    for (int i = 0; i < n; ++i)
        Values::Bind(s, i + 1, i < values.size() ? values[i] : QVariant(), insert_->types[i]);
    EndRow();
}

bool ArchiveWriter::NameTaken(const QString& name) {
    Sqlite::Statement find(
        db_->Handle(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"),
        target_);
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
            .arg(unique ? QStringLiteral("UNIQUE ") : QString(), SqlText::QuoteName(used),
                 SqlText::QuoteName(table), keys.join(QLatin1String(", "))));
    return used;
}

QString ArchiveWriter::AutoNumberTrigger(const QString& table, const QString& field) {
    return QStringLiteral("AutoNumber %1.%2").arg(table, field);
}

void ArchiveWriter::AddAutoNumber(const QString& table, const QString& field) {
    const QString t = SqlText::QuoteName(table), f = SqlText::QuoteName(field);
    Run(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NULL BEGIN "
                       "UPDATE %2 SET %3 = (SELECT IFNULL(MAX(%3), 0) + 1 FROM %2) "
                       "WHERE rowid = NEW.rowid; END")
            .arg(SqlText::QuoteName(AutoNumberTrigger(table, field)), t, f));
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
    const QByteArray from = QFile::encodeName(temp_), to = QFile::encodeName(target_);
    // Without replace, Qt's rename never overwrites a file that appeared meanwhile.
    const bool moved = replace_ ? std::rename(from.constData(), to.constData()) == 0
                                : QFile::rename(temp_, target_);
    if (!moved)
        throw Error(ErrorNumber::PermissionDenied,
                    QStringLiteral("Cannot create '%1'.").arg(target_));
    finished_ = true;
}
