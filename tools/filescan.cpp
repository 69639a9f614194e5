/*
 * Turns the command's arguments into a request and files one scan as a new record. Parse fills the
 * Request; File checks all of it, claims a free name by creating an empty file, then notes the
 * filing in the journal. WriteTarget fills the claimed file, and one transaction adds the record
 * and closes the journal entry. Only after that may the source lose its page. The order matters:
 * until the transaction commits, a failure can be undone by removing the target and its entry.
 */
#include "tools/filescan.h"

#include "archive/dao.h"
#include "archive/sqltext.h"
#include "image/imagecodec.h"
#include "image/pagerewrite.h"
#include "indexing/filing.h"
#include "indexing/filingjournal.h"
#include "indexing/filingverify.h"
#include "shell/numbering.h"
#include "system/error.h"
#include "system/staletemp.h"
#include "widgets/datacontrol.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace FileScan {
namespace {
constexpr int kMostSerials = 100000;

// Position of the field in the table, ignoring case; the first match wins. A name the table lacks
// throws, so callers can use the result as an index unchecked.
int Ordinal(const TableDef& def, const QString& field) {
    for (int i = 0; i < def.FieldCount(); ++i)
        if (def.Field(i).Name.compare(field, Qt::CaseInsensitive) == 0) return i;
    throw Error(ErrorNumber::ItemNotFound,
                QStringLiteral("Table '%1' has no field '%2'.").arg(def.Name(), field));
}

// True when a record already holds target in its Imagefile field. The table and field names go
// into the SQL text quoted, since identifiers cannot be bound; the path is bound. A count gives
// one row even for an empty table, so the value is read without testing for the end.
bool Named(Database& db, const TableDef& def, int imagefile, const QString& target) {
    auto q = db.OpenQuery(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                              .arg(SqlText::QuoteName(def.Name()),
                                   SqlText::QuoteName(def.Field(imagefile).Name)),
                          {target});
    return q->Value(0).toLongLong() > 0;
}

// Writes the filed file over the reserved (empty) target: a hidden file beside it, read
// back, then renamed.
void WriteTarget(const Request& r, const FilingTarget& t, ImageSource* scan) {
    // For copy formats scan is null, so this branch must return before scan is used below.
    if (IsCopyFormat(r.format)) {
        CopyFileSafely(r.image, t.path);
        return;
    }
    const ImagePage page = scan->ReadPage(0);
    // A TIFF that keeps its extension may have a suffix that names no codec, so the format is
    // given outright instead of being taken from the path.
    const QString format = IsTiffKeepingExtension(r.format) ? QStringLiteral("tif")
                                                            : QFileInfo(t.path).suffix().toLower();
    const QString temp = TemporaryNameBeside(t.path);
    try {
        Codecs::WritePage(temp, page, false, format);
        // Checked before the rename: one page, of the size that was read. A bad write thus never
        // replaces the reserved file.
        VerifyFiledImage(temp, 1, page.image.size());
        ReplaceFile(temp, t.path);
    } catch (const Error& e) {
        // Only the temporary file is removed here; the reserved target is left to File's own
        // handler.
        QFile::remove(temp);
        throw Error(e.number(), QString(e.text()).replace(temp, t.path));
    }
}
} // namespace

// Fills r as it reads, so r may be half filled when this returns false. A repeated option
// overwrites the earlier value, while each --set adds a pair.
bool Parse(const QStringList& args, Request* r, QString* why) {
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        *why = QStringLiteral("the archive comes first");
        return false;
    }
    r->archive = args[0];
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Handled before the test for a following value, because this option takes none.
        if (a == QLatin1String("--auto-del")) {
            r->autoDelete = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            *why = a + QStringLiteral(" needs a value");
            return false;
        }
        const QString v = args[++i];
        // --set splits at the first '=' only: "Note=a=b" sets Note to "a=b", and "Note=" sets it
        // to empty text. "=a" has no field name and falls through to the refusal.
        if (a == QLatin1String("--table")) r->table = v;
        else if (a == QLatin1String("--image")) r->image = v;
        else if (a == QLatin1String("--dir")) r->dir = v;
        else if (a == QLatin1String("--name")) r->name = v;
        else if (a == QLatin1String("--format")) r->format = v;
        else if (a == QLatin1String("--set") && v.indexOf(QLatin1Char('=')) > 0)
            r->set.append({v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1)});
        else {
            *why = QStringLiteral("'%1 %2' is not understood").arg(a, v);
            return false;
        }
    }
    // A missing --name is not reported here; File refuses it with the entry window's message.
    for (const auto& [option, value] : {QPair{"--table", r->table}, QPair{"--image", r->image},
                                        QPair{"--dir", r->dir}, QPair{"--format", r->format}})
        if (value.isEmpty()) {
            *why = QString::fromLatin1(option) + QStringLiteral(" is missing");
            return false;
        }
    return true;
}

