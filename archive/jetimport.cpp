/*
 * Copies the user tables of a Jet database into a new archive and keeps a tally of whatever does
 * not survive the trip. Import opens the source and runs the Importer over one table after
 * another: the columns are planned, the table is made, and each row passes through Convert, the
 * path maps and the image check before it is inserted. Indexes wait until the tables exist, and
 * the written counts are read back from the writer last. One Report is shared by these steps and
 * decides whether the writer's Finish is reached; a throw or an early return before it leaves the
 * target unfinished.
 */
#include "archive/jetimport.h"

#include "archive/archivewriter.h"
#include "archive/dao.h"
#include "archive/jetread_p.h"
#include "system/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace JetImport {
namespace {
// Caps the list of missing images, not the count: imagesMissing goes on rising past it.
constexpr int kFirstMissingShown = 10;
constexpr int kProgressEvery = 256;

// libmdb writes its warnings about a damaged file (hex dumps among them) to standard
// error, and some to standard output; the import reports what matters itself. Kept with
// FILOMAT_VERBOSE set.
class QuietLibrary {
public:
    QuietLibrary() {
        if (!qEnvironmentVariableIsEmpty("FILOMAT_VERBOSE")) return;
        // Text already buffered belongs to the real streams, so it has to leave before they are
        // redirected.
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        for (int i = 0; i < 2; ++i) {
            saved_[i] = ::dup(kStreams[i]);
            // A stream that could not be duplicated is left alone, as there would be no way to put
            // it back.
            if (saved_[i] >= 0 && null >= 0) ::dup2(null, kStreams[i]);
        }
        if (null >= 0) ::close(null);
    }
    ~QuietLibrary() {
        // What libmdb left in the stdio buffers is flushed while the streams still point at
        // /dev/null; flushed later, it would show up on the restored ones.
        std::fflush(stdout);
        std::fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            // Still -1 when the constructor returned early or the duplicate failed: there is
            // nothing to restore.
            if (saved_[i] < 0) continue;
            ::dup2(saved_[i], kStreams[i]);
            ::close(saved_[i]);
        }
    }
    // A copy would restore and close the same saved descriptors a second time.
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    static constexpr int kStreams[2] = {STDOUT_FILENO, STDERR_FILENO};
    int saved_[2] = {-1, -1};
};

