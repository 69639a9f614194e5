#include "tools/scancommand.h"
#include "scan/scanbatch.h"
#include "scan/scanner.h"
#include "system/error.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

void Print(FILE* to, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Ctrl-C (or a terminating signal) cancels the scan: the sheets completed are kept.
std::atomic<bool> interrupted{false};
extern "C" void Interrupt(int) {
    interrupted = true;
}

int UsageError(const QString& why) {
    Print(stderr, why);
    std::fputs("usage:\n" FILOMAT_SCAN_USAGE, stderr);
    return 2;
}

// --list: the devices SANE finds, then what the chosen one (the first without
// --device) offers, one kind a line, for the program's Scan dialog and for scripts.
int ListCommand(const QStringList& args) {
    QString device;
    if (args.size() == 3 && args[1] == QLatin1String("--device"))
        device = args[2];
    else if (args.size() != 1)
        return UsageError(QStringLiteral("scan --list takes only --device NAME."));
    const Error failure = CatchError([&] {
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

} // namespace

int ScanCommand(const QStringList& args) {
    if (!args.isEmpty() && args[0] == QLatin1String("--list")) return ListCommand(args);
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("scan: name the folder to scan into."));
    const QString dir = args[0];
    ScanSettings settings;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return UsageError(QStringLiteral("scan: %1 needs a value.").arg(a));
        const QString v = args[++i];
        if (a == QLatin1String("--device")) {
            settings.device = v;
        } else if (a == QLatin1String("--source")) {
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
        } else if (a == QLatin1String("--option")) {
            const qsizetype eq = v.indexOf(QLatin1Char('='));
            settings.options.append(eq < 0 ? qMakePair(v, QString())
                                           : qMakePair(v.left(eq), v.mid(eq + 1)));
        } else {
            return UsageError(QStringLiteral("scan: unknown option %1.").arg(a));
        }
    }
    std::signal(SIGINT, Interrupt);
    std::signal(SIGTERM, Interrupt);
    ScanBatchResult result;
    const Error failure = CatchError([&] {
        result = ScanIntoFolder(dir, settings,
                                {[] { return !interrupted.load(); },
                                 {},
                                 [](const QString& file, bool blank) {
                                     // A blank page's line says so after a tab.
                                     Print(stdout, blank ? file + QStringLiteral("\tblank page")
                                                         : file);
                                 }});
    });
    if (failure.number() != 0) {
        Print(stderr, failure.text());
        return 1;
    }
    const QString names =
        result.files.isEmpty() ? QString()
        : result.files.size() == 1
            ? QStringLiteral(" (%1)").arg(QFileInfo(result.files.first()).fileName())
            : QStringLiteral(" (%1 to %2)")
                  .arg(QFileInfo(result.files.first()).fileName(),
                       QFileInfo(result.files.last()).fileName());
    Print(stdout,
          QStringLiteral("%1 %2 scanned into %3%4")
              .arg(result.files.size())
              .arg(result.files.size() == 1 ? QStringLiteral("sheet") : QStringLiteral("sheets"),
                   QDir::toNativeSeparators(dir), names));
    if (!result.blank.isEmpty()) {
        QStringList blank;
        for (const QString& f : result.blank)
            blank << QFileInfo(f).fileName();
        Print(stdout, QStringLiteral("%1 %2: %3")
                          .arg(blank.size())
                          .arg(blank.size() == 1 ? QStringLiteral("blank page")
                                                 : QStringLiteral("blank pages"),
                               blank.join(QStringLiteral(", "))));
    }
    if (!result.complete) {
        Print(stderr, result.errorText);
        return 1;
    }
    return 0;
}
