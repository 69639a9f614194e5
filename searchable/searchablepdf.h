#pragma once
// Pages written as a searchable PDF: each page kept losslessly (bilevel as CCITT G4) with
// an invisible text layer of the words the OCR workers (filomat-ocr-worker, through the
// full-text index's reader: the same limits and straightening) read on it. The reading
// runs in those processes while the caller's event loop turns, so a window stays live,
// shows the progress and may cancel; nothing is written until every page is read.
#include "image/imagecodec.h"

#include <QString>
#include <QVector>
#include <functional>

class FullTextReader;

class SearchablePdf {
public:
    explicit SearchablePdf(QString languages = QStringLiteral("eng"));
    ~SearchablePdf();

    // Called before each page is read: the page (1-based) and the count.
    void SetProgress(std::function<void(int page, int count)> progress);
    // The OCR worker to start ("" for the one beside this program or installed).
    void SetWorker(const QString& worker);

    // Reads the pages' text, then writes them into path: a new PDF, or after the pages of
    // the PDF there when append (beside the target, read back, renamed over it). Returns
    // false when cancelled, the target untouched. Throws Error, the target as it was,
    // when a page cannot be read (a missing language named with its package) or written.
    bool Write(const QString& path, const QVector<ImagePage>& pages, bool append);
    // From the event loop while Write reads: it ends at once and returns false.
    void Cancel();
    bool Running() const { return reader_ != nullptr; }

    SearchablePdf(const SearchablePdf&) = delete;
    SearchablePdf& operator=(const SearchablePdf&) = delete;

private:
    QString languages_, worker_;
    std::function<void(int, int)> progress_;
    FullTextReader* reader_ = nullptr; // while Write reads
    bool cancelled_ = false;
};

// Languages as Tesseract names them, joined by '+' ("eng+deu"); blanks around are
// dropped. Throws Error for anything else, so that no odd text reaches the workers.
QString CheckedLanguages(const QString& languages);
