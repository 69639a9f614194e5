/*
 * Fills an archive's full-text index from its scanned images and searches that index. Each command
 * first pulls its named options out of a copy of the arguments, so what is left is positional and
 * a usage error is found before an archive is opened. Ocr lets Images collect the paths the
 * records name, then hands them to one FullTextReader on the index, which reports back through
 * ShowProgress. Search opens the archive read-only and puts one query to the index.
 */
#include "archiveocr.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextreader.h"
#include "archive/sqltext.h"
#include "system/error.h"

#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace ArchiveOcr {
namespace {
// Takes "--name VALUE" out of args; false when the value is missing.
bool TakeOption(QStringList& args, const QString& name, QString& value) {
    const qsizetype i = args.indexOf(name);
    // An absent option is no error and leaves value alone, so what the caller put there is the
    // default.
    if (i < 0) return true;
    if (i + 1 >= args.size()) return false;
    value = args[i + 1];
    // Name and value go together, or the value would be counted as a positional argument.
    args.remove(i, 2);
    return true;
}

// The images every record of `table` (or of every table with an Imagefile field) names.
QStringList Images(Database& db, const QString& table) {
    QStringList images;
    const QStringList tables = table.isEmpty() ? db.TableNames() : QStringList{table};
    for (const QString& name : tables) {
        QString field;
        const auto def = db.TableDefByName(name);
        for (const FieldInfo& f : def->Fields())
            if (f.Name.compare(QLatin1String("Imagefile"), Qt::CaseInsensitive) == 0) field = f.Name;
        if (field.isEmpty()) {
            // A missing field is an error only for a table the user named; in a walk over all
            // tables such a table is just passed over.
            if (!table.isEmpty())
                throw Error(3265, QStringLiteral("There is no 'Imagefile' field in the %1 table.")
                                      .arg(table.toUpper()));
            continue;
        }
        // Through the engine, so that an archive on a server is read as a file is.
        auto q = db.OpenQuery(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 <> ''")
                                  .arg(SqlText::QuoteName(field), SqlText::QuoteName(name)));
        for (; !q->Eof(); q->MoveNext())
            images.append(q->Text(0));
    }
    return images;
}

void ShowProgress(const FullTextProgress& p) {
    const int width = 30;
    // Whole-number division: 5 of 20 pages fill 7 of the 30 places. A total of 0 must not reach
    // the division.
    const int filled = p.total > 0 ? p.done * width / p.total : 0;
    std::fprintf(stderr, "\r[%s%s] %d/%d pages", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(width - filled), '.').c_str(), p.done, p.total);
    std::fflush(stderr);
}
} // namespace

int Ocr(const QStringList& arguments, QTextStream& out) {
    QStringList args = arguments;
    QString table, jobs, languages = QStringLiteral("eng"), seconds, memory;
    if (!TakeOption(args, QStringLiteral("--table"), table) ||
        !TakeOption(args, QStringLiteral("--jobs"), jobs) ||
        !TakeOption(args, QStringLiteral("--lang"), languages) ||
        !TakeOption(args, QStringLiteral("--page-seconds"), seconds) ||
        !TakeOption(args, QStringLiteral("--memory-mb"), memory) || args.size() != 1)
        return 2;
    FullTextOptions options;
    options.languages = languages;
    // ok is tested before each later conversion because toInt overwrites it: after a bad --jobs, a
    // good --memory-mb would set it back to true.
    bool ok = true;
    if (!jobs.isEmpty()) options.jobs = jobs.toInt(&ok);
    if (ok && !seconds.isEmpty()) options.pageSeconds = seconds.toInt(&ok);
    if (ok && !memory.isEmpty()) options.memoryMb = memory.toInt(&ok);
    if (!ok || options.jobs < 0 || options.pageSeconds < 0 || options.memoryMb < 0) return 2;
    auto db = DefaultWorkspace()->OpenDatabase(args[0]);
    const QStringList images = Images(*db, table);
    auto index = OpenFullTextIndex(db);
    FullTextReader reader(*index, options);
    // The bar redraws itself with carriage returns, which would only clutter a redirected stderr.
    const bool terminal = isatty(fileno(stderr)) != 0;
    const FullTextProgress result = reader.Run(images, terminal ? ShowProgress : nullptr);
    // ShowProgress leaves the cursor on the bar's line, so the line is ended here.
    if (terminal && result.total > 0) std::fputc('\n', stderr);
    out << FullTextSummary(result) << "\n";
    return result.failed > 0 ? 1 : 0;
}

int Search(const QStringList& arguments, QTextStream& out) {
    QStringList args = arguments;
    QString table, limit = QStringLiteral("50");
    if (!TakeOption(args, QStringLiteral("--table"), table) ||
        !TakeOption(args, QStringLiteral("--limit"), limit) || args.size() < 2)
        return 2;
    bool ok = false;
    const int count = limit.toInt(&ok);
    if (!ok || count <= 0) return 2;
    auto db = DefaultWorkspace()->OpenDatabase(args.takeFirst(), false, true);
    auto index = OpenFullTextIndex(db);
    // The remaining words are joined by blanks, so a query reads the same with or without shell
    // quotes around it.
    const QVector<TextHit> hits = index->Search(args.join(QLatin1Char(' ')), table, count);
    for (const TextHit& hit : hits)
        out << hit.image << "\t" << hit.page + 1 << "\t" << hit.snippet << "\n";
    return hits.isEmpty() ? 1 : 0;
}
} // namespace ArchiveOcr
