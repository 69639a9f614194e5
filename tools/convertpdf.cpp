#include "tools/convertpdf.h"

#include "archive/dao.h"
#include "archive/fulltext.h"
#include "archive/fulltextreader.h"
#include "image/codecs/pdfformat.h"
#include "image/imagecodec.h"
#include "system/error.h"

#include <QDir>
#include <QTemporaryDir>

namespace ConvertPdf {

void Write(const QString& src, const QString& dst,
           const std::function<std::vector<int>(int count)>& listed, bool ocr,
           const QString& languages) {
    std::unique_ptr<ImageSource> source = Codecs::Open(src);
    const std::vector<int> pages = listed(source->PageCount());
    QVector<PdfFormat::Page> out;
    for (int p : pages) {
        if (p < 0 || p >= source->PageCount())
            throw Error(ErrorNumber::InvalidProperty,
                        QStringLiteral("Invalid page number %1: %2 has %3 page(s).")
                            .arg(p + 1)
                            .arg(src)
                            .arg(source->PageCount()));
        out.push_back({source->ReadPage(p), {}});
    }
    if (ocr) {
        // The workers store what they read in an index; a private one in a folder of its
        // own serves here, removed afterwards.
        QTemporaryDir work;
        if (!work.isValid())
            throw Error(ErrorNumber::PathNotFound, QStringLiteral("No temporary folder for the page text."));
        const QString file = work.filePath(QStringLiteral("pages.mdb"));
        CreateArchive(file, QStringLiteral("Pages"), {{QStringLiteral("Imagefile"), QStringLiteral("TEXT(255)")}});
        std::shared_ptr<Database> db = DefaultWorkspace()->OpenDatabase(file);
        std::unique_ptr<FullTextIndex> index = OpenFullTextIndex(db);
        FullTextOptions options;
        options.languages = languages;
        FullTextReader reader(*index, options);
        const QString image = QFileInfo(src).absoluteFilePath();
        const FullTextProgress result = reader.Run({image});
        if (result.failed > 0)
            throw Error(ErrorNumber::InvalidProperty,
                        QStringLiteral("The text of %1 could not be read: %2")
                            .arg(src, FullTextSummary(result)));
        for (int i = 0; i < out.size(); ++i)
            for (const PageWord& w : index->Words(image, pages[size_t(i)]))
                out[i].words.push_back({w.text, QRectF(w.box)});
    }
    PdfFormat::Write(dst, out, false);
}

} // namespace ConvertPdf