// Carries what has to outlast a single table: the progress counts, the folder listings of case_
// and the tables whose indexes are still to be made. It holds references, so the source, writer,
// options and report must outlive it.
class Importer {
public:
    Importer(Source& s, ArchiveWriter& w, const Options& o, Report& r)
        : s_(s), w_(w), o_(o), r_(r), mapUsed(o.maps.size(), 0) {
        // The sum of the counts the source keeps, which may differ from the rows really found;
        // done_ can therefore end below or above total_.
        for (const Table& t : s_.tables)
            total_ += t->num_rows;
    }
    void ImportTable(MdbTableDef* t);
    // The indexes of every table, once all tables exist (an index name may be the name
    // of a later table).
    void MakeIndexes() {
        // The report is looked up by its place, since r_.tables may have moved its elements as it
        // grew.
        for (auto& [t, cols, report] : pending_)
            Indexes(t, cols, r_.tables[report]);
    }

private:
    QVector<Column> Columns(MdbTableDef* t, TableReport& tr);
    void Indexes(MdbTableDef* t, const QVector<Column>& cols, TableReport& tr);
    void CheckImage(const QString& table, qint64 row, QString* path);
    // Every so many rows, and at the end of each table.
    void Step(bool tableDone = false) {
        if (!tableDone) ++done_;
        // The call at a table's end counts no row. A first table of 300 rows reports at 256 and
        // again at 300. The throw on a false answer leaves Import before Finish.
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
    CaseResolver case_;

public:
    QVector<qint64> mapUsed; // paths each map changed
    // The columns are kept as planned, left-out ones included, because index keys name their
    // fields by place in this list. The table itself stays owned by the Source.
    struct Pending {
        MdbTableDef* t;
        QVector<Column> cols;
        int report; // index into r_.tables
    };
    std::vector<Pending> pending_;
};

// Plans the fields in libmdb's order. A field that cannot be carried stays in the list with
// carried false, so that one position serves for the columns, the RowReader's fields and the index
// keys alike.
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
    // Has to precede the widening below: Convert reads a calculated field by another layout than a
    // plain one.
    MarkCalculated(t, cols);
    for (const Column& c : cols)
        if (c.calculated && c.carried)
            tr.notes << QStringLiteral("field %1 is calculated in the source: its stored results "
                                       "came over as values")
                            .arg(c.name);
    // Mapped paths may be longer than the field the source had: it is widened to hold them.
    for (Column& c : cols) {
        // Only Text has a length to outgrow, and without maps the paths keep the length they had.
        if (!c.image || c.code != FieldType::Text || o_.maps.isEmpty()) continue;
        const int index = int(&c - cols.data());
        int longest = c.size;
        // Costs one extra pass over the table for each such field. ImportTable's own RowReader
        // rewinds the table afterwards.
        RowReader rows(t, cols);
        while (rows.Next()) {
            const Converted v = Convert(s_.mdb.get(), c, rows.Field(index));
            if (!v.value.isNull())
                longest = qMax(longest, int(MapPath(v.value.toString(), o_.maps).size()));
        }
        if (longest > c.size) {
            // Taken before the change, because Declared reads the code and size that are about to
            // be replaced.
            const QString before = Declared(c);
            // Text holds at most 255 characters. With a field of 100, a longest mapped path of 180
            // gives Text of 180, and one of 300 turns the field into a Memo, whose size is 0.
            if (longest > 255) {
                c.code = FieldType::Memo;
                c.size = 0;
            } else {
                c.size = longest;
            }
            tr.notes << QStringLiteral("field %1 widened from %2 to %3 to hold the mapped paths")
                            .arg(c.name, before, Declared(c));
        }
    }
    return cols;
}

// Counts one image path and may correct it: *path is replaced when exactly one file matches but
// for case, so the caller must store the path after this call. In the other cases it stays as it
// was and counts as missing.
void Importer::CheckImage(const QString& table, qint64 row, QString* path) {
    ++r_.imagesChecked;
    if (QFileInfo::exists(*path)) return;
    int matches = 0;
    const QString found = case_.Resolve(*path, &matches);
    if (matches == 1) {
        ++r_.imagesCaseResolved;
        *path = found;
        return;
    }
    // An ambiguous path is counted twice, here and among the missing, since no file was chosen for
    // it.
    if (matches > 1) ++r_.imagesAmbiguous;
    ++r_.imagesMissing;
    if (r_.firstMissing.size() < kFirstMissingShown)
        r_.firstMissing << QStringLiteral("%1, row %2: %3%4")
                               .arg(table)
                               .arg(row)
                               .arg(*path, matches > 1 ? QStringLiteral(" (%1 files match but for "
                                                                        "case)")
                                                             .arg(matches)
                                                       : QString());
}

// Brings over a table's indexes, each one whole or not at all. What becomes of an index goes into
// the table's notes, and a failure does not stop the ones after it.
void Importer::Indexes(MdbTableDef* t, const QVector<Column>& cols, TableReport& tr) {
    for (unsigned i = 0; i < t->num_idxs; ++i) {
        auto* idx = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, i));
        if (idx->index_type == 2) continue; // the other end of a relationship, not an index
        const QString name = Utf8(idx->name);
        QVector<QPair<QString, bool>> keys;
        QString missing;
        // num_keys comes from the file, while the key arrays have room for MDB_MAX_IDX_COLS
        // entries.
        for (unsigned k = 0; k < idx->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
            // The key names its field by the 1-based place in libmdb's list of fields.
            const int place = idx->key_col_num[k] - 1;
            // A key number of 0, or one past the last field, finds no column; the note then names
            // it by number, such as "#7".
            const Column* found = place >= 0 && place < cols.size() ? &cols[place] : nullptr;
            if (!found || !found->carried) {
                missing = found ? found->name : QStringLiteral("#%1").arg(idx->key_col_num[k]);
                break;
            }
            keys.push_back({found->name, idx->key_col_order[k] != MDB_ASC});
        }
        // Type 1 is taken as unique whatever its flag says.
        const bool unique = (idx->flags & MDB_IDX_UNIQUE) || idx->index_type == 1;
        if (!missing.isEmpty()) {
            tr.notes << QStringLiteral("index %1 left out: field %2 did not come over")
                            .arg(name, missing);
            // Making the index on the fields that remain would change its meaning: unique on A and
            // B, cut down to A, would refuse two rows that share A and differ in B.
            continue;
        }
        if (keys.isEmpty()) continue;
        // Only a plain, ascending index on this one field is dropped; a unique or descending one,
        // or one with further fields, is still made.
        if (keys.size() == 1 && !unique && !keys[0].second &&
            keys[0].first.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0)
            continue; // the archive's own Imagefile index is there already
        QStringList fields;
        for (const auto& k : keys)
            fields << k.first;
        // The note is written after AddIndex has returned, so an index that fails gets the error's
        // note alone. AddIndex returns the name it used, which may not be the one asked for.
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

