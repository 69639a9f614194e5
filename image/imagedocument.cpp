// The image document: loading and paging, the pixels' edits, the selection, saving and
// drawing. The view (widgets/imageman*) shows it; nothing here needs a widget.
#include "image/imagedocument.h"

#include "image/scaletogrey.h"
#include "system/error.h"

#include <QFileInfo>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

// Quarter and half turns of a bilevel page without leaving 1 bit per pixel.
// Clockwise: 90 maps (x, y) to (H-1-y, x), 270 maps it to (y, W-1-x).
QImage RotateMono(const QImage& in, int angle) {
    // The loops below count the first pixel as the highest bit, so a page with the opposite bit
    // order is converted first.
    const QImage src =
        in.format() == QImage::Format_Mono ? in : in.convertToFormat(QImage::Format_Mono);
    const int w = src.width(), h = src.height();
    const bool quarter = angle != 180;
    QImage out(quarter ? h : w, quarter ? w : h, QImage::Format_Mono);
    if (out.isNull()) return out;
    out.setColorTable(src.colorTable());
    // Only set bits are written later, so the output must start out as zeros.
    out.fill(0);
    const int bytes = (w + 7) / 8;
    if (angle == 180) {
        for (int y = 0; y < h; ++y) {
            const uchar* s = src.constScanLine(y);
            uchar* o = out.scanLine(h - 1 - y);
            for (int x = 0; x < w; ++x)
                if (s[x >> 3] & (0x80 >> (x & 7))) {
                    // Pixel x of a row lands at w - 1 - x: in a row of 10 pixels, x = 0 goes to 9,
                    // which is bit 0x40 of the second byte. Padding bits after the last pixel are
                    // not read.
                    const int ox = w - 1 - x;
                    o[ox >> 3] |= uchar(0x80 >> (ox & 7));
                }
        }
        return out;
    }
    // One source byte column at a time: eight output rows.
    for (int b = 0; b < bytes; ++b) {
        uchar* rows[8];
        int count = 0;
        // The last byte column may be partly padding: a width of 10 gives two rows for b = 1, and
        // count keeps the inner loop from using row pointers that were not set.
        for (int k = 0; k < 8 && b * 8 + k < w; ++k) {
            const int x = b * 8 + k;
            rows[k] = out.scanLine(angle == 90 ? x : w - 1 - x);
            count = k + 1;
        }
        for (int ox = 0; ox < h; ++ox) {
            // The mapping read backwards: output column ox comes from source row H-1-ox at 90
            // degrees and from row ox at 270.
            const int sy = angle == 90 ? h - 1 - ox : ox;
            const uchar v = src.constScanLine(sy)[b];
            // An empty byte sets nothing in any of its output rows, which makes mostly white pages
            // quick to turn.
            if (!v) continue;
            const uchar bit = uchar(0x80 >> (ox & 7));
            for (int k = 0; k < count; ++k)
                if (v & (0x80 >> k)) rows[k][ox >> 3] |= bit;
        }
    }
    return out;
}

// Turns dots per inch into QImage's dots per metre: 300 dpi gives 11811. SetPicture goes the other
// way and rounds, so 11811 comes back as 300. An unknown resolution, 0, leaves the image's own
// value.
QImage WithResolution(QImage img, double dpiX, double dpiY) {
    if (dpiX > 0) img.setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
    if (dpiY > 0) img.setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
    return img;
}

} // namespace

namespace {
int ColourCountOf(const QImage& image) {
    if (image.depth() == 1) return 2;
    if (image.format() == QImage::Format_Indexed8) return int(image.colorCount());
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        return 256;
    return 16777216;
}
} // namespace

bool ForcesTiff(const QString& saveOptions) {
    // Case and spaces do not matter, so "Extension = tif" matches. The whole text must be this one
    // option; anything added to it gives false.
    return saveOptions.toUpper().remove(QLatin1Char(' ')) == QLatin1String("EXTENSION=TIF");
}