Outcome File(const Request& r) {
    // The entry window's own checks first, in its words.
    if (r.name.trimmed().isEmpty()) throw Error(5, QStringLiteral("Please enter file name."));
    if (r.dir.trimmed().isEmpty()) throw Error(5, QStringLiteral("Please specify directory."));
    if (!QFileInfo(r.dir).isDir())
        throw Error(ErrorNumber::PathNotFound, QStringLiteral("Path not found: ") + r.dir);
    // The record names the filed file by its full path, as the entry window's does.
    const QString directory = QFileInfo(r.dir).absoluteFilePath();
    auto db = DefaultWorkspace()->OpenDatabase(r.archive);
    const auto def = db->TableDefByName(r.table);
    int imagefile = -1;
    for (int i = 0; i < def->FieldCount(); ++i)
        if (def->Field(i).Name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0)
            imagefile = i;
    if (imagefile < 0)
        throw Error(ErrorNumber::ItemNotFound,
                    QStringLiteral("Table '%1' has no Imagefile field.").arg(def->Name()));
    // Every value converts before anything is written.
    QVector<QPair<int, QVariant>> values;
    for (const auto& [field, text] : r.set) {
        const int at = Ordinal(*def, field);
        // Imagefile is added by File itself after the write; a second value would put the column
        // into the INSERT twice.
        if (at == imagefile)
            throw Error(5, QStringLiteral("Imagefile is the filed file's path: it is not set."));
        try {
            values.append({at, BoxValue(def->Field(at), text)});
        } catch (const Error& e) {
            throw Error(e.number(), QStringLiteral("%1 = '%2': %3").arg(def->Field(at).Name, text, e.text()));
        }
    }
    // Stays null for copy formats, which WriteTarget and the Auto-Del step rely on. Otherwise the
    // scan is opened here, so one that cannot be opened fails before a name is taken.
    std::unique_ptr<ImageSource> scan;
    if (IsCopyFormat(r.format)) {
        if (!QFileInfo(r.image).isFile())
            throw Error(ErrorNumber::FileNotFound, QStringLiteral("File not found: ") + r.image);
    } else {
        const QString ext = IsTiffKeepingExtension(r.format) ? QStringLiteral("tif") : r.format.toLower();
        if (!Codecs::Features(ext).write)
            throw Error(321, QStringLiteral("Files of format %1 cannot be written.").arg(r.format));
        scan = Codecs::Open(r.image);
    }

    // Filings into this folder that were cut short are put right first, and told.
    for (const QString& told : FilingJournal::Recover(*db, directory))
        QTextStream(stderr) << told << "\n";
    // The first free name from FIRST on: taken by creating the file exclusively, passed
    // over when a record names it already.
    QString name = r.name.trimmed();
    FilingTarget t;
    for (int tries = 0;; ++tries) {
        t = TargetPath(directory, name, r.format, r.image);
        // Called only for its check that the path fits the field; the result is dropped. It runs
        // for each candidate, before the file is created, as stepping the number can change the
        // path.
        BoxValue(def->Field(imagefile), t.path);
        // The first name is try 0, so 100001 names are tested before this gives up.
        if (tries > kMostSerials)
            throw Error(58, QStringLiteral("No free name after %1.").arg(r.name));
        // The file is created before the records are asked, so no other filing can take the name
        // in between. If a record names it already, the empty file just made is removed and the
        // number steps on.
        if (ReserveFile(t.path)) {
            if (!Named(*db, *def, imagefile, t.path)) break;
            QFile::remove(t.path);
        }
        const QString next = StepFileNumber(name, 1);
        if (next == QLatin1String("error"))
            throw Error(58, QStringLiteral("%1 is taken, and the name has no serial number to "
                                           "step.").arg(t.path));
        name = next;
    }
    Outcome out;
    out.target = t.path;
    // The filing is noted in the archive's journal first, as the entry window notes it: a
    // filing cut short is undone by the next filing into this folder.
    PendingFiling pending;
    const bool journal = true;
    try {
        if (journal) {
            pending.target = t.path;
            pending.reserved = true;
            pending.source = r.image;
            pending.table = def->Name();
            pending.field = def->Field(imagefile).Name;
            FilingJournal::Begin(*db, pending);
        }
        RemoveStaleTemporaries(t.path);
        FilingStep("journaled");
        WriteTarget(r, t, scan.get());
        FilingStep("written");
        // Imagefile joins the values last. With --set Sender=Ann the statement has the columns
        // Sender, Imagefile and two marks, bound in that same order.
        values.append({imagefile, t.path});
        QStringList names, marks;
        QVariantList params;
        for (const auto& [at, value] : values) {
            names << SqlText::QuoteName(def->Field(at).Name);
            marks << QStringLiteral("?");
            params << value;
        }
        // The record and the end of the journal entry commit together. Apart, a stop between them
        // could leave a saved record whose filing still counts as cut short, and recovery would
        // undo it.
        db->InTransaction([&] {
            db->Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(SqlText::QuoteName(def->Name()), names.join(QLatin1String(", ")),
                                 marks.join(QLatin1String(", "))),
                        params);
            // Read straight after the insert, before Finish works on the same database.
            out.record = db->LastInsertRowid();
            if (journal) FilingJournal::Finish(*db, pending.id);
        });
    } catch (...) {
        // The file goes first and the journal entry second, so a stop between the two still leaves
        // the entry for recovery. An id of zero means nothing was noted. An error while closing
        // the entry is ignored, so the caller gets the original one.
        QFile::remove(t.path); // this filing's own file, never another's
        if (journal && pending.id) IgnoreErrors([&] { FilingJournal::Finish(*db, pending.id); });
        throw;
    }
    // Auto-Del once the record names the filed file, which has been read back.
    if (r.autoDelete && !SameFile(r.image, t.path)) {
        // The record is already saved, so a failure here does not fail the filing; its text is
        // handed back in sourceKept.
        const Error e = CatchError([&] {
            // A scan of three pages keeps its last two, and a single page takes the file with it.
            // A copy format filed the whole file, so it counts as 1 and the source is deleted
            // whole.
            const int pages = scan ? Codecs::Open(r.image)->PageCount() : 1;
            if (pages > 1) RemovePage(r.image, 0);
            else DeleteSource(r.image);
        });
        out.sourceKept = e.text();
    }
    return out;
}
} // namespace FileScan