// Copies one table: plan the columns, make the table, send the rows, then queue the indexes. The
// field list and the values of each row are built by the same rule, carried columns in the order
// of cols, and must stay in step.
void Importer::ImportTable(MdbTableDef* t) {
    TableReport tr;
    tr.name = Utf8(t->name);
    tr.sourceRows = t->num_rows;
    const QVector<Column> cols = Columns(t, tr);
    FieldList fields;
    for (const Column& c : cols)
        if (c.carried) fields.append({c.name, Declared(c)});
    // Row 0 marks a problem of the table as a whole. No row is read here, so a table said to hold
    // 40 rows ends with 0 read, which makes the report Partial. It is not queued for indexes
    // either.
    if (fields.isEmpty()) {
        r_.problems.push_back({tr.name, 0, QString(), QString(),
                               QStringLiteral("no field of the table has an archive form")});
        r_.tables.push_back(tr);
        return;
    }
    w_.AddTable(tr.name, fields);
    for (const Column& c : cols)
        if (c.carried && c.autoNumber) {
            w_.AddAutoNumber(tr.name, c.name);
            tr.notes << QStringLiteral("field %1 keeps counting (AutoNumber)").arg(c.name);
        }
    MdbHandle* mdb = s_.mdb.get();
    RowReader rows(t, cols);
    QVariantList values;
    while (rows.Next()) {
        // Also the row number used in problems and missing images. Rows the reader skips as
        // unreadable do not advance it.
        ++tr.read;
        values.clear();
        for (int i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            const MdbField& f = rows.Field(i);
            if (!c.carried) {
                // A null in a field left out loses nothing, so only rows with a value there are
                // listed.
                if (!f.is_null)
                    r_.problems.push_back({tr.name, tr.read, c.name, QString(),
                                           QStringLiteral("the field's type has no archive form")});
                continue;
            }
            // The value is stored even when a reason comes with it: it is the nearest the archive
            // can hold, or null, and the problem keeps the source's own text beside it.
            Converted v = Convert(mdb, c, f);
            if (!v.why.isEmpty())
                r_.problems.push_back({tr.name, tr.read, c.name, RawText(mdb, f, c.type), v.why});
            if (c.image && !v.value.isNull()) {
                QString path = v.value.toString();
                // Mapping goes before the image check, which has to look for the path as it is on
                // this machine. The spelling that CheckImage finds is then the one stored.
                if (!o_.maps.isEmpty()) {
                    int which = -1;
                    path = MapPath(path, o_.maps, nullptr, &which);
                    if (which >= 0)
                        ++mapUsed[which];
                    else
                        ++r_.pathsUnchanged;
                }
                if (o_.checkImages) CheckImage(tr.name, tr.read, &path);
                v.value = path;
            }
            values.push_back(std::move(v.value));
        }
        w_.Insert(values);
        Step();
    }
    tr.unreadable = rows.Unreadable();
    // The size before the push below is the place this table's report is about to take.
    pending_.push_back({t, cols, int(r_.tables.size())});
    r_.tables.push_back(tr);
    Step(true);
}
} // namespace

