#pragma once
// PDF as an image format: pages drawn at a resolution (300 dpi unless asked otherwise),
// written losslessly with an optional searchable text layer. The work is done by the PDF
// module (image/pdf/), loaded on first use.
#include "image/imagecodec.h"

#include <QRectF>
#include <QString>
#include <QVector>
#include <memory>

namespace PdfFormat {
constexpr double DefaultDpi = 300;
constexpr int MaxPages = 10000;

bool LooksLikePdf(const QByteArray& head);
std::unique_ptr<ImageSource> Open(const QString& path, double dpi = DefaultDpi);

struct Word {
    QString text;
    QRectF box; // in the page's pixels
};
struct Page {
    ImagePage page;
    QVector<Word> words; // an invisible text layer at the words' places
};
// Writes pages into path: a new PDF, or after the pages of the PDF there when append.
// Written beside the target, read back (page count and sizes), then renamed over it;
// on failure the target is as it was. Throws Error.
void Write(const QString& path, const QVector<Page>& pages, bool append);
// Writes into temp the pages of file listed (0-based), unchanged, and reads it back: every
// listed page there, at its size. Throws Error naming file.
void Rearrange(const QString& file, const QVector<int>& pages, const QString& temp);
} // namespace PdfFormat
