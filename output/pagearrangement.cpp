/*
 * Rewrites an image file in a new page order and, when pages are dropped, first keeps a copy of
 * the old file. RewriteArrangement hands RewritePages a callback that runs KeepSavedCopy just
 * before the file is replaced. An Error thrown there stops the rewrite, so the copy must succeed
 * first.
 */
#include "pagearrangement.h"

#include "system/atomicfile.h"
#include "system/error.h"
#include "image/pagerewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
[[noreturn]] void CopyFailed(const QString& target, const QString& why) {
    throw Error(ErrorNumber::PermissionDenied,
                QStringLiteral("Cannot write %1: %2").arg(target, why));
}

// Copies source into target through a file beside it, renamed once read back.
void CopyInto(const QString& source, const QString& target) {
    AtomicFile::ReplaceWithCopy(source, target, [target](int, const QString& reason) {
        CopyFailed(target, reason);
    });
}
} // namespace

QString SavedCopyPath(const QString& folder, const QString& imageFile) {
    QString f = folder;
    // "C:/app" and "scan.tif" give "C:/app/saveimg.tif", with or without a slash at the folder's
    // end.
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f + QStringLiteral("saveimg.") + imageFile.right(3);
}

QString KeepSavedCopy(const QString& imageFile, const QString& programFolder) {
    if (!QFileInfo(imageFile).isFile())
        throw Error(ErrorNumber::FileNotFound, QStringLiteral("File not found: %1").arg(imageFile));
    // The order is the preference: the data folder is tried only after the program's folder has
    // failed or was not given.
    QStringList folders;
    if (!programFolder.isEmpty()) folders << programFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) folders << data;
    QString last;
    for (const QString& folder : folders) {
        const QString target = SavedCopyPath(folder, imageFile);
        // A failure is caught as a value here, so that the loop can go on to the next folder.
        const Error e = CatchError([&] {
            if (!QDir().mkpath(folder)) CopyFailed(target, QStringLiteral("no such folder"));
            CopyInto(imageFile, target);
        });
        if (e.number() == 0 && e.text().isEmpty()) return target;
        last = e.text();
    }
    throw Error(ErrorNumber::PermissionDenied,
                QStringLiteral("No copy of %1 could be kept. %2").arg(imageFile, last));
}

void RewriteArrangement(const QString& imageFile, const QVector<int>& pagesFromOne,
                        bool pagesRemoved, const QString& programFolder, QString* savedCopy) {
    QVector<int> pages;
    pages.reserve(pagesFromOne.size());
    // The list counts from 1 and RewritePages from 0: 3, 1, 2 becomes 2, 0, 1.
    for (int p : pagesFromOne)
        pages.append(p - 1);
    // The copy is made once the new file stands ready, so that a list the file cannot
    // satisfy, or a page that cannot be copied, leaves no copy.
    RewritePages(imageFile, pages, [&] {
        if (!pagesRemoved) return;
        const QString copy = KeepSavedCopy(imageFile, programFolder);
        // Left untouched when no page is removed.
        if (savedCopy) *savedCopy = copy;
    });
}
