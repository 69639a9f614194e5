#pragma once
// The image component's view: shows its ImageDocument (image/imagedocument.h: file,
// pages, pixels, selection, saving) with zoom, fit, scrolling, the magnifier flag and
// the mouse. Each image window holds ImageMan1 and, inside it, the magnifier ImageMan2.
// Properties keep their classic names (a getter Name() and a setter SetName()); those of
// the file and its pixels pass to the document. Every failure throws Error and sets
// ErrString().
#include "image/imagedocument.h"

#include <QPainter>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

class ImageManPrivate;

class ImageMan : public QWidget {
    Q_OBJECT
public:
    explicit ImageMan(QWidget* parent = nullptr);
    ~ImageMan() override;

    // The document shown: printing, saving and the tools work on it directly.
    ImageDocument& Document() const;

    // Setting a path loads page `page` of that file (0 unless given; only that page is
    // decoded); "" empties the component. A page outside the file's pages loads page 0 and
    // then throws as SetPage does.
    QString FileName() const; // "" when the image has no file (after Rotate, PasteClipboard)
    void SetFileName(const QString& path, int page = 0);
    int PageCount() const;
    int Page() const;
    void SetPage(int page); // 0-based; outside 0..PageCount()-1 throws and keeps the page

    // Shown size in percent of the image's pixels (at 48 a 2480-pixel-wide page is 1190
    // screen pixels wide). Used when FitMode is 0; it keeps its value in the fit modes.
    // ScaleX()/ScaleY() give the scale actually shown. Refused for ImageKind 1.
    double Zoom() const;
    void SetZoom(double percent); // 0.1 to 10000; other values throw
    int FitMode() const;          // 0 at Zoom, 1 fit keeping proportions, 2 stretch
    void SetFitMode(int mode);
    // The same by name; the values are the classic FitMode numbers.
    enum class Fit { AtZoom = 0, Proportional = 1, Stretch = 2 };
    Fit FitKind() const;
    void SetFit(Fit fit);
    // Drawing method: 0 fast (nearest pixel); 3, or any other value, smooth (area
    // averaging: bilevel pages show as grey, so text stays readable at 48 %).
    int DisplayScaling() const;
    void SetDisplayScaling(int method);

    int ImageKind() const; // 1 for drawn images (WMF, EPS): fitted, no zoom/rotate/invert/copy
    int ImageWidth() const;
    int ImageHeight() const;
    int ColorCount() const;
    double ResolutionX() const;
    double ResolutionY() const;
    int BitsPerPixel() const;
    QString Format() const; // the loaded file's format ("TIFF", "DCX", ...)

    // Shown width-to-height ratio of one pixel, times 1000: 1000 shows square pixels, and
    // the height is stretched by 1000 / AspectValue (480 shows a 204 x 98 dpi fax page in
    // its true proportions). Reading a page sets it to 1000 x ResolutionY / ResolutionX,
    // except for PCX files, whose resolution fields are unreliable: there it is 1000 and the
    // opener divides it by ResolutionX / ResolutionY itself. UpdateImage keeps it.
    int AspectValue() const;
    void SetAspectValue(int value); // 1 to 1000000; other values throw
    // Scroll offsets of the shown page in screen pixels (0 when the page fits the window).
    int ScrollX() const;
    void SetScrollX(int x);
    int ScrollY() const;
    void SetScrollY(int y);

    bool SelectionEnabled() const;
    void SetSelectionEnabled(bool on);
    // The mouse pointer over the image; the values are the classic PointerShape numbers.
    enum class Pointer { Default = 0, Cross = 2, Busy = 11 };
    int PointerShape() const; // 0 default, 2 cross-hair, 11 busy; others show the default
    void SetPointerShape(int shape);
    Pointer PointerKind() const; // Default for a shape outside the enum
    void SetPointer(Pointer pointer);
    // What the document holds: pixels, or a drawing (ImageKind() 1).
    ::ImageKind Kind() const;