ImageDocument::ImageDocument(QObject* parent) : QObject(parent) {}
ImageDocument::~ImageDocument() = default;

void ImageDocument::Fail(int number, const QString& text) {
    // The text is kept before the throw, so that ErrString can still give it after the caller has
    // caught the error.
    errString_ = text;
    throw Error(number, text);
}

QString ImageDocument::ErrString() const {
    return errString_;
}
void ImageDocument::ClearErrString() {
    errString_.clear();
}

void ImageDocument::RequireImage(const char* what) {
    // The word passed in completes the message, as in "There is no image to save."
    if (!HasImage())
        Fail(ImageError::NoImage,
             QStringLiteral("There is no image to %1.").arg(QLatin1String(what)));
}

void ImageDocument::RequirePixels(const char* what) {
    // The missing image is reported first. The same words must fit both messages, which is why
    // callers pass forms such as "be rotated".
    RequireImage(what);
    if (current_.drawn)
        Fail(ImageError::DrawnImage,
             QStringLiteral("A drawn image (%1) cannot %2.").arg(format_, QLatin1String(what)));
}

// Resets all state of the page before either signal goes out, so receivers find an empty document.
// The error text is left alone, and the generation goes on counting rather than starting again.
void ImageDocument::Clear() {
    source_.reset();
    fileName_.clear();
    sourcePath_.clear();
    format_.clear();
    pageCount_ = 0;
    page_ = 0;
    current_ = ImagePage();
    modified_ = false;
    aspect_ = 1000;
    ClearSelection();
    PixelsChanged();
    emit Cleared();
}

void ImageDocument::ShowPage(ImagePage pg, bool keepAspect) {
    // Both checks come before the first change, so a refused page leaves the current one in place.
    // Callers that set page_ or fileName_ beforehand put them back themselves.
    if (pg.image.isNull())
        Fail(31036, QStringLiteral("The page holds no picture that can be shown."));
    // The product is formed in 64 bits: 50000 x 50000 would overflow an int and could slip past
    // the limit.
    if (qint64(pg.image.width()) * pg.image.height() > Codecs::MaxPixels)
        Fail(ImageError::OutOfMemory,
             QStringLiteral("The page of %1 x %2 pixels is too large to be shown.")
                 .arg(pg.image.width())
                 .arg(pg.image.height()));
    current_ = std::move(pg);
    modified_ = false;
    if (!keepAspect) {
        // PCX writers often leave screen sizes in the resolution fields; the opener
        // corrects the aspect of PCX pages itself.
        const bool trusted = format_ != QLatin1String("PCX");
        // The aspect is a ratio in thousandths, 1000 for square pixels. A fax page of 204 x 98 dpi
        // gives 1000 * 98 / 204, rounded to 480. At least 1 is kept, as Rotate divides by it.
        aspect_ = (trusted && current_.dpiX > 0 && current_.dpiY > 0)
                      ? std::max(1, int(std::lround(1000.0 * current_.dpiY / current_.dpiX)))
                      : 1000;
    }
    // The old corners belong to the former page and must be gone before receivers of Changed ask
    // for the selection.
    ClearSelection();
    PixelsChanged();
}

// The common end of the pixel edits. A null result, as QImage gives when memory runs out, is
// refused before the image is replaced. Setting modified_ makes Save encode the pixels instead of
// copying the page from the file.
void ImageDocument::SetPixels(QImage image, bool recount) {
    if (image.isNull() || qint64(image.width()) * image.height() > Codecs::MaxPixels)
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory for the changed image."));
    current_.image = std::move(image);
    if (recount) current_.colorCount = ColourCountOf(current_.image);
    modified_ = true;
    ClearSelection();
    PixelsChanged();
}

void ImageDocument::PixelsChanged() {
    // Counted before the signal, so that a receiver comparing generations already sees the new
    // number.
    ++generation_;
    emit Changed();
}

