#include "searchable/searchablepdf.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextreader.h"
#include "image/codecs/pdfformat.h"
#include "system/error.h"
#include "system/staletemp.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// The private folders of the pages being read: ".filomat-ocr-PID-XXXXXX".
const QString WorkFolderTag = QStringLiteral("ocr");
} // namespace

QString CheckedLanguages(const QString& languages) {
    const QString l = languages.trimmed();
    static const QRegularExpression names(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(/[A-Za-z0-9_]+)?(\\+[A-Za-z][A-Za-z0-9_]*(/[A-Za-z0-9_]+)?)*$"));
    if (!names.match(l).hasMatch())
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("'%1' names no recognition language: give Tesseract's "
                                   "names joined by +, for example eng+deu.")
                        .arg(languages));
    return l;
}

SearchablePdf::SearchablePdf(QString languages) : languages_(std::move(languages)) {}

SearchablePdf::~SearchablePdf() = default;

void SearchablePdf::SetProgress(std::function<void(int, int)> progress) {
    progress_ = std::move(progress);
}

void SearchablePdf::SetWorker(const QString& worker) {
    worker_ = worker;
}

void SearchablePdf::Cancel() {
    cancelled_ = true;
    if (reader_) reader_->Cancel();
}

bool SearchablePdf::Write(const QString& path, const QVector<ImagePage>& pages, bool append) {
    cancelled_ = false;
    FullTextOptions options;
    options.languages = CheckedLanguages(languages_);
    options.worker = worker_;
    const int count = int(pages.size());
    // The workers read files and store what they read in an index: the pages go into a
    // TIFF (losslessly) and an index of their own, in a private folder removed afterwards.
    // Its name carries our process id, so that the next write removes the one of a
    // process killed while reading.
    RemoveStalePrivateFolders(WorkFolderTag);
    QTemporaryDir work(PrivateFolderTemplate(WorkFolderTag));
    if (!work.isValid())
        throw Error(ErrorNumber::PathNotFound,
                    QStringLiteral("No temporary folder for the page text of %1.").arg(path));
    const QString image = work.filePath(QStringLiteral("pages.tif"));
    for (int i = 0; i < count; ++i)
        Codecs::WritePage(image, pages[i], i > 0, QStringLiteral("tif"));
    const QString file = work.filePath(QStringLiteral("pages.mdb"));
    CreateArchive(file, QStringLiteral("Pages"), {{QStringLiteral("Imagefile"), QStringLiteral("TEXT(255)")}});
    std::shared_ptr<Database> db = DefaultWorkspace()->OpenDatabase(file);
    std::unique_ptr<FullTextIndex> index = OpenFullTextIndex(db);
    FullTextReader reader(*index, options);
    if (progress_) progress_(1, count);
    if (cancelled_) return false;
    FullTextProgress result;
    reader_ = &reader;
    try {
        result = reader.Run({image}, [&](const FullTextProgress& p) {
            if (progress_ && p.done < count) progress_(p.done + 1, count);
        });
    } catch (...) {
        reader_ = nullptr;
        throw;
    }
    reader_ = nullptr;
    if (result.failed > 0) {
        QStringList reasons = result.reasons.keys();
        throw Error(ErrorNumber::InvalidProperty,
                    QStringLiteral("The text could not be read, so %1 was not written: %2")
                        .arg(path, reasons.join(QStringLiteral("; "))));
    }
    // Cancelled, or the loop ended before every page was read (the program quitting).
    if (cancelled_ || result.cancelled || result.read < count) return false;
    QVector<PdfFormat::Page> out;
    for (int i = 0; i < count; ++i) {
        PdfFormat::Page page{pages[i], {}};
        for (const PageWord& w : index->Words(image, i))
            page.words.push_back({w.text, QRectF(w.box)});
        out.push_back(std::move(page));
    }
    PdfFormat::Write(path, out, append);
    return true;
}
