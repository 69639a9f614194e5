#pragma once
// The interface of the PDF module (filomat_pdf): QtPdf reads and renders PDF files, qpdf
// writes them. The module is a library of its own, loaded the first time a PDF is met,
// so that nothing else starts with QtPdf or qpdf loaded. Failures cross the boundary as
// a Status, never as an exception.
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <cmath>
#include <memory>

namespace PdfModule {
constexpr int InterfaceVersion = 3;

struct Status {
    int number = 0; // 0, or the error number the caller raises
    QString text;   // what went wrong, without the file's name
    bool ok() const { return number == 0; }
};

// The pixels of a page of pt points drawn at dpi, rounded up as poppler's tools do.
inline QSize PixelSize(const QSizeF& pt, double dpi) {
    auto up = [](double v) { return qMax(1, int(std::ceil(v - 1e-6))); };
    return QSize(up(pt.width() * dpi / 72.0), up(pt.height() * dpi / 72.0));
}

class Document {
public:
    virtual ~Document() = default;
    virtual int PageCount() const = 0;
    virtual QSizeF PageSizePoints(int page) const = 0; // 1/72 inch
    // The page drawn with `size` pixels for the whole of it, only the pixels of `area`
    // (inside that size), unpainted parts transparent (Format_ARGB32 or its premultiplied
    // form); a null image with status set on failure. Only `area` is allocated, so a part
    // of a page drawn very large costs no more than the part.
    virtual QImage Render(int page, const QSize& size, const QRect& area, Status* status) = 0;
    // A scanned page (one image over the whole page, with at most invisible text on it):
    // that image as it is stored, with its resolution; a null image for any other page.
    // Bilevel as Format_Mono (index 0 white), grey as Grayscale8, colour as RGB888.
    virtual QImage ScannedImage(int page, double* dpiX, double* dpiY) = 0;
};

struct Word {
    QString text;
    QRectF box; // in the page image's pixels, top-left origin
};

// One page to write: its image, kept losslessly, and the words of an invisible text layer.
struct OutPage {
    QImage image; // Format_Mono (index 0 white), Grayscale8, Indexed8 or colour
    double dpiX = 0, dpiY = 0;
    QByteArray g4;   // the image as CCITT G4 data (MSB first, 0 white), when bilevel
    QByteArray jpeg; // the page's JPEG file, carried over as it is
    QVector<Word> words;
};

struct WriteOptions {
    QString fontFile;   // the glyphless font of the text layer (Tesseract's pdf.ttf)
    QString iccProfile;     // sRGB profile of the output intent (PDF/A)
    QString iccGrayProfile; // a grey one, smaller, for documents of grey and bilevel pages
    QString title;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual int Version() const { return InterfaceVersion; }
    virtual std::unique_ptr<Document> Open(const QString& path, Status* status) = 0;
    // The pages of existing (a PDF file, or none when empty) followed by pages, as PDF bytes.
    virtual Status Write(QByteArray* out, const QString& existing, const QVector<OutPage>& pages,
                         const WriteOptions& options) = 0;
    // The pages of source listed (0-based, in this order, a page listed twice repeated),
    // as PDF bytes; nothing of a page is drawn or coded again.
    virtual Status Rearrange(QByteArray* out, const QString& source, const QVector<int>& pages) = 0;
};
} // namespace PdfModule

// The module's one entry point.
extern "C" PdfModule::Backend* filomat_pdf_backend();
