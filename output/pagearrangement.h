#pragma once
// Rewriting an image file in the page order of the Renumber/Delete Pages dialog. When
// pages are removed, a copy of the file as it stood ("saveimg." and the last three
// characters of its path) is kept first, in the program's folder or, where that folder
// cannot be written, in the user's data folder: it is then the only copy of the pages
// removed, so without it nothing is rewritten.
#include <QString>
#include <QVector>

// The name of the kept copy in a folder: folder + "saveimg." + the last three characters
// of the image's path.
QString SavedCopyPath(const QString& folder, const QString& imageFile);

// Copies imageFile to "saveimg.xxx" in programFolder, or else in the user's data folder,
// replacing an earlier copy; the copy is written beside its place, read back and only
// then renamed into it. Returns the copy's path. Throws Error when neither place takes it.
QString KeepSavedCopy(const QString& imageFile, const QString& programFolder);

// Rewrites imageFile to hold its pages in the order listed (counted from 1). When
// pagesRemoved, the saved copy is made before the file is replaced (its path in
// *savedCopy). Throws Error, leaving the file as it was, when the copy or any page fails.
void RewriteArrangement(const QString& imageFile, const QVector<int>& pagesFromOne,
                        bool pagesRemoved, const QString& programFolder,
                        QString* savedCopy = nullptr);
