#include "archive/jetimport.h"

#include "archive/archivewriter.h"
#include "archive/dao.h"
#include "system/error.h"
#include "archive/jetread_p.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace JetImport {
namespace {
constexpr int kFirstMissingShown = 10;
constexpr int kProgressEvery = 256;

// libmdb writes its warnings about a damaged file (hex dumps among them) to standard
// error; the import reports what matters itself. Kept with FILOMAT_VERBOSE set.
class QuietLibrary {
public:
    QuietLibrary() {
        if (!qEnvironmentVariableIsEmpty("FILOMAT_VERBOSE")) return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietLibrary() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    int saved_ = -1;
};

class Importer {
public:
    Importer(Source& s, ArchiveWriter& w, const Options& o, Report& r)
        : s_(s), w_(w), o_(o), r_(r) {
        for (const Table& t : s_.tables)
            total_ += t->num_rows;
    }
    void ImportTable(MdbTableDef* t);
    // The indexes of every table, once all tables exist (an index name may be the name
    // of a later table).
    void MakeIndexes() {
        for (auto& [t, cols, report] : pending_)
            Indexes(t, cols, r_.tables[report]);
    }

private:
    QVector<Column> Columns(MdbTableDef* t, TableReport& tr);
    void Indexes(MdbTableDef* t, const QVector<Column>& cols, TableReport& tr);
    void CheckImage(const QString& table, qint64 row, const QString& path);
    // Every so many rows, and at the end of each table.
    void Step(bool tableDone = false) {
        if (!tableDone) ++done_;
        if ((tableDone || done_ % kProgressEvery == 0) && o_.progress &&
            !o_.progress(done_, total_))
            throw Error(3059, QStringLiteral("The import was cancelled."));
    }

    Source& s_;
    ArchiveWriter& w_;
    const Options& o_;
    Report& r_;
    qint64 total_ = 0;
    qint64 done_ = 0;
    struct Pending {
        MdbTableDef* t;
        QVector<Column> cols;
        int report; // index into r_.tables
    };
    std::vector<Pending> pending_;
};

QVector<Column> Importer::Columns(MdbTableDef* t, TableReport& tr) {
    QVector<Column> cols;
    for (unsigned i = 0; i < t->num_cols; ++i) {
        Column c = Plan(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i)), s_.jet3);
        if (!c.carried)
            tr.notes << QStringLiteral("field %1 left out: its type (%2) has no archive form")
                            .arg(c.name)
                            .arg(c.type);
        cols.push_back(c);
    }
    // Mapped paths may be longer than the field the source had: it is widened to hold them.
    for (Column& c : cols) {
        if (!c.image || c.code != FieldType::Text || o_.maps.isEmpty()) continue;
        const int index = int(&c - cols.data());
        int longest = c.size;
        RowReader rows(t, cols);
        while (rows.Next()) {
            const Converted v = Convert(s_.mdb.get(), c, rows.Field(index));
            if (!v.value.isNull())
                longest = qMax(longest, int(MapPath(v.value.toString(), o_.maps).size()));
        }
        if (longest > c.size) {
            tr.notes << QStringLiteral("field %1 widened from %2 to %3 characters to hold the "
                                       "mapped paths")
                            .arg(c.name)
                            .arg(c.size)
                            .arg(qMin(longest, 255));
            if (longest > 255) {
                c.code = FieldType::Memo;
                c.size = 0;
            } else {
                c.size = longest;
            }
        }
    }
    return cols;
}

void Importer::CheckImage(const QString& table, qint64 row, const QString& path) {
    ++r_.imagesChecked;
    if (QFileInfo::exists(path)) return;
    ++r_.imagesMissing;
    if (r_.firstMissing.size() < kFirstMissingShown)
        r_.firstMissing << QStringLiteral("%1, row %2: %3").arg(table).arg(row).arg(path);
}

void Importer::Indexes(MdbTableDef* t, const QVector<Column>& cols, TableReport& tr) {
    for (unsigned i = 0; i < t->num_idxs; ++i) {
        auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        if (idx->index_type == 2) continue; // the other end of a relationship, not an index
        const QString name = Utf8(idx->name);
        QVector<QPair<QString, bool>> keys;
        QString missing;
        for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
            // The key names its field by the 1-based place in libmdb's list of fields.
            const int place = idx->key_col_num[k] - 1;
            const Column* found = place >= 0 && place < cols.size() ? &cols[place] : nullptr;
            if (!found || !found->carried) {
                missing = found ? found->name : QStringLiteral("#%1").arg(idx->key_col_num[k]);
                break;
            }
            keys.push_back({found->name, idx->key_col_order[k] != MDB_ASC});
        }
        const bool unique = (idx->flags & MDB_IDX_UNIQUE) || idx->index_type == 1;
        if (!missing.isEmpty()) {
            tr.notes << QStringLiteral("index %1 left out: field %2 did not come over").arg(name, missing);
            continue;
        }
        if (keys.isEmpty()) continue;
        if (keys.size() == 1 && !unique && !keys[0].second &&
            keys[0].first.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0)
            continue; // the archive's own Imagefile index is there already
        QStringList fields;
        for (const auto& k : keys)
            fields << k.first;
        Error e = CatchError([&] {
            const QString used = w_.AddIndex(Utf8(t->name), name, keys, unique);
            tr.notes << QStringLiteral("index %1 (%2%3) made%4")
                            .arg(name, fields.join(QLatin1String(", ")),
                                 unique ? QStringLiteral(", unique") : QString(),
                                 used == name ? QString() : QStringLiteral(" as ") + used);
        });
        if (e.number() != 0)
            tr.notes << QStringLiteral("index %1 could not be made: %2").arg(name, e.text());
    }
}

