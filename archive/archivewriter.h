#pragma once
// Builds a new archive database in a temporary file beside the target and puts it in
// place only when it is complete and its row counts have been read back. An existing
// target is replaced only when asked; a failure, or a writer dropped before Finish,
// leaves the target as it was and removes the temporary file. The temporary file is
// named TARGET.part-PID-XXXXXX: those (and their journals) of runs for the same target
// whose process is gone are removed when a new one starts.
#include "archive/dao.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <memory>

struct sqlite3_stmt;

class ArchiveWriter {
public:
    // Throws Error: the target exists (3204, unless replace), its folder is missing, it is
    // a folder.
    ArchiveWriter(QString target, bool replace);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    const QString& Target() const { return target_; }
    // Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of the writers alive at
    // the time before the process ends as the signal would end it. For tools.
    static void RemoveTemporaryOnSignals();
    // Creates a table (through the engine, with its Imagefile index) and makes it the one
    // that Insert writes to.
    void AddTable(const QString& table, const FieldList& fields);
    // Writes one row of the current table: values in field order, each bound in the stored
    // form of its field's type.
    void Insert(const QVariantList& values);
    // The same for a caller that binds the values itself, straight from its own bytes:
    // bind(statement) binds every parameter 1..n in its field's stored form (as
    // Values::Bind does). Bound texts and blobs need only live until this returns.
    template <typename Binder> void InsertBound(Binder&& bind) {
        bind(BeginRow());
        EndRow();
    }
    // Creates an index on the columns (name, descending); returns the name it got: the
    // given one while no other object of the database has it, else "<table>_<name>".
    QString AddIndex(const QString& table, const QString& name,
                     const QVector<QPair<QString, bool>>& columns, bool unique);
    // Makes a LONG field count up: a record inserted without a value gets the largest
    // value plus one (trigger AutoNumberTrigger(table, field)).
    void AddAutoNumber(const QString& table, const QString& field);
    static QString AutoNumberTrigger(const QString& table, const QString& field);
    // Rows of a table as the new file holds them.
    qint64 RowCount(const QString& table);
    // Commits, closes and renames the file into place. Throws Error.
    void Finish();

private:
    void Open();
    sqlite3_stmt* BeginRow(); // the insert of the current table, reset; throws Error
    void EndRow();            // runs it
    void Run(const QString& sql); // one statement as written (names quoted by the caller)
    bool NameTaken(const QString& name);

    QString target_;
    bool replace_ = false;
    QString temp_;
    std::shared_ptr<Database> db_;
    struct Insertion;
    std::unique_ptr<Insertion> insert_;
    bool finished_ = false;
    int slot_ = -1; // in the list the signal handler removes
};
