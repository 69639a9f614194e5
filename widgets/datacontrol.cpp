#include "widgets/datacontrol.h"

#include "archive/daoformat.h"
#include "archive/pgengine.h"
#include "system/error.h"
#include "archive/sqlitestmt.h"
#include "archive/sqltext.h"
#include "archive/values.h"

#include <QRegularExpression>
#include <functional>
#include <optional>
#include <set>

namespace {
enum class Step { First, Last, Next, Previous };
enum Mode { None = 0, Editing = 1, Adding = 2 };

[[noreturn]] void NoCurrentRecord() {
    throw Error(ErrorNumber::NoCurrentRecord, QStringLiteral("No current record."));
}

bool IsSelect(const QString& source) {
    return source.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
           source.trimmed().size() > 6 && source.trimmed()[6].isSpace();
}

// The table a single-table select reads from.
QString BaseTable(const QString& select) {
    static const QRegularExpression re(
        QStringLiteral(R"re(\bFROM\s+(\[([^\]]+)\]|"((?:[^"]|"")+)"|([A-Za-z_][A-Za-z0-9_]*)))re"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(select);
    if (!m.hasMatch())
        throw Error(3078, QStringLiteral("The record source names no table: %1").arg(select));
    if (m.capturedLength(2) > 0) return m.captured(2);
    if (m.capturedLength(3) > 0)
        return m.captured(3).replace(QLatin1String("\"\""), QLatin1String("\""));
    return m.captured(4);
}
} // namespace

struct Datacontrol::Impl {
    struct Binding {
        QPointer<QLineEdit> box;
        QString field;
        int ordinal = -1;
        QString loaded; // the text the binder last put into the box
        bool edited = false; // the box's text was changed since the binder filled it
        QMetaObject::Connection watch;
    };

    QString path;
    QString source;
    QVariantList params;
    std::shared_ptr<Database> db;
    std::shared_ptr<TableDef> def;
    QString table;
    QString rid; // the name the table's rows are addressed by (rowid, _rowid_ or oid)
    std::optional<Error> failed; // why the last Refresh could not load its source
    Sqlite::Statement steps[4];
    Sqlite::Statement fetch;
    Sqlite::Statement ends[2]; // the first and the last row of the source, whole, with its rowid
    // Their texts (steps 0-3, fetch 4, ends 5-6): each is prepared when it first runs, so
    // that a Refresh that only stands on one end of its source prepares one statement.
    QString localSql[7];
    // On a server the same statements run through the engine (which prepares them there):
    // the four steps, the fetch and the two ends, by the same numbers.
    bool server = false;
    QString serverSql[7];
    QString rowSet; // select of the source's rowids as __rid
    QString translatedFrom, translated, translatedTable; // the last select, translated
    QVector<Binding> bindings;

    bool bof = true, eof = true, deleted = false;
    qint64 current = 0; // rowid of the current row (or of the last one when off the ends)
    int mode = None;
    QVariantList row;         // stored values of the current row
    std::set<qint64> touched; // rows written since Refresh stay members of the set
    bool filling = false;     // the binder itself is putting texts into the boxes
    std::function<void(Database&)> companion; // runs in the next write of the current row

    // A binder whose source failed to load refuses every read and write: it never falls
    // back to the rows it stood on before.
    void Require() const {
        if (failed) {
            if (failed->number() == ErrorNumber::ReadOnlyDatabase) throw *failed;
            throw Error(failed->number(),
                        QStringLiteral("The records could not be read, so nothing was saved or "
                                       "changed: %1")
                            .arg(failed->text()));
        }
        if (!db) throw Error(3420, QStringLiteral("Object invalid or no longer set."));
    }
    bool OnRow() const { return db && !bof && !eof && !deleted; }

    // Runs the server's statement k with the source's values (and the current row's number
    // when given); its first row, or nullptr.
    std::shared_ptr<QueryCursor> OnServer(int k, std::optional<qint64> row = std::nullopt) {
        QVariantList p = params;
        if (row) p.append(*row);
        auto q = db->OpenQuery(serverSql[k], p);
        return q->Eof() ? nullptr : q;
    }
    QVariantList ServerRow(QueryCursor& q) const {
        QVariantList out;
        for (int i = 0; i < def->FieldCount(); ++i)
            out.append(q.Value(i));
        return out;
    }

    void PrepareOnServer(const TableDef& fields) {
        QStringList cols;
        for (const FieldInfo& f : fields.Fields())
            cols << SqlText::QuoteName(f.Name);
        const QString list = cols.join(QLatin1String(", "));
        const QString cur = QStringLiteral("?%1").arg(params.size() + 1);
        const QString outer = QStringLiteral("SELECT __rid FROM (%1) AS rs").arg(rowSet);
        serverSql[0] = outer + QStringLiteral(" ORDER BY __rid LIMIT 1");
        serverSql[1] = outer + QStringLiteral(" ORDER BY __rid DESC LIMIT 1");
        serverSql[2] = outer + QStringLiteral(" WHERE __rid > %1 ORDER BY __rid LIMIT 1").arg(cur);
        serverSql[3] = outer + QStringLiteral(" WHERE __rid < %1 ORDER BY __rid DESC LIMIT 1").arg(cur);
        serverSql[4] = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                           .arg(list, SqlText::QuoteName(table), rid);
        for (int last = 0; last < 2; ++last)
            serverSql[5 + last] = QStringLiteral("SELECT %1, %3 FROM %2 WHERE %3 = (%4)")
                                      .arg(list, SqlText::QuoteName(table), rid, serverSql[last]);
        fetch = Sqlite::Statement();
    }

    void Prepare(const TableDef& fields) {
        if (server) return PrepareOnServer(fields);
        const QString outer = QStringLiteral("SELECT __rid FROM (%1)").arg(rowSet);
        const QString sql[4] = {
            outer + QStringLiteral(" ORDER BY __rid LIMIT 1"),
            outer + QStringLiteral(" ORDER BY __rid DESC LIMIT 1"),
            outer + QStringLiteral(" WHERE __rid > :cur ORDER BY __rid LIMIT 1"),
            outer + QStringLiteral(" WHERE __rid < :cur ORDER BY __rid DESC LIMIT 1"),
        };
        ForgetStatements();
        for (int i = 0; i < 4; ++i)
            localSql[i] = sql[i];
        localSql[4] =
            QStringLiteral("SELECT * FROM %1 WHERE %2 = ?1").arg(SqlText::QuoteName(table), rid);
        for (int last = 0; last < 2; ++last)
            localSql[5 + last] = QStringLiteral("SELECT *, %2 FROM %1 WHERE %2 = (%3)")
                                     .arg(SqlText::QuoteName(table), rid, sql[last]);
    }
    void ForgetStatements() {
        for (auto& st : steps)
            st = Sqlite::Statement();
        fetch = Sqlite::Statement();
        for (auto& st : ends)
            st = Sqlite::Statement();
        for (auto& sql : localSql)
            sql.clear();
    }
    // Statement k (see localSql), prepared on its first run.
    Sqlite::Statement& Local(int k) {
        Sqlite::Statement& st = k < 4 ? steps[k] : k == 4 ? fetch : ends[k - 5];
        if (!st) st = Sqlite::Statement(db->Handle(), localSql[k], db->Name());
        return st;
    }

    // Stands on the source's first or last row in one statement (Query and Load together,
    // for a source with no rows written since it ran).
    void LoadEnd(bool last) {
        if (server) {
            row.clear();
            if (auto q = OnServer(5 + (last ? 1 : 0))) {
                row = ServerRow(*q);
                current = q->Value(def->FieldCount()).toLongLong();
                bof = eof = deleted = false;
            }
            return;
        }
        Sqlite::Statement& st = Local(5 + (last ? 1 : 0));
        st.Reset();
        st.BindAll(params);
        row.clear();
        if (st.Step()) {
            const int n = def->FieldCount();
            for (int i = 0; i < n; ++i)
                row.append(Values::Column(st.get(), i, def->Field(i).Type));
            current = sqlite3_column_int64(st.get(), n);
            bof = eof = deleted = false;
        }
        st.Reset();
    }

    std::optional<qint64> Query(Step s) {
        if (server) {
            const bool fromCurrent = s == Step::Next || s == Step::Previous;
            auto q = OnServer(int(s), fromCurrent ? std::optional<qint64>(current) : std::nullopt);
            if (!q) return std::nullopt;
            return q->Value(0).toLongLong();
        }
        Sqlite::Statement& st = Local(int(s));
        st.Reset();
        st.BindAll(params);
        if (s == Step::Next || s == Step::Previous)
            sqlite3_bind_int64(st.get(), sqlite3_bind_parameter_index(st.get(), ":cur"), current);
        std::optional<qint64> r;
        if (st.Step()) r = sqlite3_column_int64(st.get(), 0);
        st.Reset();
        return r;
    }

    // The row a step lands on, among the source's rows and the rows written since Refresh.
    std::optional<qint64> Find(Step s) {
        std::optional<qint64> best = Query(s);
        auto better = [&](qint64 r) {
            if (!best) return true;
            return (s == Step::First || s == Step::Next) ? r < *best : r > *best;
        };
        for (qint64 r : touched) {
            if (s == Step::Next && r <= current) continue;
            if (s == Step::Previous && r >= current) continue;
            if (better(r)) best = r;
        }
        return best;
    }

    // The stored row of that number (empty when there is none); on a server the read locks
    // it until the transaction ends when lock is set.
    QVariantList ReadOnServer(qint64 rowid, bool lock = false) {
        auto q = db->OpenQuery(serverSql[4] + (lock ? QStringLiteral(" FOR UPDATE") : QString()),
                               {rowid});
        return q->Eof() ? QVariantList() : ServerRow(*q);
    }

    bool Load(qint64 rowid) {
        if (server) {
            row = ReadOnServer(rowid);
            if (row.isEmpty()) return false;
            current = rowid;
            bof = eof = deleted = false;
            return true;
        }
        Sqlite::Statement& byRowid = Local(4);
        byRowid.Reset();
        sqlite3_bind_int64(byRowid.get(), 1, rowid);
        row.clear();
        if (byRowid.Step())
            for (int i = 0; i < def->FieldCount(); ++i)
                row.append(Values::Column(byRowid.get(), i, def->Field(i).Type));
        byRowid.Reset();
        if (row.isEmpty()) return false;
        current = rowid;
        bof = eof = deleted = false;
        return true;
    }

    void ShowRow() {
        for (Binding& b : bindings) {
            if (!b.box) continue;
            QString text;
            if (mode != Adding && OnRow() && b.ordinal >= 0)
                text = Values::ToText(row[b.ordinal], def->Field(b.ordinal).Type);
            Fill(b, text);
        }
    }

    // Puts a text into a box as the binder's own: not an edit, whatever the box makes of it.
    void Fill(Binding& b, const QString& text) {
        filling = true;
        b.box->setText(text);
        filling = false;
        b.loaded = text;
        b.edited = false;
    }

    // A box's text is written only when it was changed after the binder filled it and
    // differs from what was filled: a box that shows a text otherwise than it was stored
    // changes nothing by being looked at.
    bool Changed(const Binding& b) const {
        return b.box && b.ordinal >= 0 && b.edited && b.box->text() != b.loaded;
    }

    // The ordinal of a field of the source's table, by name without regard to case; -1
    // when there is none (or no table yet).
    int OrdinalOf(const QString& field) const {
        if (!def) return -1;
        for (int i = 0; i < def->FieldCount(); ++i)
            if (def->Field(i).Name.compare(field, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    void Resolve(Binding& b) const { b.ordinal = OrdinalOf(b.field); }

    bool Dirty() const {
        for (const Binding& b : bindings)
            if (Changed(b)) return true;
        return false;
    }

    // Converts every bound box first, so that a text that does not convert writes nothing.
    QVector<QPair<int, QVariant>> Converted(bool changedOnly) const {
        QVector<QPair<int, QVariant>> values;
        for (const Binding& b : bindings) {
            if (!b.box || b.ordinal < 0) continue;
            if (changedOnly && !Changed(b)) continue;
            values.append({b.ordinal, BoxValue(def->Field(b.ordinal), b.box->text())});
        }
        return values;
    }

    void Write() {
        const bool adding = mode == Adding;
        auto values = Converted(!adding);
        QStringList names, marks;
        for (const auto& [ordinal, value] : values) {
            if (adding && value.isNull()) continue;
            names << SqlText::QuoteName(def->Field(ordinal).Name);
            marks << QStringLiteral("?%1").arg(marks.size() + 1);
        }
        if (!adding && names.isEmpty()) {
            mode = None; // nothing was changed: nothing to write
            RunCompanionAlone();
            return;
        }
        const QString t = SqlText::QuoteName(table);
        QString sql;
        if (adding && names.isEmpty())
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t);
        else if (adding)
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(t, names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        else {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets << names[i] + QLatin1String(" = ") + marks[i];
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                      .arg(t, sets.join(QLatin1String(", ")), rid)
                      .arg(names.size() + 1);
        }
        qint64 written = current;
        if (server) {
            QVariantList p;
            for (const auto& [ordinal, value] : values)
                if (!adding || !value.isNull()) p.append(value);
            if (!adding) p.append(current);
            db->InTransaction([&] {
                if (!adding && ReadOnServer(current, true) != row) ChangedByOther();
                db->Execute(sql, p);
                if (adding) written = db->LastInsertRowid();
                if (companion) companion(*db);
            });
            companion = nullptr;
            touched.insert(written);
            mode = None;
            Load(written);
            return;
        }
        Sqlite::InTransaction(db->Handle(), db->Name(), [&] {
            // Optimistic locking: the row is written only while it holds what the clerk was
            // shown; another program's save in between leaves both its values and the
            // clerk's typed text as they are.
            if (!adding && !StoredAsShown()) ChangedByOther();
            Sqlite::Statement st(db->Handle(), sql, db->Name());
            int i = 1;
            for (const auto& [ordinal, value] : values) {
                if (adding && value.isNull()) continue;
                Values::Bind(st.get(), i++, value, def->Field(ordinal).Type);
            }
            if (!adding) sqlite3_bind_int64(st.get(), i, current);
            st.Run();
            if (!adding && sqlite3_changes(db->Handle()) == 0) ChangedByOther();
            if (adding) written = sqlite3_last_insert_rowid(db->Handle());
            if (companion) companion(*db);
        });
        companion = nullptr;
        touched.insert(written);
        mode = None;
        Load(written);
    }

    // True when the current row, read again, holds the values it held when it was shown
    // (read the same way, so that equal stays equal whatever form the store keeps).
    bool StoredAsShown() {
        Sqlite::Statement& byRowid = Local(4);
        byRowid.Reset();
        sqlite3_bind_int64(byRowid.get(), 1, current);
        QVariantList stored;
        if (byRowid.Step())
            for (int i = 0; i < def->FieldCount(); ++i)
                stored.append(Values::Column(byRowid.get(), i, def->Field(i).Type));
        byRowid.Reset();
        return !stored.isEmpty() && stored == row;
    }
    [[noreturn]] static void ChangedByOther() {
        throw Error(ErrorNumber::ChangedByOther,
                    QStringLiteral("The record was changed by someone else after it was shown, "
                                   "so it was not saved."));
    }

    // The stored row is saved as it stands: its companion runs on its own.
    void RunCompanionAlone() {
        if (!companion) return;
        db->InTransaction([&] { companion(*db); });
        companion = nullptr;
    }

    // Saves a changed row before the binder moves off it; drops an untouched new row.
    void SaveBeforeMove() {
        if (mode == None && OnRow() && !Dirty()) RunCompanionAlone();
        if (mode == None && !(OnRow() && Dirty())) return;
        if (!Dirty()) { // a new row nobody typed into is dropped, and what was to go with it
            mode = None;
            companion = nullptr;
            return;
        }
        if (mode == None) mode = Editing;
        try {
            Write();
        } catch (...) {
            if (mode == Editing && !Dirty()) mode = None;
            throw;
        }
    }

    void MoveTo(Step s) {
        Require();
        if ((s == Step::Next && eof) || (s == Step::Previous && bof)) NoCurrentRecord();
        SaveBeforeMove();
        mode = None;
        if (s == Step::Next && bof) s = Step::First; // standing before the first row
        if (s == Step::Previous && eof) s = Step::Last;
        std::optional<qint64> target = Find(s);
        while (target && !Load(*target)) { // written by another handle and gone since
            touched.erase(*target);
            target = Find(s);
        }
        if (!target) {
            if (s == Step::First || s == Step::Last) {
                bof = eof = true;
                row.clear();
                ShowRow();
                NoCurrentRecord();
            } else {
                const bool any = Find(Step::First).has_value();
                (s == Step::Next ? eof : bof) = true;
                if (!any) bof = eof = true;
                deleted = false;
            }
            row.clear();
        }
        ShowRow();
    }
};

Datacontrol::Datacontrol(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}
Datacontrol::~Datacontrol() = default;

QString Datacontrol::DatabaseName() const {
    return d->path;
}
void Datacontrol::SetDatabaseName(const QString& path) {
    if (path == d->path) return;
    d->path = path;
    d->ForgetStatements();
    for (auto& sql : d->serverSql)
        sql.clear();
    d->db.reset();
    d->def.reset();
    d->bof = d->eof = true;
    d->mode = None;
}
QString Datacontrol::RecordSource() const {
    return d->source;
}
void Datacontrol::SetRecordSource(const QString& source, const QVariantList& params) {
    d->source = source;
    d->params = params;
}
BinderRecordset& Datacontrol::Recordset() {
    return recordset_;
}
std::shared_ptr<Database> Datacontrol::DatabaseHandle() const {
    return d->db;
}
std::shared_ptr<TableDef> Datacontrol::TableDefinition() const {
    return d->def;
}

void Datacontrol::Refresh() {
    Rerun(true);
}

void Datacontrol::RefreshAtLast() {
    Rerun(false);
}

void Datacontrol::Rerun(bool atFirst) {
    // Whatever the source was, the binder stands nowhere until the new one has loaded.
    d->touched.clear();
    d->companion = nullptr;
    d->mode = None;
    d->bof = d->eof = true;
    d->deleted = false;
    d->row.clear();
    d->current = 0;
    d->failed.reset();
    try {
        Load(atFirst);
    } catch (const Error& e) {
        d->failed = e;
        d->ShowRow();
        throw;
    }
    emit Reposition();
}

void Datacontrol::Load(bool atFirst) {
    if (!d->db) {
        d->db = DefaultWorkspace()->OpenDatabase(d->path);
        d->server = d->db->OnServer();
    }
    if (d->source.trimmed().isEmpty())
        throw Error(3078, QStringLiteral("The record source is empty."));
    const QString src = d->source.trimmed();
    QString select, table;
    if (IsSelect(src)) {
        // The same select again (its values change, bound): translated once.
        if (d->translatedFrom != src) {
            const QString translated = SqlText::Translate(src);
            d->translatedTable = BaseTable(translated);
            d->translated = SqlText::WithTextCompare(translated);
            d->translatedFrom = src;
        }
        table = d->translatedTable;
        // after "SELECT"; the server's engine translates the statement itself
        select = d->server ? src.mid(6) : d->translated.mid(6);
    } else {
        table = src.startsWith(QLatin1Char('[')) && src.endsWith(QLatin1Char(']'))
                    ? src.mid(1, src.size() - 2)
                    : src;
    }
    // The archive's tables keep their fields while the program runs: the definition read
    // for the last Refresh serves again for the same table.
    std::shared_ptr<TableDef> def = d->def;
    QString rid = d->rid;
    if (!def || def->Name().compare(table, Qt::CaseInsensitive) != 0) {
        d->def.reset();
        def = d->db->TableDefByName(table);
        // On a server rows are numbered by the hidden identity column "rowid".
        rid = d->server ? QStringLiteral("rowid")
                        : ArchiveFormat::RowidName(d->db->Handle(), d->db->Name(), def->Name());
        if (d->server)
            for (const FieldInfo& f : def->Fields())
                if (f.Name.compare(rid, Qt::CaseInsensitive) == 0)
                    throw Error(3027, QStringLiteral("Table '%1' cannot be edited: a field takes "
                                                     "the name rowid.").arg(def->Name()));
    }
    const QString rowSet =
        select.isEmpty()
            ? QStringLiteral("SELECT %1 AS __rid FROM %2").arg(rid, SqlText::QuoteName(def->Name()))
            : QStringLiteral("SELECT %1 AS __rid, %2").arg(rid, select);
    if (d->def != def || d->rowSet != rowSet || (d->localSql[4].isEmpty() && !d->server) ||
        (d->server && d->serverSql[4].isEmpty())) {
        d->def.reset();
        d->table = def->Name();
        d->rid = rid;
        d->rowSet = rowSet;
        d->Prepare(*def);
        d->def = def;
    }
    for (auto& b : d->bindings)
        d->Resolve(b);
    d->LoadEnd(!atFirst); // nothing is written since the source ran: no rows to merge in
    d->ShowRow();
}

void Datacontrol::UpdateControls() {
    d->companion = nullptr;
    if (d->mode == Editing) d->mode = None;
    if (d->OnRow() && d->mode != Adding) d->Load(d->current);
    d->ShowRow();
}

void Datacontrol::Bind(QLineEdit* box, const QString& fieldName) {
    for (auto& b : d->bindings)
        if (b.box == box) {
            b.field = fieldName;
            d->Resolve(b);
            return;
        }
    Impl::Binding b{box, fieldName, -1, QString()};
    d->Resolve(b);
    if (d->OnRow() && d->mode != Adding && b.ordinal >= 0)
        d->Fill(b, Values::ToText(d->row[b.ordinal], d->def->Field(b.ordinal).Type));
    else
        b.loaded = box->text();
    // Any change of the text after the binder filled the box is an edit: typing, and what
    // the program puts there for the user (a filed path, a cloned record, a template).
    b.watch = connect(box, &QLineEdit::textChanged, this, [this, box] {
        if (d->filling) return;
        for (auto& bound : d->bindings)
            if (bound.box == box) bound.edited = true;
    });
    d->bindings.append(b);
}

void Datacontrol::UnbindAll() {
    for (auto& b : d->bindings)
        disconnect(b.watch);
    d->bindings.clear();
}

QString Datacontrol::BoundField(const QLineEdit* box) const {
    for (const auto& b : d->bindings)
        if (b.box == box) return b.field;
    return QString();
}

bool Datacontrol::DataChanged() const {
    return d->Dirty();
}

void Datacontrol::SetWriteCompanion(std::function<void(Database&)> step) {
    d->companion = std::move(step);
}

bool Datacontrol::WillWrite(const QLineEdit* box) const {
    for (const auto& b : d->bindings)
        if (b.box == box) return b.ordinal >= 0 && (d->mode == Adding || d->Changed(b));
    return false;
}

QVariant BoxValue(const FieldInfo& field, const QString& text) {
    if (field.Type == FieldType::Text && field.Size > 0 && text.size() > field.Size)
        throw Error(FieldTooSmall,
                    QStringLiteral("%1 holds at most %2 characters, and its box has %3. Nothing "
                                   "was saved: shorten the text, or choose Restore Record to "
                                   "keep the stored value as it is.")
                        .arg(field.Name)
                        .arg(field.Size)
                        .arg(text.size()));
    return Values::FromText(text, field.Type, field.Size);
}

void BinderRecordset::AddNew() {
    auto& d = *owner_->d;
    d.Require();
    d.SaveBeforeMove();
    d.mode = Adding;
    d.ShowRow();
}

void BinderRecordset::Edit() {
    auto& d = *owner_->d;
    d.Require();
    if (d.mode == Adding) d.mode = None;
    if (!d.OnRow()) NoCurrentRecord();
    d.mode = Editing;
}

void BinderRecordset::Update() {
    auto& d = *owner_->d;
    d.Require();
    if (d.mode == None)
        throw Error(ErrorNumber::UpdateWithoutEdit,
                    QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (d.mode == Editing && !d.OnRow()) NoCurrentRecord();
    d.Write();
    d.ShowRow();
    emit owner_->Reposition();
}

void BinderRecordset::Delete() {
    auto& d = *owner_->d;
    d.Require();
    if (d.mode == Adding) { // a new row is not stored yet: dropping it deletes nothing
        d.mode = None;
        d.ShowRow();
        NoCurrentRecord();
    }
    if (!d.OnRow()) NoCurrentRecord();
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?1").arg(SqlText::QuoteName(d.table), d.rid);
    if (d.server)
        d.db->InTransaction([&] { d.db->Execute(sql, {d.current}); });
    else
        Sqlite::InTransaction(d.db->Handle(), d.db->Name(), [&] {
            Sqlite::Statement st(d.db->Handle(), sql, d.db->Name());
            sqlite3_bind_int64(st.get(), 1, d.current);
            st.Run();
        });
    d.touched.erase(d.current);
    d.companion = nullptr;
    d.mode = None;
    d.deleted = true;
    d.row.clear();
    for (auto& b : d.bindings)
        if (b.box) {
            b.loaded = b.box->text();
            b.edited = false;
        }
}

void BinderRecordset::MoveFirst() {
    owner_->d->MoveTo(Step::First);
    emit owner_->Reposition();
}
void BinderRecordset::MoveLast() {
    owner_->d->MoveTo(Step::Last);
    emit owner_->Reposition();
}
void BinderRecordset::MoveNext() {
    owner_->d->MoveTo(Step::Next);
    emit owner_->Reposition();
}
void BinderRecordset::MovePrevious() {
    owner_->d->MoveTo(Step::Previous);
    emit owner_->Reposition();
}
bool BinderRecordset::Bof() const {
    return owner_->d->bof;
}
bool BinderRecordset::Eof() const {
    return owner_->d->eof;
}
int BinderRecordset::EditMode() const {
    return owner_->d->mode;
}

int BinderRecordset::RecordCount() const {
    auto& d = *owner_->d;
    d.Require();
    if (d.server) {
        const QString rows = QStringLiteral("SELECT count(*) FROM (%1) AS rs").arg(d.rowSet);
        int n = d.db->OpenQuery(rows, d.params)->Value(0).toInt();
        const QString in = QStringLiteral("SELECT 1 FROM (%1) AS rs WHERE __rid = ?%2")
                               .arg(d.rowSet)
                               .arg(d.params.size() + 1);
        for (qint64 r : d.touched) {
            QVariantList p = d.params;
            p.append(r);
            if (d.db->OpenQuery(in, p)->Eof()) ++n;
        }
        return n;
    }
    Sqlite::Statement st(d.db->Handle(), QStringLiteral("SELECT count(*) FROM (%1)").arg(d.rowSet),
                         d.db->Name());
    st.BindAll(d.params);
    st.Step();
    int n = sqlite3_column_int(st.get(), 0);
    if (!d.touched.empty()) {
        Sqlite::Statement in(d.db->Handle(),
                             QStringLiteral("SELECT 1 FROM (%1) WHERE __rid = :cur").arg(d.rowSet),
                             d.db->Name());
        for (qint64 r : d.touched) {
            in.Reset();
            in.BindAll(d.params);
            sqlite3_bind_int64(in.get(), sqlite3_bind_parameter_index(in.get(), ":cur"), r);
            if (!in.Step()) ++n;
        }
    }
    return n;
}

QVariant BinderRecordset::Value(const QString& field) const {
    auto& d = *owner_->d;
    d.Require();
    if (!d.def) NoCurrentRecord();
    const int i = d.OrdinalOf(field);
    if (i < 0)
        throw Error(ErrorNumber::ItemNotFound,
                    QStringLiteral("Item not found in this collection."));
    if (d.mode == Adding) return QVariant();
    if (!d.OnRow()) NoCurrentRecord();
    return d.row[i];
}
