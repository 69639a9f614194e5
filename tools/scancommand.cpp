/*
 * Runs the scan command line: it lists devices, writes a separator sheet or scans a batch into a
 * folder, chosen by the first argument. Arguments are checked in full before a scanner is opened
 * or a file written, and a mistake there returns 2. Failures during the work arrive as an Error
 * through CatchError, where number 0 means success, and return 1 with the text on stderr. A batch
 * scan reports through hooks while it runs and prints a summary afterwards. The signal handler and
 * the batch share one flag, which the keepGoing hook reads.
 */
#include "tools/scancommand.h"
#include "image/imagecodec.h"
#include "scan/scanbatch.h"
#include "scan/scanner.h"
#include "scan/separatorsheet.h"
#include "system/atomicfile.h"
#include "system/error.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Flushes after each line, so that a program reading through a pipe gets progress and file names
// as they happen and not when the buffer fills.
void Print(FILE* to, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Ctrl-C (or a terminating signal) cancels the scan: the sheets completed are kept.
std::atomic<bool> interrupted{false};
// Sets the flag and nothing more, because printing or freeing memory is not allowed inside a
// signal handler. The scan stops when keepGoing next reads the flag.
extern "C" void Interrupt(int) {
    interrupted = true;
}

// Returns 2 so that callers can write `return UsageError(...)` and scripts can tell a wrong
// command line from a failed scan, which returns 1.
int UsageError(const QString& why) {
    Print(stderr, why);
    std::fputs("usage:\n" FILOMAT_SCAN_USAGE, stderr);
    return 2;
}

// --list: the devices SANE finds, then what the chosen one (the first without
// --device) offers, one kind a line, for the program's Scan dialog and for scripts.
int ListCommand(const QStringList& args) {
    // Stays empty without --device. args[0] is --list itself, so the only accepted sizes are 1 and
    // 3.
    QString device;
    if (args.size() == 3 && args[1] == QLatin1String("--device"))
        device = args[2];
    else if (args.size() != 1)
        return UsageError(QStringLiteral("scan --list takes only --device NAME."));
    const Error failure = CatchError([&] {
        // The devices are printed before one is opened: if opening fails, the caller still has the
        // list, followed by the error and status 1.
        for (const ScannerDevice& d : Scanner::Devices())
            Print(stdout, QStringLiteral("device %1\t%2").arg(d.name, d.description));
        const Scanner scanner(device);
        Print(stdout, QStringLiteral("sources ") + scanner.Sources().join(QLatin1Char(' ')));
        Print(stdout, QStringLiteral("modes ") + scanner.Modes().join(QLatin1Char(' ')));
        QStringList dpi;
        for (int r : scanner.Resolutions())
            dpi << QString::number(r);
        Print(stdout, QStringLiteral("resolutions ") + dpi.join(QLatin1Char(' ')));
    });
    if (failure.number() == 0) return 0;
    Print(stderr, failure.text());
    return 1;
}

// --separator-sheet FILE: a separator sheet in any format the program writes (a PDF or
// a TIFF to print), its code checked to read back before the file is kept.
int SeparatorSheetCommand(const QStringList& args) {
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("scan --separator-sheet: name the file to write."));
    QString text = QString::fromLatin1(SeparatorSheet::DefaultText);
    int dpi = 300;
    // Options come in pairs from index 2, after --separator-sheet and the file name. A name left
    // without its value, as in `--separator-sheet a.pdf --resolution`, is refused by the check of
    // i + 1.
    for (int i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return UsageError(QStringLiteral("scan: %1 needs a value.").arg(args[i]));
        if (args[i] == QLatin1String("--separator-text")) {
            text = args[i + 1];
        } else if (args[i] == QLatin1String("--resolution")) {
            bool ok = false;
            dpi = args[i + 1].toInt(&ok);
            if (!ok || dpi < 75 || dpi > 1200)
                return UsageError(
                    QStringLiteral("scan: the sheet's resolution is 75 to 1200 dpi."));
        } else {
            return UsageError(
                QStringLiteral("scan --separator-sheet: unknown option %1.").arg(args[i]));
        }
    }
    if (text.isEmpty()) return UsageError(QStringLiteral("scan: the separator text is empty."));
    const Error failure = CatchError([&] {
        ImagePage page;
        page.image = MakeSeparatorSheet(text, dpi);
        // Tests the drawn image in memory first, so a text whose code cannot be read is reported
        // before any file is written.
        if (!IsSeparatorPage(page.image, text))
            throw Error(ErrorNumber::InvalidProperty,
                        QStringLiteral("The separator sheet's code for \"%1\" does not read back; "
                                       "choose a shorter text.")
                            .arg(text));
        page.dpiX = page.dpiY = dpi;
        page.bitsPerPixel = 1;
        // Written beside its name and kept only when the file itself reads as the sheet.
        AtomicFile::Replace(
            args[1],
            [&](const QString& temp) {
                // The format follows the suffix of the name the user gave, not that of the
                // temporary path.
                Codecs::WritePage(temp, page, false, QFileInfo(args[1]).suffix());
            },
            [&](const QString& temp) {
                // Reads the written file again through the codecs, because the earlier test saw
                // only the image before encoding. Throwing is how this step refuses the file.
                std::unique_ptr<ImageSource> back = Codecs::Open(temp);
                if (back->PageCount() != 1 || !IsSeparatorPage(back->ReadPage(0).image, text))
                    throw Error(
                        ErrorNumber::PermissionDenied,
                        QStringLiteral("%1 did not read back as a separator sheet.").arg(args[1]));
            });
    });
    if (failure.number() == 0) {
        Print(stdout, args[1]);
        return 0;
    }
    Print(stderr, failure.text());
    return 1;
}