// Splits at the first '=': "A=B=C" gives FROM "A" and TO "B=C". The test eq <= 0 catches both a
// missing sign (-1) and an empty FROM (0). An empty TO is accepted.
PathMap ParseMap(const QString& text) {
    const int eq = int(text.indexOf(QLatin1Char('=')));
    if (eq <= 0) throw Error(5, QStringLiteral("The map '%1' is not written FROM=TO.").arg(text));
    return {text.left(eq), text.mid(eq + 1)};
}

QString MapPath(const QString& stored, const QVector<PathMap>& maps, bool* mapped, int* which) {
    auto isSeparator = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    int best = -1;
    for (int i = 0; i < maps.size(); ++i) {
        const QString& from = maps[i].from;
        if (!stored.startsWith(from, Qt::CaseInsensitive)) continue;
        // back() needs a FROM that is not empty. ParseMap ensures this, and maps built in another
        // way must do so too.
        if (!isSeparator(from.back()) && stored.size() > from.size() &&
            !isSeparator(stored[from.size()]))
            continue; // "C:\SCAN" is no prefix of "C:\SCANS\A.TIF"
        // Of two prefixes of the same length the earlier map wins.
        if (best < 0 || from.size() > maps[best].from.size()) best = i;
    }
    if (mapped) *mapped = best >= 0;
    if (which) *which = best;
    if (best < 0) return stored;
    // With C:\SCANS=/srv/scans, "c:\scans\1998\A.TIF" becomes "/srv/scans/1998/A.TIF". Nothing is
    // inserted at the join, so a FROM that ends in a separator calls for a TO that does.
    QString out = maps[best].to + stored.mid(maps[best].from.size());
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// Walks down from the root one name at a time and keeps the spelling found at each level. It does
// not go back to try another folder once a level has been settled.
QString CaseResolver::Resolve(const QString& path, int* matches) {
    *matches = 0;
    // A relative path, or one still in the form C:\SCANS, has no root to start from and ends with
    // 0 matches.
    if (!path.startsWith(QLatin1Char('/'))) return QString();
    QString at = QStringLiteral("/");
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString exact = QDir(at).filePath(part);
        // The exact spelling wins at once, even where the folder holds another name that differs
        // in case.
        if (QFileInfo::exists(exact)) {
            at = exact;
            continue;
        }
        auto it = folders_.find(at);
        if (it == folders_.end()) {
            // A multi-hash keeps "a.tif" and "A.TIF" under one folded key, so the number of values
            // shows an ambiguous name. A listing is kept for the resolver's life, and files added
            // later are not seen in it.
            QMultiHash<QString, QString> names;
            for (const QString& n : QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System))
                names.insert(n.toCaseFolded(), n);
            it = folders_.insert(at, names);
        }
        const QStringList found = it->values(part.toCaseFolded());
        if (found.size() != 1) {
            *matches = int(found.size());
            return QString();
        }
        at = QDir(at).filePath(found.first());
    }
    *matches = 1;
    return at;
}

bool IsJetFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // The mark follows four other bytes. A file shorter than 19 bytes gives a shorter piece, which
    // equals neither text.
    const QByteArray head = f.read(19);
    return head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
}

// Looks at rows and damage alone: values that did not convert leave a report whole. Finding more
// rows than the source counts is Partial as well as finding fewer.
bool Report::Partial() const {
    if (!damage.isEmpty()) return true;
    for (const TableReport& t : tables)
        if (t.read != t.sourceRows || t.unreadable > 0) return true;
    return false;
}

