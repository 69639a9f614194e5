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

// Writes the listed pages of the TIFF file src (0-based, in this order, a page may be
// listed more than once; an empty list means every page in its order) as a new TIFF file dst, through a temporary file beside dst that
// replaces it once it has read back as listed; each page is copied as RewritePages copies
// it (compressed data as it is, every tag, PageNumber renumbered). src is only read. Throws
// Error as RewritePages does; dst is then left as it was.
void CopyTiffPages(const QString& src, const QVector<int>& pages, const QString& dst);
// Whether file starts as a TIFF file does (false when it cannot be read).
bool IsTiffFile(const QString& file);

// Removes page index (0-based) from file, keeping the other pages in their order. A file
// keeps at least one page: removing its only page throws Error (delete the file instead).
void RemovePage(const QString& file, int index);
