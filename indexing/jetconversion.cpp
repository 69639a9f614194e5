/*
 * Leads the user from a Jet file to a new archive: a question, a name, a second question if that
 * name is taken, the import under a progress dialog, then the report. Each refusal on the way
 * returns a null string before Import has run. After Import the report is shown in either case,
 * and its written flag decides whether the caller gets a path.
 */
#include "jetconversion.h"

#include "widgets/dialogs.h"
#include "system/error.h"
#include "archive/jetimport.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <climits>

bool IsJetFile(const QString& path) {
    return JetImport::IsJetFile(path);
}

QString OfferJetConversion(const QString& path, QWidget* parent) {
    const QFileInfo source(path);
    if (Dialogs().MsgBox(source.fileName() +
                             QStringLiteral(" is an Access database. Convert it to a Filomat "
                                            "archive?"),
                         MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
        return QString();
    bool cancelled = false;
    QString target = Dialogs().InputBox(
        QStringLiteral("Name of the new archive:"), QStringLiteral("Convert"),
        source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral("-archive.MDB")),
        &cancelled);
    if (cancelled || target.trimmed().isEmpty()) return QString();
    // A bare name lands beside the source and an absolute path stays as typed: "old" for
    // C:/data/x.mdb becomes C:/data/old and then C:/data/old.MDB. The ending is added before the
    // existence check, so the replace question is about the file that would be written.
    target = source.absoluteDir().absoluteFilePath(target.trimmed());
    // Database selection lists only .MDB files: a name without the ending gets it.
    if (!target.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        target += QStringLiteral(".MDB");
    JetImport::Options options;
    if (QFileInfo::exists(target)) {
        if (Dialogs().MsgBox(target + QStringLiteral(" already exists. Replace it?"),
                             MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes)
            return QString();
        options.replace = true;
    }
    // The range 0 to 0 shows a busy bar until the first progress call sets a maximum.
    QProgressDialog progress(QStringLiteral("Converting %1 ...").arg(source.fileName()),
                             QStringLiteral("Cancel"), 0, 0, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Import calls this while it runs; false tells it that the user pressed Cancel. Since the
    // dialog is modal, setValue also processes events, which is how the click on Cancel gets
    // noticed.
    options.progress = [&](qint64 done, qint64 total) {
        progress.setMaximum(int(qMin<qint64>(total, INT_MAX)));
        progress.setValue(int(qMin(done, total)));
        return !progress.wasCanceled();
    };
    const JetImport::Report report = JetImport::Import(path, target, options);
    progress.reset();
    QStringList lines = report.Lines();
    // A longer report keeps its first 24 lines and its last. With 40 lines the note between them
    // says 16 more, which counts the last line too.
    constexpr int kShown = 25;
    if (lines.size() > kShown)
        lines = lines.mid(0, kShown - 1)
                << QStringLiteral("... and %1 more lines").arg(lines.size() - kShown + 1)
                << lines.last();
    Dialogs().MsgBox(lines.join(QLatin1Char('\n')), MsgButtons::OK,
                     report.NothingLost() ? MsgIcon::Information : MsgIcon::Exclamation);
    return report.written ? target : QString(); // a damaged source is not written in part
}