QString PageNumbers(const QList<int>& pages) {
    QStringList n;
    for (int p : pages)
        n << QString::number(p);
    return n.join(QStringLiteral(", "));
}

// The note after a file's name: "blank page" for a blank sheet of its own; for a
// document "3 pages" and, when it has them, "blank page 2" or "blank pages 2, 3".
QString Note(const ScannedFile& f) {
    // An ordinary single page gets an empty note, which tells the fileWritten hook to print the
    // name alone.
    if (f.pages == 1) return f.blankPages.isEmpty() ? QString() : QStringLiteral("blank page");
    QString note = QStringLiteral("%1 pages").arg(f.pages);
    if (!f.blankPages.isEmpty())
        note += QStringLiteral(", %1 %2").arg(
            f.blankPages.size() == 1 ? QStringLiteral("blank page") : QStringLiteral("blank pages"),
            PageNumbers(f.blankPages));
    return note;
}

// Adds "s" for every count but 1: "0 sheets", "1 sheet", "2 sheets". It suits only words with a
// regular plural.
QString Plural(int n, const char* one) {
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(one), n == 1 ? "" : "s");
}

// Brings its own leading space and brackets, so the summary can append it directly and an empty
// list leaves no trace. Longer lists show just the first and last names, in list order.
QString Names(const QStringList& files) {
    if (files.isEmpty()) return QString();
    if (files.size() == 1) return QStringLiteral(" (%1)").arg(QFileInfo(files.first()).fileName());
    return QStringLiteral(" (%1 to %2)")
        .arg(QFileInfo(files.first()).fileName(), QFileInfo(files.last()).fileName());
}

} // namespace

