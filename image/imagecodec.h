#pragma once
// The image codecs behind the image component: each format behind one backend
// with feature flags. Pages are held in their native depth: a bilevel page as a
// 1-bit QImage::Format_Mono (when its colours are black and white, index 0 is
// white and 1 black), palette pages as Indexed8, grey as Grayscale8 (16-bit TIFF
// grey as Grayscale16), colour as RGB888/RGB32 (ARGB32 with alpha). Every
// failure throws Error.
#include <QImage>
#include <QString>
#include <memory>

struct ImagePage {
    QImage image;         // native depth; for a drawn page its rendering at 150 dpi
    double dpiX = 0;      // 0 when the file gives no resolution
    double dpiY = 0;
    int colorCount = 0;   // 2 bilevel, 16, 256, or 16777216 for true colour
    int bitsPerPixel = 0; // as stored in the file (1, 2, 4, 8, 16, 24, 32, 48)
    bool drawn = false;   // a vector image (WMF, EPS): the image holds a rendering
    // Empty, or what of a damaged page could not be decoded (such parts are white),
    // for the caller to tell the user: the page is shown as far as it was read.
    QString damage;
};

// What a page is, without its pixels.
struct PageFacts {
    int width = 0, height = 0; // as shown (after the file's orientation)
    double dpiX = 0, dpiY = 0;
    int colorCount = 0;
    int bitsPerPixel = 0; // as stored, or the image's depth when the file gives none
    bool drawn = false;
};

// Opened file: page count known at once, pages decoded on demand. A source
// reflects the file as it was opened: after appending to the file, open it again.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual QString Format() const = 0; // "TIFF", "DCX", "PCX", "BMP", "JPEG", "PNG", "GIF", "TGA", "IMG", "WMF", "EPS", "PDF"
    virtual int PageCount() const = 0;
    virtual ImagePage ReadPage(int page) = 0; // 0-based; throws Error outside 0..PageCount()-1
    // The facts of a page as ReadPage would give them; formats that can tell them from
    // their headers do so without decoding the pixels.
    virtual PageFacts Facts(int page) { return FactsOf(ReadPage(page)); }
    // Pages drawn from a description at any size (PDF pages that are not stored scans)
    // after ReadPage read them: whether `page` is one, and that page drawn again with
    // `size` pixels for the whole of it, only the pixels of `area`, on white, as
    // Format_RGB32. Other pages are pixels as stored: false, and a null image.
    virtual bool Redrawable(int page) { return (void)page, false; }
    virtual QImage Redraw(int page, const QSize& size, const QRect& area) {
        return (void)page, (void)size, (void)area, QImage();
    }
    static PageFacts FactsOf(const ImagePage& p) {
        PageFacts f;
        f.width = p.image.width();
        f.height = p.image.height();
        f.dpiX = p.dpiX;
        f.dpiY = p.dpiY;
        f.colorCount = p.colorCount;
        f.bitsPerPixel = p.bitsPerPixel > 0 ? p.bitsPerPixel : p.image.depth();
        f.drawn = p.drawn;
        return f;
    }
};

struct CodecFeatures {
    bool read = false;
    bool write = false;
    bool multiPage = false; // append adds a page
};

namespace Codecs {
// The largest page the codecs decode, in pixels; larger pages are refused with a clear error.
constexpr qint64 MaxPixels = 20000LL * 20000LL;

// Opens a file by its contents (not its extension). Throws Error: 53 missing file,
// 321 unreadable or unsupported format, 31036 corrupt or truncated data, 7 too large.
std::unique_ptr<ImageSource> Open(const QString& path);

// Features of a format named by a file extension ("tif", "dcx", "gif", ...).
CodecFeatures Features(const QString& extension);

// Writes one page to path in the format of the extension (or formatExtension when given).
// append: add the page to a multi-page file (a missing file is created); for single-page
// formats append replaces the file. A new file is written beside the target and renamed
// over it; a failed append leaves the file as it was. Throws Error on failure.
void WritePage(const QString& path, const ImagePage& page, bool append,
               const QString& formatExtension = QString());

// Copies page `page` of the TIFF file src into dst (appending or writing anew) without
// decoding its image data. Throws Error.
void CopyTiffPage(const QString& src, int page, const QString& dst, bool append);
} // namespace Codecs
