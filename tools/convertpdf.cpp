/*
 * Reads the chosen pages of an image file into memory and writes them as one PDF, through
 * SearchablePdf when a text layer is wanted and through PdfFormat otherwise.
 */
#include "tools/convertpdf.h"

#include "image/codecs/pdfformat.h"
#include "image/imagecodec.h"
#include "searchable/searchablepdf.h"
#include "system/error.h"

namespace ConvertPdf {

void Write(const QString& src, const QString& dst,
           const std::function<std::vector<int>(int count)>& listed, bool ocr,
           const QString& languages) {
    std::unique_ptr<ImageSource> source = Codecs::Open(src);
    const std::vector<int> pages = listed(source->PageCount());
    QVector<ImagePage> read;
    for (int p : pages) {
        // Every page is checked and read before dst is written, so a bad number leaves no output.
        // The message counts from 1: index 3 of a three-page file is reported as page 4.
        if (p < 0 || p >= source->PageCount())
            throw Error(ErrorNumber::InvalidProperty,
                        QStringLiteral("Invalid page number %1: %2 has %3 page(s).")
                            .arg(p + 1)
                            .arg(src)
                            .arg(source->PageCount()));
        read.push_back(source->ReadPage(p));
    }
    if (ocr) {
        // Only a cancel could end it early, and the tool has none: Ctrl-C ends the process.
        SearchablePdf(languages).Write(dst, read, false);
        return;
    }
    QVector<PdfFormat::Page> out;
    for (ImagePage& page : read)
        out.push_back({std::move(page), {}});
    PdfFormat::Write(dst, out, false);
}

} // namespace ConvertPdf