// Depends on the written counts, which Import fills in after the tables are done. Notes do not
// weigh here, so an index left out does not make the answer false.
bool Report::NothingLost() const {
    if (!problems.isEmpty() || Partial() || !written) return false;
    for (const TableReport& t : tables)
        if (t.written != t.read) return false;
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
        if (t.read != t.sourceRows)
            out << QStringLiteral("  %1 rows %2 than the source counts")
                       .arg(qAbs(t.sourceRows - t.read))
                       .arg(t.read < t.sourceRows ? QStringLiteral("fewer")
                                                  : QStringLiteral("more"));
        if (t.unreadable > 0)
            out << QStringLiteral("  %1 rows could not be read").arg(t.unreadable);
        for (const QString& n : t.notes)
            out << QStringLiteral("  ") + n;
    }
    for (const Problem& p : problems)
        out << QStringLiteral("Not converted: %1, row %2, field %3, value \"%4\": %5")
                   .arg(p.table)
                   .arg(p.row)
                   .arg(p.field, p.value, p.why);
    if (!problems.isEmpty()) out << QStringLiteral("Values not converted: %1").arg(problems.size());
    for (const QString& d : damage)
        out << QStringLiteral("Damaged: ") + d;
    out << notes;
    if (mapsAsked) out << QStringLiteral("Paths unchanged by any map: %1").arg(pathsUnchanged);
    if (imagesAsked) {
        QString line =
            QStringLiteral("Images: %1 checked, %2 missing").arg(imagesChecked).arg(imagesMissing);
        if (imagesCaseResolved > 0)
            line +=
                QStringLiteral(", %1 found under another case of the name").arg(imagesCaseResolved);
        if (imagesAmbiguous > 0)
            line += QStringLiteral(", %1 ambiguous (more than one file matches but for case)")
                        .arg(imagesAmbiguous);
        out << line;
        for (const QString& m : firstMissing)
            out << QStringLiteral("  missing: ") + m;
    }
    if (!written)
        out << QStringLiteral("The archive was not written: not all of the source could be read. "
                              "Import again with --partial to write what was read.");
    else if (Partial())
        out << QStringLiteral("Written with --partial: the archive holds only what could be read.");
    out << (NothingLost() ? QStringLiteral("Nothing was lost.")
                          : QStringLiteral("Not everything came over: see the lines above."));
    return out;
}

Report Import(const QString& source, const QString& target, const Options& options) {
    const QFileInfo from(source), to(target);
    // Canonical paths follow symbolic links, so a link to the source is caught too. Both files
    // must exist first, as the canonical path of a missing file is empty and two empty ones would
    // compare equal.
    if (to.exists() && from.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        throw Error(3204, QStringLiteral("'%1' cannot be imported into itself.").arg(source));
    // Declared before the Source and so destroyed after it: what libmdb prints while closing is
    // silenced as well.
    const QuietLibrary quiet;
    Source s;
    s.path = source;
    // A bad source throws here, before a writer for the target has been made.
    OpenSource(s);
    ArchiveWriter writer(target, options.replace);
    Report report;
    report.imagesAsked = options.checkImages;
    report.mapsAsked = !options.maps.isEmpty();
    report.partialAsked = options.partial;
    if (s.trailingBytes > 0)
        report.damage << QStringLiteral("the file ends in %1 bytes that are not a whole page")
                             .arg(s.trailingBytes);
    Importer importer(s, writer, options, report);
    for (const Table& t : s.tables)
        importer.ImportTable(t.get());
    importer.MakeIndexes();
    // Possible only now that every table has gone through the maps.
    for (int i = 0; i < options.maps.size(); ++i)
        if (importer.mapUsed[i] == 0)
            report.notes << QStringLiteral("Warning: the map %1=%2 matched no path")
                                .arg(options.maps[i].from, options.maps[i].to);
    for (const QString& name : s.linked)
        report.notes
            << QStringLiteral("linked table %1 left out: its rows live in another file").arg(name);
    // Counted in the new file, not taken from what was sent to it.
    for (TableReport& t : report.tables)
        IgnoreErrors([&] { t.written = writer.RowCount(t.name); });
    // Known only once the rows have been read, by which time they have also been sent to the
    // writer. Returning without Finish is what keeps them from the target.
    if (report.Partial() && !options.partial) {
        report.written = false; // the writer removes its temporary file
        // The counts were taken from the file that is now given up, so they go back to 0.
        for (TableReport& t : report.tables)
            t.written = 0;
        return report;
    }
    writer.Finish();
    return report;
}
} // namespace JetImport