void Importer::ImportTable(MdbTableDef* t) {
    TableReport tr;
    tr.name = Utf8(t->name);
    tr.sourceRows = t->num_rows;
    const QVector<Column> cols = Columns(t, tr);
    FieldList fields;
    for (const Column& c : cols)
        if (c.carried) fields.append({c.name, Declared(c)});
    if (fields.isEmpty()) {
        r_.problems.push_back({tr.name, 0, QString(), QString(),
                               QStringLiteral("no field of the table has an archive form")});
        r_.tables.push_back(tr);
        return;
    }
    w_.AddTable(tr.name, fields);
    MdbHandle* mdb = s_.mdb.get();
    RowReader rows(t, cols);
    QVariantList values;
    while (rows.Next()) {
        ++tr.read;
        values.clear();
        for (int i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            const MdbField& f = rows.Field(i);
            if (!c.carried) {
                if (!f.is_null)
                    r_.problems.push_back({tr.name, tr.read, c.name, QString(),
                                           QStringLiteral("the field's type has no archive form")});
                continue;
            }
            Converted v = Convert(mdb, c, f);
            if (!v.why.isEmpty())
                r_.problems.push_back({tr.name, tr.read, c.name, RawText(mdb, f, c.type), v.why});
            if (c.image && !v.value.isNull()) {
                if (!o_.maps.isEmpty()) v.value = MapPath(v.value.toString(), o_.maps);
                if (o_.checkImages) CheckImage(tr.name, tr.read, v.value.toString());
            }
            values.push_back(std::move(v.value));
        }
        w_.Insert(values);
        Step();
    }
    if (tr.read < tr.sourceRows)
        Damaged(s_.path, QStringLiteral("table %1 counts %2 rows, %3 could be read")
                             .arg(tr.name)
                             .arg(tr.sourceRows)
                             .arg(tr.read));
    pending_.push_back({t, cols, int(r_.tables.size())});
    r_.tables.push_back(tr);
    Step(true);
}
} // namespace

PathMap ParseMap(const QString& text) {
    const int eq = int(text.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        throw Error(5, QStringLiteral("The map '%1' is not written FROM=TO.").arg(text));
    return {text.left(eq), text.mid(eq + 1)};
}

QString MapPath(const QString& stored, const QVector<PathMap>& maps, bool* mapped) {
    const PathMap* best = nullptr;
    for (const PathMap& m : maps)
        if (stored.startsWith(m.from, Qt::CaseInsensitive) &&
            (!best || m.from.size() > best->from.size()))
            best = &m;
    if (mapped) *mapped = best != nullptr;
    if (!best) return stored;
    QString out = best->to + stored.mid(best->from.size());
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

bool IsJetFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(19);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

bool Report::NothingLost() const {
    if (!problems.isEmpty()) return false;
    for (const TableReport& t : tables)
        if (t.read < t.sourceRows || t.written != t.read) return false;
    return true;
}

QStringList Report::Lines() const {
    QStringList out;
    for (const TableReport& t : tables) {
        out << QStringLiteral("%1: %2 rows in the source, %3 read, %4 written")
                   .arg(t.name)
                   .arg(t.sourceRows)
                   .arg(t.read)
                   .arg(t.written);
        for (const QString& n : t.notes)
            out << QStringLiteral("  ") + n;
    }
    for (const Problem& p : problems)
        out << QStringLiteral("Not converted: %1, row %2, field %3, value \"%4\": %5")
                   .arg(p.table)
                   .arg(p.row)
                   .arg(p.field, p.value, p.why);
    out << notes;
    if (imagesAsked) {
        out << QStringLiteral("Images: %1 checked, %2 missing").arg(imagesChecked).arg(imagesMissing);
        for (const QString& m : firstMissing)
            out << QStringLiteral("  missing: ") + m;
    }
    out << (NothingLost() ? QStringLiteral("Nothing was lost.")
                          : QStringLiteral("Not everything came over: see the lines above."));
    return out;
}

Report Import(const QString& source, const QString& target, const Options& options) {
    const QFileInfo from(source), to(target);
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        throw Error(3204, QStringLiteral("'%1' cannot be imported into itself.").arg(source));
    const QuietLibrary quiet;
    Source s;
    s.path = source;
    OpenSource(s);
    ArchiveWriter writer(target, options.replace);
    Report report;
    report.imagesAsked = options.checkImages;
    Importer importer(s, writer, options, report);
    for (const Table& t : s.tables)
        importer.ImportTable(t.get());
    importer.MakeIndexes();
    for (const QString& name : s.linked)
        report.notes << QStringLiteral("linked table %1 left out: its rows live in another file")
                            .arg(name);
    // Counted in the new file, not taken from what was sent to it.
    for (TableReport& t : report.tables)
        IgnoreErrors([&] { t.written = writer.RowCount(t.name); });
    writer.Finish();
    return report;
}
} // namespace JetImport