// Corners may be given in either order and with fractions. Left 10.7 and right 2.2 become columns
// 2 to 10, nine pixels, since both ends belong to the rectangle. The part outside the page is cut
// off, so the result can be empty and callers must check for that.
QRect ImageDocument::Selection() const {
    const QRect page = current_.image.rect();
    if (SelectionIsWholePage()) return page;
    const SelectionCorners& c = corners_;
    const int l = int(std::floor(std::min(c.left, c.right)));
    const int t = int(std::floor(std::min(c.top, c.bottom)));
    const int r = int(std::floor(std::max(c.left, c.right)));
    const int b = int(std::floor(std::max(c.top, c.bottom)));
    return QRect(QPoint(l, t), QPoint(r, b)) & page;
}

bool ImageDocument::SelectionIsWholePage() const {
    const SelectionCorners& c = corners_;
    // Four negative corners stand for no selection, which means the whole page.
    if (c.left < 0 && c.top < 0 && c.right < 0 && c.bottom < 0) return true;
    const int w = current_.image.width(), h = current_.image.height();
    // Corners name pixels and not edges: on a page 100 wide, a right corner of 99 already reaches
    // the end.
    return c.left <= 0 && c.top <= 0 && c.right >= w - 1 && c.bottom >= h - 1;
}

void ImageDocument::ClearSelection() {
    corners_ = SelectionCorners();
}

SelectionCorners ImageDocument::Corners() const {
    return corners_;
}
void ImageDocument::SetCorners(const SelectionCorners& corners) {
    corners_ = corners;
}
void ImageDocument::SetSelection(const QRect& pixels) {
    if (pixels.isEmpty()) {
        ClearSelection();
        return;
    }
    // QRect's right and bottom are the last pixels inside, as the corners need: a rectangle from 0
    // with a width of 10 gives 0 and 9.
    corners_ = {double(pixels.left()), double(pixels.top()), double(pixels.right()),
                double(pixels.bottom())};
}

// Requires source_ to be set; callers check that first. Failures of the codec leave through Fail,
// so the error text is kept as well as thrown.
ImagePage ImageDocument::ReadPage(int p) {
    try {
        return source_->ReadPage(p);
    } catch (const Error& e) {
        // The order of the handlers matters: bad_alloc derives from std::exception and would
        // otherwise be reported as a damaged page.
        Fail(e);
    } catch (const std::bad_alloc&) {
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory for page %1.").arg(p + 1));
    } catch (const std::exception& e) {
        Fail(31036,
             QStringLiteral("Cannot read page %1: %2").arg(p + 1).arg(QString::fromUtf8(e.what())));
    }
}

