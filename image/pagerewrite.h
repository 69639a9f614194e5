#pragma once
// Rewriting a multi-page TIFF, DCX or PDF file so that it keeps some of its pages in a new
// order. The new file is built beside the target under a temporary name (AtomicFile), its
// unchanged pages copied without decoding them (the compressed TIFF strips or tiles, the
// PCX pages of a DCX file, the page objects of a PDF, as they are), flushed to the disk and
// read back; only when it holds exactly the listed pages is it renamed over the target. Any failure leaves the
// target byte for byte as it was and throws Error.
#include <QString>
#include <QVector>
#include <functional>

// The number of pages of a TIFF, DCX or PDF file as RewritePages counts them. Throws Error
// when the file is missing or is neither.
int MultiPageCount(const QString& file);

// Rewrites file to hold, in this order, the pages listed (0-based page numbers of the
// file as it is; a page may be listed more than once). Throws Error when the list is
// empty or names a page the file does not have (the message counts pages from 1, as the
// user does), when the file is not TIFF, DCX or PDF, when
// it cannot be written or when the new file does not read back as listed.
void RewritePages(const QString& file, const QVector<int>& pages);
// The same; beforeReplacing runs once the new file holds the listed pages and has read
// back, just before it replaces file. When it throws, file is left as it was and the
// exception passes on.
void RewritePages(const QString& file, const QVector<int>& pages,
                  const std::function<void()>& beforeReplacing);

// Removes page index (0-based) from file, keeping the other pages in their order. A file
// keeps at least one page: removing its only page throws Error (delete the file instead).
void RemovePage(const QString& file, int index);
