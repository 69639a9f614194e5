#pragma once
// The record binder: binds entry boxes (QLineEdit) to the fields of a table or a
// select statement, by field name. Rows are tracked by their record number (rowid, or
// _rowid_ or oid when a field takes that name) and presented in that order; rows written through the binder since the last Refresh stay in its set even
// when they no longer match the source. Moving off a changed row (a box whose text
// differs from what the binder put there) saves it; a box that does not convert stops
// the move with error 13 and everything stays as typed. A new row nobody typed into is
// dropped on the move. Every Update and Delete is one transaction. A select source must
// read one table ("SELECT ... FROM [Table] WHERE ...").
#include "archive/dao.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <functional>

class Datacontrol;

// A text longer than its text field is refused, never cut.
inline constexpr int FieldTooSmall = 3163;

// The value a box's text is saved as in field: error 13 when it does not convert, error
// FieldTooSmall (naming the field and both lengths) when it is longer than a text field.
QVariant BoxValue(const FieldInfo& field, const QString& text);

// The binder's recordset: the operations the record commands call.
class BinderRecordset {
public:
    explicit BinderRecordset(Datacontrol* owner) : owner_(owner) {}
    void AddNew(); // new empty row, bound boxes cleared
    void Edit();   // start changing the current row
    void Update(); // writes the bound boxes; throws 3020 when neither AddNew nor Edit is pending,
                   // 13 on a type mismatch
    void Delete(); // deletes the current row (3021 and nothing deleted while AddNew is pending)
    void MoveFirst();
    void MoveLast();
    void MoveNext(); // saves a changed row first
    void MovePrevious();
    bool Bof() const;
    bool Eof() const;
    int RecordCount() const;
    int EditMode() const;                       // 0 none, 1 editing, 2 adding
    QVariant Value(const QString& field) const; // the current row's stored value

private:
    Datacontrol* owner_;
};

class Datacontrol : public QObject {
    Q_OBJECT
public:
    explicit Datacontrol(QObject* parent = nullptr);
    ~Datacontrol() override;

    QString DatabaseName() const;
    void SetDatabaseName(const QString& path);
    // A table name, or a select statement whose ? are bound to params.
    QString RecordSource() const;
    void SetRecordSource(const QString& source, const QVariantList& params = {});
    // Runs the source and stands on its first row. When the source fails to load (a bad
    // statement, a table that cannot be edited), the error is thrown and the binder then
    // refuses every move and write with it until a Refresh succeeds.
    void Refresh();
    // Runs the source as Refresh does and stands on its last row: Refresh and MoveLast with
    // the boxes filled once.
    void RefreshAtLast();
    void UpdateControls(); // reloads the bound boxes from the current row, dropping typed changes
    void Bind(QLineEdit* box, const QString& fieldName);
    void UnbindAll();
    BinderRecordset& Recordset();
    std::shared_ptr<Database> DatabaseHandle() const;
    // The fields of the source's table (after Refresh), empty before.
    std::shared_ptr<TableDef> TableDefinition() const;
    // The field a box is bound to, "" when it is not bound.
    QString BoundField(const QLineEdit* box) const;
    // True when a bound box has been changed (see above).
    bool DataChanged() const;
    // True when the next save writes this box's text: every bound box of a new row, a
    // changed box of a stored row.
    bool WillWrite(const QLineEdit* box) const;
    // A step that runs inside the transaction of the next save of the current row, so that
    // both happen or neither (a save that finds nothing changed runs it alone: the row as
    // stored is the row saved). Dropped with the row's changes (UpdateControls, Refresh,
    // Delete) and after it ran.
    void SetWriteCompanion(std::function<void(Database&)> step);

signals:
    void Reposition(); // after the current row changed

private:
    friend class BinderRecordset;
    void Rerun(bool atFirst);
    void Load(bool atFirst);
    struct Impl;
    std::unique_ptr<Impl> d;
    BinderRecordset recordset_{this};
};
