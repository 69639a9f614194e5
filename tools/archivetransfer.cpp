/*
 * Turns the import and export command lines into calls of JetImport and CsvTable and their results
 * into printed lines and an exit status. Import fixes the locale and the signal handling first,
 * then picks one of two parsers, since the CSV form and the database form accept different
 * options. Both parsers share TakeMap, which may move the loop's index. Export opens its archive
 * read-only and writes the table straight to standard output, past the text stream it was given.
 */
#include "archivetransfer.h"

#include "archive/archivewriter.h"
#include "archive/csvtable.h"
#include "archive/dao.h"
#include "archive/jetimport.h"
#include "system/error.h"

#include <QFile>
#include <QLocale>
#include <optional>

namespace ArchiveTransfer {
namespace {
// The value after an option, or nullopt at the end of the arguments.
std::optional<QString> TakeValue(const QStringList& args, int* i) {
    if (*i + 1 >= args.size()) return std::nullopt;
    // The caller's index moves onto the value, so its loop steps past it: with --table at 0, the
    // name at 1 is returned and the loop goes on at 2.
    return args[++*i];
}

// A --map option: nullopt when args[*i] is none; inside, nullopt when its value is missing.
std::optional<std::optional<QString>> TakeMap(const QStringList& args, int* i) {
    const QString& a = args[*i];
    // A missing value comes back as a filled outer optional around an empty inner one, which the
    // callers tell apart from "not a map" and answer with status 2.
    if (a == QLatin1String("--map")) return TakeValue(args, i);
    // The prefix is six characters long, so "--map=A=B" yields "A=B", the same text the
    // two-argument form gives.
    if (a.startsWith(QLatin1String("--map="))) return std::optional(a.mid(6));
    return std::nullopt;
}

int ImportCsv(const QStringList& args, QTextStream& out) {
    QStringList files;
    QString table, types;
    QVector<JetImport::PathMap> maps;
    bool replace = false;
    auto separator = CsvTable::Separator::Comma;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Import has already found this switch, which may stand anywhere among the arguments.
        if (a == QLatin1String("--from-csv")) continue;
        if (a == QLatin1String("--replace")) {
            replace = true;
        } else if (a == QLatin1String("--tsv")) {
            separator = CsvTable::Separator::Tab;
        } else if (a == QLatin1String("--csv")) {
            separator = CsvTable::Separator::Comma;
        } else if (a == QLatin1String("--table") || a == QLatin1String("--types")) {
            const auto v = TakeValue(args, &i);
            // The reference a still names the option here, although i now stands on its value; the
            // next line relies on that.
            if (!v) return 2;
            (a == QLatin1String("--table") ? table : types) = *v;
        } else if (auto map = TakeMap(args, &i)) {
            if (!*map) return 2;
            maps << JetImport::ParseMap(**map);
        } else if (a.startsWith(QLatin1String("--"))) {
            // An unknown option is refused, not taken for a file name.
            return 2;
        } else {
            files << a;
        }
    }
    if (files.size() != 2 || table.isEmpty() || types.isEmpty()) return 2;
    const auto result = CsvTable::Import(
        files[0], files[1], table, CsvTable::ParseTypes(types, table), separator, replace, maps);
    out << table << ": " << result.rowsRead << " rows read, " << result.rowsWritten << " written\n";
    for (const QString& p : result.problems)
        out << "Not converted: " << p << "\n";
    // A map without a stored count reads as 0 and is warned about too. The warning alone does not
    // change the exit status.
    for (int i = 0; i < maps.size(); ++i)
        if (result.mapUsed.value(i) == 0)
            out << "Warning: the map " << maps[i].from << "=" << maps[i].to << " matched no path\n";
    if (!maps.isEmpty()) out << "Paths unchanged by any map: " << result.pathsUnchanged << "\n";
    out << (result.NothingLost() ? "Nothing was lost.\n"
                                 : "Not everything came over: see the lines above.\n");
    return result.NothingLost() ? 0 : 1;
}
} // namespace

int Import(const QStringList& args, QTextStream& out) {
    // Files in the C form of numbers and dates, whatever the locale of the shell.
    QLocale::setDefault(QLocale::c());
    // Stopped by the user: no half-written file stays beside the target.
    ArchiveWriter::RemoveTemporaryOnSignals();
    // Decided before any parsing: --table and --types are refused below, --partial and
    // --check-images in ImportCsv.
    if (args.contains(QLatin1String("--from-csv"))) return ImportCsv(args, out);
    QStringList files;
    JetImport::Options options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--replace")) {
            options.replace = true;
        } else if (a == QLatin1String("--check-images")) {
            options.checkImages = true;
        } else if (a == QLatin1String("--partial")) {
            options.partial = true;
        } else if (auto map = TakeMap(args, &i)) {
            if (!*map) return 2;
            options.maps << JetImport::ParseMap(**map);
        } else if (a.startsWith(QLatin1String("--"))) {
            return 2;
        } else {
            files << a;
        }
    }
    if (files.size() != 2) return 2;
    const JetImport::Report report = JetImport::Import(files[0], files[1], options);
    for (const QString& line : report.Lines())
        out << line << "\n";
    return report.NothingLost() ? 0 : 1;
}

int Export(const QStringList& args, QTextStream& out) {
    QLocale::setDefault(QLocale::c());
    QStringList names;
    auto separator = CsvTable::Separator::Comma;
    for (const QString& a : args) {
        if (a == QLatin1String("--tsv"))
            separator = CsvTable::Separator::Tab;
        else if (a == QLatin1String("--csv"))
            separator = CsvTable::Separator::Comma;
        else if (a.startsWith(QLatin1String("--")))
            return 2;
        else
            names << a;
    }
    if (names.size() != 2) return 2;
    auto db = DefaultWorkspace()->OpenDatabase(names[0], false, true);
    // Text still buffered in out must leave before a second writer starts on standard output, or
    // the two could come out in the wrong order.
    out.flush();
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly))
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Cannot write the output."));
    CsvTable::Export(*db, names[1], separator, stdoutFile);
    // Buffered data may be written only now, so a full disk or a closed pipe can first show here;
    // without the check the command would return 0.
    if (!stdoutFile.flush())
        throw Error(ErrorNumber::PermissionDenied, QStringLiteral("Cannot write the output."));
    return 0;
}
} // namespace ArchiveTransfer
