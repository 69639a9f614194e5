#include "pagearrangement.h"

#include "system/error.h"
#include "image/pagerewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
[[noreturn]] void CopyFailed(const QString& target, const QString& why) {
    throw Error(ErrorNumber::PermissionDenied,
                QStringLiteral("Cannot write %1: %2").arg(target, why));
}

// Whether two files hold the same bytes, read in pieces.
bool SameBytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly)) return false;
    if (fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        const QByteArray pa = fa.read(1 << 20), pb = fb.read(1 << 20);
        if (pa != pb || pa.isEmpty()) return false;
    }
    return fb.atEnd();
}

// Copies source into target through a file beside it, renamed once read back.
void CopyInto(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) CopyFailed(target, in.errorString());
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) CopyFailed(target, out.errorString());
    while (!in.atEnd()) {
        const QByteArray piece = in.read(1 << 20);
        if (piece.isEmpty() || out.write(piece) != piece.size()) {
            out.cancelWriting();
            CopyFailed(target, out.errorString());
        }
    }
    if (!out.flush()) {
        out.cancelWriting();
        CopyFailed(target, out.errorString());
    }
    if (!out.commit()) CopyFailed(target, out.errorString());
    if (!SameBytes(source, target)) CopyFailed(target, QStringLiteral("the copy differs"));
}
} // namespace

QString SavedCopyPath(const QString& folder, const QString& imageFile) {
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f + QStringLiteral("saveimg.") + imageFile.right(3);
}

QString KeepSavedCopy(const QString& imageFile, const QString& programFolder) {
    if (!QFileInfo(imageFile).isFile())
        throw Error(ErrorNumber::FileNotFound, QStringLiteral("File not found: %1").arg(imageFile));
    QStringList folders;
    if (!programFolder.isEmpty()) folders << programFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) folders << data;
    QString last;
    for (const QString& folder : folders) {
        const QString target = SavedCopyPath(folder, imageFile);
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
    for (int p : pagesFromOne)
        pages.append(p - 1);
    // The copy is made once the new file stands ready, so that a list the file cannot
    // satisfy, or a page that cannot be copied, leaves no copy.
    RewritePages(imageFile, pages, [&] {
        if (!pagesRemoved) return;
        const QString copy = KeepSavedCopy(imageFile, programFolder);
        if (savedCopy) *savedCopy = copy;
    });
}
