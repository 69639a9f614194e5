#pragma once
// An image file as a document: the file, its pages, the pixels of the page held, the
// selection, the edits (invert, rotate, colour reduction, a pasted picture), saving,
// appending pages and drawing onto any painter. No widgets: the image view
// (widgets/imageman.h) shows a document, and printing, Save As, the tools and filing
// use one directly. Every failure throws Error and sets ErrString().
#include "image/imagecodec.h"
#include "system/error.h"

#include <QObject>
#include <QRect>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

// Error numbers of the document and its view beside those of the codecs (53, 321, 31036).
namespace ImageError {
constexpr int OutOfMemory = 7;
constexpr int InvalidValue = 380; // a property value or page outside its range
constexpr int NoImage = 31001;    // the document holds no image
constexpr int DrawnImage = 31002; // refused for a drawn image (ImageKind::Drawn)
constexpr int NoPicture = 31003;  // the clipboard holds no picture
constexpr int NoTarget = 31004;   // drawing without a painter or output rectangle
constexpr int SaveFailed = 31005;
} // namespace ImageError

// What a page is: pixels, or a drawing (WMF, EPS) shown fitted and never zoomed,
// rotated, inverted or copied. The values are the classic ImageKind numbers.
enum class ImageKind { Pixels = 0, Drawn = 1 };

// The selection's corner pixels as set, both included (left may exceed right); all -1
// is the whole page.
struct SelectionCorners {
    double left = -1, top = -1, right = -1, bottom = -1;
};

// How a page is saved.
struct PageSaveSettings {
    bool forceTiff = false; // written as TIFF whatever the extension ("EXTENSION = TIF")
    bool append = false;    // added as a page to an existing file instead of written anew
};
// Whether classic save options ("EXTENSION = TIF", spaces and case aside) ask for TIFF.
bool ForcesTiff(const QString& saveOptions);

class ImageDocument : public QObject {
    Q_OBJECT
public:
    explicit ImageDocument(QObject* parent = nullptr);
    ~ImageDocument() override;

    // Loads page `page` of the file (only that page is decoded); "" empties the document.
    // A page outside the file's pages loads page 0 and then throws as SetPage does.
    void Load(const QString& path, int page = 0);
    void Clear();
    QString FileName() const;   // "" when the pixels have no file (rotated, pasted)
    QString SourcePath() const; // the file the pages are read from, kept after Rotate
    QString Format() const;     // "TIFF", "DCX", ...
    int PageCount() const;
    int Page() const;
    void SetPage(int page); // 0-based; outside 0..PageCount()-1 throws and keeps the page
    void Reload();          // reads the current page again, keeping the aspect

    bool HasImage() const;
    ImageKind Kind() const;
    bool IsBilevel() const;
    const ImagePage& Current() const; // the page as held, native depth
    int BitsPerPixel() const;
    int ColorCount() const;
    bool Modified() const;      // the pixels differ from the file's page
    quint64 Generation() const; // changes whenever the pixels change

    // Shown width-to-height ratio of one pixel, times 1000 (see ImageMan::AspectValue).
    int Aspect() const;
    void SetAspect(int value); // 1 to 1000000; other values throw

    // The selection for copying, saving and drawing. Every page load and every
    // SelectedPixels() set it back to the whole page, so that a copied rectangle is never
    // saved or printed by accident.
    SelectionCorners Corners() const;
    void SetCorners(const SelectionCorners& corners);
    void SetSelection(const QRect& pixels); // an empty rectangle: the whole page
    QRect Selection() const;                // in image pixels, inside the page
    bool SelectionIsWholePage() const;
    void ClearSelection();

    // Edits of the pixels.
    void Invert();
    void Rotate(int angle); // 90, 180, 270; FileName reads "" afterwards
    void ReduceColors(int colors, bool dither);
    // The selected pixels with the page's resolution, for the clipboard; the selection
    // goes back to the whole page.
    QImage SelectedPixels();
    void SetPicture(QImage picture); // replaces the document by one fileless page

    void Save(const QString& path, const PageSaveSettings& settings);
    // The page as Save writes it (other than an unchanged TIFF page, copied as stored):
    // the selection's pixels at the page's resolution.
    ImagePage PageToSave();
    // Draws the selection into `out` (painter coordinates). Bilevel pages are scaled to
    // the device's own pixels without smoothing; others smoothed.
    void Render(QPainter& painter, const QRectF& out);

    QString ErrString() const;
    void ClearErrString();
    // Records the error as ErrString() and throws it (for the view's own refusals too).
    [[noreturn]] void Fail(int number, const QString& text);
    [[noreturn]] void Fail(const Error& e) { Fail(e.number(), e.text()); }

signals:
    void Changed(); // the pixels, the page or the aspect changed
    void Cleared(); // emptied, or a new file loaded: views go back to the top left

private:
    void RequireImage(const char* what);
    void RequirePixels(const char* what);
    ImagePage ReadPage(int page);
    void ShowPage(ImagePage page, bool keepAspect);
    void SetPixels(QImage image, bool recount);
    void PixelsChanged();

    std::unique_ptr<ImageSource> source_; // null when empty or after SetPicture
    QString fileName_;
    QString sourcePath_;
    QString format_;
    int pageCount_ = 0;
    int page_ = 0;
    ImagePage current_;
    bool modified_ = false;
    quint64 generation_ = 0;
    int aspect_ = 1000;
    SelectionCorners corners_;
    QString errString_;
};