void ImageDocument::Load(const QString& path, int page) {
    if (path.trimmed().isEmpty()) {
        Clear();
        return;
    }
    // The number asked for is kept, because page is set to 0 when it lies outside the file.
    const int requested = page;
    bool pageOutside = false;
    try {
        std::unique_ptr<ImageSource> src = Codecs::Open(path);
        if (src->PageCount() < 1)
            throw Error(321, QStringLiteral("The file %1 holds no pages.").arg(path));
        pageOutside = page < 0 || page >= src->PageCount();
        if (pageOutside) page = 0;
        // The page is decoded before the document is touched. Should this fail, the handlers below
        // clear the document, so no picture of the former file stays beside the error.
        ImagePage first = src->ReadPage(page);
        // Clear has to come before the new values, which it would wipe. format_ must then be set
        // before ShowPage, which looks at it for the aspect.
        Clear();
        format_ = src->Format();
        pageCount_ = src->PageCount();
        source_ = std::move(src);
        fileName_ = path;
        sourcePath_ = path;
        page_ = page; // before Changed, so that views see the page they are told of
        ShowPage(std::move(first), false);
    } catch (const Error& e) {
        // Cleared first, then reported: Fail throws, so nothing after it would run.
        Clear();
        Fail(e);
    } catch (const std::bad_alloc&) {
        Clear();
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to load %1.").arg(path));
    } catch (const std::exception& e) {
        Clear();
        Fail(321, QStringLiteral("Cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    if (pageOutside) SetPage(requested); // throws the page error; page 1 stays shown
}

QString ImageDocument::FileName() const {
    return fileName_;
}
QString ImageDocument::SourcePath() const {
    return sourcePath_;
}
QString ImageDocument::Format() const {
    return format_;
}
int ImageDocument::PageCount() const {
    return pageCount_;
}
int ImageDocument::Page() const {
    return page_;
}

void ImageDocument::SetPage(int page) {
    // The range is checked before the test for a source, so a pasted picture accepts page 0 alone.
    // Pages count from 0 here but from 1 in the message.
    if (page < 0 || page >= pageCount_)
        Fail(ImageError::InvalidValue, pageCount_ == 0
                                           ? QStringLiteral("There is no image to page through.")
                                           : QStringLiteral("Page %1 is outside the pages 1 to %2.")
                                                 .arg(page + 1)
                                                 .arg(pageCount_));
    if (!source_) return; // a pasted picture: its one page is held
    // Asking for the page already shown does nothing, unless it was edited: then it is read again
    // and the edits are dropped.
    if (page == page_ && !modified_) return;
    // Read before any member changes, so a page that cannot be decoded leaves the document as it
    // was.
    ImagePage read = ReadPage(page);
    // The page and file are the new ones when Changed is emitted; kept if it is refused.
    const int before = page_;
    const QString name = fileName_;
    page_ = page;
    // Rotate empties fileName_. A page fresh from the file has its name again, which also lets
    // Save copy it undecoded.
    fileName_ = sourcePath_;
    try {
        ShowPage(std::move(read), false);
    } catch (...) {
        page_ = before;
        fileName_ = name;
        throw;
    }
}

void ImageDocument::Reload() {
    // A picture without a file cannot be read again; its pixels and edits stay, and receivers are
    // only told to refresh.
    if (!source_) {
        PixelsChanged();
        return;
    }
    ImagePage read = ReadPage(page_);
    const QString name = fileName_;
    fileName_ = sourcePath_;
    try {
        // The aspect is kept here, so a value given through SetAspect survives reading the page
        // again, unlike in SetPage.
        ShowPage(std::move(read), true);
    } catch (...) {
        fileName_ = name;
        throw;
    }
}

bool ImageDocument::HasImage() const {
    return !current_.image.isNull();
}
ImageKind ImageDocument::Kind() const {
    return current_.drawn ? ImageKind::Drawn : ImageKind::Pixels;
}
bool ImageDocument::IsBilevel() const {
    return current_.image.depth() == 1;
}
const ImagePage& ImageDocument::Current() const {
    return current_;
}
int ImageDocument::BitsPerPixel() const {
    if (!HasImage()) return 0;
    // Falls back to the depth in memory when the file's own depth is unknown.
    return current_.bitsPerPixel > 0 ? current_.bitsPerPixel : current_.image.depth();
}
int ImageDocument::ColorCount() const {
    return HasImage() ? current_.colorCount : 0;
}
bool ImageDocument::Modified() const {
    return modified_;
}
quint64 ImageDocument::Generation() const {
    return generation_;
}

int ImageDocument::Aspect() const {
    return aspect_;
}
void ImageDocument::SetAspect(int value) {
    // Rotate turns an aspect into 1000000 / aspect, which stays within these same limits: 1
    // becomes 1000000 and the reverse.
    if (value < 1 || value > 1000000)
        Fail(ImageError::InvalidValue, QStringLiteral("Invalid aspect value %1.").arg(value));
    aspect_ = value;
    // Changed is emitted without a new generation, because the pixels are the same and only their
    // proportions differ.
    emit Changed();
}

void ImageDocument::Invert() {
    RequirePixels("be inverted");
    // QImage shares its data until written to, so current_ stays untouched until SetPixels takes
    // the result.
    QImage img = current_.image;
    // Palette pages have their colours inverted and not their indices, as a flipped index could
    // point at an unrelated colour or past the end of the table. Alpha is kept.
    if (img.format() == QImage::Format_Indexed8) {
        QVector<QRgb> ct = img.colorTable();
        for (QRgb& c : ct)
            c = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
        img.setColorTable(ct);
    } else {
        img.invertPixels();
    }
    // Inverting maps colours one to one, so the colour count need not be taken again.
    SetPixels(std::move(img), false);
}

void ImageDocument::Rotate(int angle) {
    RequirePixels("be rotated");
    // Brings any angle into 0 to 359: -90 becomes 270 and 450 becomes 90. Full turns become 0 and
    // are refused below.
    angle = ((angle % 360) + 360) % 360;
    if (angle != 90 && angle != 180 && angle != 270)
        Fail(ImageError::InvalidValue,
             QStringLiteral("The image can be rotated by 90, 180 or 270 degrees only."));
    QImage rotated;
    try {
        if (IsBilevel())
            rotated = RotateMono(current_.image, angle);
        else
            rotated = current_.image.transformed(QTransform().rotate(angle));
    } catch (const std::bad_alloc&) {
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to rotate the image."));
    }
    if (angle != 180) {
        // A quarter turn exchanges the axes, so the resolutions change places and the ratio is
        // inverted: an aspect of 480 becomes 1000000 / 480, rounded to 2083. A half turn changes
        // neither.
        std::swap(current_.dpiX, current_.dpiY);
        aspect_ = std::max(1, int(std::lround(1000000.0 / aspect_)));
    }
    SetPixels(std::move(rotated), false);
    // sourcePath_ stays, so SetPage and Reload can still read the file and bring the name back.
    fileName_.clear();
}

void ImageDocument::ReduceColors(int colors, bool dither) {
    if (colors < 2 || colors > 256)
        Fail(ImageError::InvalidValue, QStringLiteral("Colours can be reduced to 2 to 256 only."));
    // A count out of range is an error even without an image, but having nothing to reduce is not:
    // the call then returns without marking the page as modified.
    if (!HasImage() || current_.drawn || current_.colorCount <= colors) return;
    const Qt::ImageConversionFlags flags =
        Qt::ColorOnly | (dither ? Qt::DiffuseDither : Qt::ThresholdDither) | Qt::PreferDither;
    QImage reduced = current_.image.convertToFormat(QImage::Format_Indexed8, flags);
    // The colours are counted again from the new table.
    SetPixels(std::move(reduced), true);
}

QImage ImageDocument::SelectedPixels() {
    RequirePixels("be copied");
    const QRect r = Selection();
    if (r.isEmpty())
        Fail(ImageError::InvalidValue,
             QStringLiteral("The rectangle to copy lies outside the image."));
    // The copy carries the page's resolution, so whoever receives the pixels can tell their
    // physical size.
    QImage part = WithResolution(current_.image.copy(r), current_.dpiX, current_.dpiY);
    if (part.isNull())
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to copy the image."));
    // The rectangle serves this one copy; saving and drawing take the whole page again.
    ClearSelection();
    return part;
}

void ImageDocument::SetPicture(QImage img) {
    if (img.isNull())
        Fail(ImageError::NoPicture, QStringLiteral("The clipboard holds no picture."));
    if (qint64(img.width()) * img.height() > Codecs::MaxPixels)
        Fail(ImageError::OutOfMemory, QStringLiteral("The picture on the clipboard is too large."));
    ImagePage page;
    // Resolution and depth are taken before the image is moved away, since the moved-from image no
    // longer has them.
    page.dpiX = std::round(img.dotsPerMeterX() * 0.0254);
    page.dpiY = std::round(img.dotsPerMeterY() * 0.0254);
    page.bitsPerPixel = img.depth();
    page.image = std::move(img);
    // Comes after the checks, so a refused picture leaves the open document alone. It also drops
    // the source, which is how the other methods recognise a picture without a file.
    Clear();
    pageCount_ = 1;
    ShowPage(std::move(page), false);
    // Must follow ShowPage, which resets modified_ to false.
    SetPixels(current_.image, true); // counts the colours, marks the pixels fileless
}

void ImageDocument::Save(const QString& path, const PageSaveSettings& settings) {
    RequireImage("save");
    const bool forceTiff = settings.forceTiff;
    // With forceTiff the file's own extension is ignored, so a name with another extension or none
    // still gets a TIFF.
    const QString ext = forceTiff ? QStringLiteral("tif") : QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        Fail(ImageError::SaveFailed,
             QStringLiteral("The file name %1 has no extension to choose a format.").arg(path));
    const bool append = settings.append;
    try {
        const bool tiffTarget = ext == QLatin1String("tif") || ext == QLatin1String("tiff");
        // Copying needs the page exactly as it is in the file: a TIFF source, no edits, no turn
        // (which empties fileName_) and no partial selection. Otherwise the pixels are encoded
        // anew from PageToSave.
        if (tiffTarget && source_ && !modified_ && format_ == QLatin1String("TIFF") &&
            !fileName_.isEmpty() && SelectionIsWholePage()) {
            // An unchanged TIFF page: its compressed data is copied as it is.
            Codecs::CopyTiffPage(sourcePath_, page_, path, append);
            return;
        }
        Codecs::WritePage(path, PageToSave(), append, forceTiff ? QStringLiteral("tif") : QString());
    } catch (const Error& e) {
        Fail(e);
    } catch (const std::bad_alloc&) {
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to save %1.").arg(path));
    } catch (const std::exception& e) {
        Fail(ImageError::SaveFailed,
             QStringLiteral("Cannot save %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

ImagePage ImageDocument::PageToSave() {
    RequireImage("save");
    // Starts from all the page's facts, so resolution and stored depth go along even when only a
    // part is saved. current_ itself is not changed.
    ImagePage out = current_;
    if (!SelectionIsWholePage()) {
        const QRect r = Selection();
        if (r.isEmpty())
            Fail(ImageError::InvalidValue,
                 QStringLiteral("The rectangle to save lies outside the image."));
        out.image = current_.image.copy(r);
    }
    // What is written are the pixels of the rendering, so the copy no longer counts as a drawing.
    out.drawn = false;
    return out;
}

void ImageDocument::Render(QPainter& painter, const QRectF& rect) {
    QPainter* p = &painter;
    if (!p->isActive())
        Fail(ImageError::NoTarget, QStringLiteral("There is no device to draw on (TargetDC)."));
    RequireImage("draw");
    // Normalising accepts rectangles with a negative width or height; after it, only a size near
    // zero is refused.
    const QRectF out = rect.normalized();
    if (out.width() < 1e-6 || out.height() < 1e-6)
        Fail(ImageError::NoTarget, QStringLiteral("The output rectangle is empty."));
    const QRect src = Selection();
    if (src.isEmpty())
        Fail(ImageError::InvalidValue,
             QStringLiteral("The rectangle to draw lies outside the image."));
    // The checks that can fail stand before this call, so an error from them does not leave the
    // painter with an unmatched save.
    p->save();
    // The target size comes from the painter's transform: 100 x 50 units under a scale of 2 become
    // 200 x 100 device pixels. At least one pixel is kept in each direction.
    if (IsBilevel()) {
        // Bilevel pages are scaled to the device's own pixels, without smoothing.
        const QRectF device = p->combinedTransform().mapRect(out);
        const QSize size(std::max(1, int(std::lround(device.width()))),
                         std::max(1, int(std::lround(device.height()))));
        QImage scaled;
        // A very large zoom could ask for more pixels than the limit. In that case, or when
        // scaling gives a null image, the painter scales the selected part itself.
        if (qint64(size.width()) * size.height() <= Codecs::MaxPixels)
            scaled = ScaleMonoNearest(current_.image, src, size);
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (!scaled.isNull())
            p->drawImage(out, scaled, QRectF(scaled.rect()));
        else
            p->drawImage(out, current_.image, QRectF(src));
    } else {
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(out, current_.image, QRectF(src));
    }
    // Also brings back the caller's smoothing hint, which both branches change.
    p->restore();
}