    // Source rectangle in image pixels for copying, saving and drawing: the corner pixels,
    // both included (0, 0, ImageWidth() - 1, ImageHeight() - 1 is the whole page; all -1
    // also means the whole page). Every page load and every CopySelection set it back to
    // the whole page, so a copied rectangle is never saved or printed by accident.
    double SelLeft() const;
    void SetSelLeft(double v);
    double SelTop() const;
    void SetSelTop(double v);
    double SelRight() const;
    void SetSelRight(double v);
    double SelBottom() const;
    void SetSelBottom(double v);
    void ClearSelectionRect(); // back to the whole page

    // Output rectangle, in the coordinates of the painter TargetDC (device pixels unless
    // the painter is transformed), and the painter Render draws with. Bilevel pages are
    // drawn at the device's own resolution without smoothing; others smoothed.
    double OutLeft() const;
    void SetOutLeft(double v);
    double OutTop() const;
    void SetOutTop(double v);
    double OutRight() const;
    void SetOutRight(double v);
    double OutBottom() const;
    void SetOutBottom(double v);
    QPainter* TargetDC() const;
    void SetTargetDC(QPainter* painter);

    QString SaveOptions() const; // "" or "EXTENSION = TIF"
    void SetSaveOptions(const QString& options);
    int SaveSettingA() const; // 5: lossless, best for the page's depth
    void SetSaveSettingA(int v);
    int SaveSettingB() const; // 2: keep the page's resolution
    void SetSaveSettingB(int v);
    int AppendPage() const; // 1 append a page, 0 write anew
    void SetAppendPage(int v);

    bool MagnifierFlag() const;
    void SetMagnifierFlag(bool on);
    QString ErrString() const;
    void ClearErrString();
    QString Tag() const;
    void SetTag(const QString& tag);

    // Methods.
    void Refresh();
    void Invert();
    void Rotate(int angle); // 90, 180, 270; black fill; FileName reads "" afterwards
    void ReduceColors(int colors, bool dither, bool optimise);
    void CopySelection();  // the source rectangle to the clipboard as a picture
    void PasteClipboard(); // the clipboard picture replaces the image; FileName "" afterwards
    void SaveToFile(const QString& path);
    void Render();      // draws the source rectangle into the output rectangle on TargetDC
    void UpdateImage(); // re-reads the current page after Page or AspectValue changed

    // The current page as held (native depth), for callers that need the pixels.
    QImage CurrentImage() const;
    // Maps a point of the widget to image pixels (whatever zoom, scroll, fit and aspect).
    QPointF WidgetToImage(const QPointF& p) const;
    // The displayed scale: screen pixels per image pixel, horizontally and vertically.
    double ScaleX() const;
    double ScaleY() const;

    // Marks drawn over the shown page (the words a search found), as rectangles in its
    // pixels (clipped to the page): a view overlay only, never part of the document, so
    // saving, printing, Render and copying leave them out. They follow zoom, aspect and
    // scrolling, belong to the file and page shown when set, and go when another file or
    // page is shown or the pixels are edited. An empty list removes them.
    void SetHighlights(const QVector<QRect>& boxes);
    QVector<QRect> Highlights() const;

    // The pixels differ from the file's page (rotated, inverted, reduced or pasted).
    bool Modified() const;

signals:
    // Mouse and key events. `button`: 1 left, 2 right, 4 middle. `shift`: the modifier
    // state, 1 Shift, 2 Ctrl, 4 Alt, added up. x, y: image pixels under the pointer.
    // `keyCode` is the Qt key code (Qt::Key_Left, Qt::Key_PageDown, ...). A click on the
    // image raises ImageClick unless the mouse was dragged for a selection.
    void ImageClick();
    void ImageDoubleClick();
    void ImageMouseDown(int button, int shift, double x, double y);
    // A drag ended while SelectionEnabled: the corner pixels under its start and end, in
    // image pixels, ordered and kept inside the page.
    void RectangleSelected(double left, double top, double right, double bottom);
    void ImageKeyDown(int keyCode, int shift);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    std::unique_ptr<ImageManPrivate> d;
};