int ScanCommand(const QStringList& args) {
    if (!args.isEmpty() && args[0] == QLatin1String("--list")) return ListCommand(args);
    if (!args.isEmpty() && args[0] == QLatin1String("--separator-sheet"))
        return SeparatorSheetCommand(args);
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("scan: name the folder to scan into."));
    const QString dir = args[0];
    ScanSettings settings;
    Separation separation;
    bool progress = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // The two switches without a value are handled before the check for a following argument,
        // so either may stand last on the line.
        if (a == QLatin1String("--separate")) {
            separation.on = true;
            continue;
        }
        if (a == QLatin1String("--progress")) {
            progress = true;
            continue;
        }
        if (i + 1 >= args.size())
            return UsageError(QStringLiteral("scan: %1 needs a value.").arg(a));
        // Takes the next argument whatever it looks like and steps past it: in `--device
        // --progress`, "--progress" becomes the device name.
        const QString v = args[++i];
        if (a == QLatin1String("--device")) {
            settings.device = v;
        } else if (a == QLatin1String("--source")) {
            // Case is ignored in the comparison, but the value is passed on as typed.
            if (!QStringList{"Flatbed", "ADF", "Duplex"}.contains(v, Qt::CaseInsensitive))
                return UsageError(QStringLiteral("scan: the source is Flatbed, ADF or Duplex."));
            settings.source = v;
        } else if (a == QLatin1String("--mode")) {
            if (!QStringList{"Lineart", "Gray", "Color"}.contains(v, Qt::CaseInsensitive))
                return UsageError(QStringLiteral("scan: the mode is Lineart, Gray or Color."));
            settings.mode = v;
        } else if (a == QLatin1String("--resolution")) {
            bool ok = false;
            settings.resolution = v.toInt(&ok);
            if (!ok || settings.resolution <= 0)
                return UsageError(QStringLiteral("scan: the resolution is a number of dpi."));
        } else if (a == QLatin1String("--separator-text")) {
            if (v.isEmpty())
                return UsageError(QStringLiteral("scan: the separator text is empty."));
            // Giving a text switches separation on by itself; --separate is needed only to use the
            // default text.
            separation.on = true;
            separation.text = v;
        } else if (a == QLatin1String("--option")) {
            // Splits at the first equals sign, so "a=b=c" gives "a" and "b=c", and a name without
            // one gets an empty value. Repeated options are all kept, in the order given.
            const qsizetype eq = v.indexOf(QLatin1Char('='));
            settings.options.append(eq < 0 ? qMakePair(v, QString())
                                           : qMakePair(v.left(eq), v.mid(eq + 1)));
        } else {
            return UsageError(QStringLiteral("scan: unknown option %1.").arg(a));
        }
    }
    // Installed only once the arguments are accepted, just before the scan; until then Ctrl-C ends
    // the program as usual.
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    ScanBatchResult result;
    ScanBatchHooks hooks;
    hooks.keepGoing = [] { return !interrupted.load(); };
    if (progress)
        hooks.sheetScanned = [](int sheet) {
            Print(stdout, QStringLiteral("sheet %1 scanned").arg(sheet));
        };
    // A tab separates the name from its note, so a script can cut the line there even when the
    // name contains spaces.
    hooks.fileWritten = [](const ScannedFile& f) {
        const QString note = Note(f);
        Print(stdout, note.isEmpty() ? f.file : f.file + QLatin1Char('\t') + note);
    };
    // A scan can fail in two ways. An Error thrown out of ScanIntoFolder ends here without a
    // summary; a batch that returns with complete unset still gets its summary below, then its
    // error text and status 1.
    const Error failure =
        CatchError([&] { result = ScanIntoFolder(dir, settings, hooks, separation); });
    if (failure.number() != 0) {
        Print(stderr, failure.text());
        return 1;
    }
    const QString where = QDir::toNativeSeparators(dir);
    // With separation a file is a document that may hold several pages, so sheets and documents
    // are counted apart. Without it the number of files serves as the number of sheets.
    if (separation.on)
        Print(stdout, QStringLiteral("%1 scanned into %2: %3%4, %5")
                          .arg(Plural(result.sheets, "sheet"), where,
                               Plural(int(result.files.size()), "document"), Names(result.files),
                               Plural(result.separators, "separator sheet")));
    else
        Print(stdout,
              QStringLiteral("%1 scanned into %2%3")
                  .arg(Plural(int(result.files.size()), "sheet"), where, Names(result.files)));
    // Holds one entry for each blank page, not each file: a document with blank pages 2 and 3 adds
    // two entries, and the count printed is 2.
    QStringList blank;
    for (const ScannedFile& f : result.scanned) {
        const QString name = QFileInfo(f.file).fileName();
        if (f.blankPages.isEmpty()) continue;
        if (f.pages == 1)
            blank << name;
        else
            for (int p : f.blankPages)
                blank << QStringLiteral("%1 page %2").arg(name).arg(p);
    }
    if (!blank.isEmpty())
        Print(stdout, QStringLiteral("%1: %2").arg(Plural(int(blank.size()), "blank page"),
                                                   blank.join(QStringLiteral(", "))));
    if (!result.complete) {
        Print(stderr, result.errorText);
        return 1;
    }
    return 0;
}
