// The image view: properties (those of the file and its pages are the document's),
// mouse and key events. Layout, scaling and painting live in imageman_view.cpp; the
// clipboard, saving and rendering in imageman_edit.cpp.
#include "widgets/imageman.h"

#include "widgets/imageman_p.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <utility>

// Connects the widget's properties and input events to its document and private state. File, page,
// pixel and selection properties go to the document, while zoom, fit, output rectangle and save
// settings stay in the view's private object. Changes in the document come back through its
// Changed signal, which drops stale marks and cached pixels, lays the page out again and repaints.
// Press, move and release share one drag state and the rubber band, and the release decides
// whether a selection, a click or nothing is reported.
int ShiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

ImageManPrivate::ImageManPrivate(ImageMan* owner) : q(owner), doc(new ImageDocument(owner)) {}

// Marks hold only for the file and page noted by SetHighlights, and only while the pixels are
// unedited. The setter and the getter call this too, so marks of a former page are neither
// compared nor returned.
void ImageManPrivate::DropMarksIfStale() {
    if (marks.isEmpty()) return;
    if (!doc->HasImage() || doc->Modified() || doc->FileName() != marksFile || doc->Page() != marksPage)
        marks.clear();
}

void ImageManPrivate::PixelsChanged() {
    DropMarksIfStale();
    displaySource = QImage(); // the copy of the former pixels; made again on the next paint
    InvalidateTiles();
    Layout();
    q->update();
}

// ---------------------------------------------------------------------------

ImageMan::ImageMan(QWidget* parent) : QWidget(parent), d(std::make_unique<ImageManPrivate>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Qt no longer erases the background before a paint, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    d->hbar = new QScrollBar(Qt::Horizontal, this);
    d->vbar = new QScrollBar(Qt::Vertical, this);
    d->hbar->setObjectName(QStringLiteral("HScroll"));
    d->vbar->setObjectName(QStringLiteral("VScroll"));
    d->hbar->hide();
    d->vbar->hide();
    // Clicking a bar must not take the focus from the view, or ImageKeyDown would stop coming.
    d->hbar->setFocusPolicy(Qt::NoFocus);
    d->vbar->setFocusPolicy(Qt::NoFocus);
    // The bars are the only store of the scroll position, so a new value needs just a repaint and
    // no new layout.
    connect(d->hbar, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(d->vbar, &QScrollBar::valueChanged, this, [this] { update(); });
    d->band = new QRubberBand(QRubberBand::Rectangle, this);
    d->band->hide();
    connect(d->doc, &ImageDocument::Changed, this, [this] { d->PixelsChanged(); });
    connect(d->doc, &ImageDocument::Cleared, this, [this] {
        d->marks.clear();
        d->hbar->setValue(0);
        d->vbar->setValue(0);
    });
    d->Layout();
}

// Defined here, where ImageManPrivate is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
ImageMan::~ImageMan() = default;

ImageDocument& ImageMan::Document() const {
    return *d->doc;
}

QString ImageMan::FileName() const {
    return d->doc->FileName();
}
void ImageMan::SetFileName(const QString& path, int page) {
    d->doc->Load(path, page);
}
int ImageMan::PageCount() const {
    return d->doc->PageCount();
}
int ImageMan::Page() const {
    return d->doc->Page();
}
void ImageMan::SetPage(int page) {
    d->doc->SetPage(page);
}
void ImageMan::SetHighlights(const QVector<QRect>& boxes) {
    // Only a change of the drawn marks repaints: clearing none (each step through a
    // search's results does) leaves the picture as it is.
    d->DropMarksIfStale();
    const QVector<QRect> drawn = std::exchange(d->marks, {});
    if (d->HasImage() && !d->doc->FileName().isEmpty()) {
        // Boxes are clipped to the page and those wholly outside are left out. On a 100 x 100 page
        // a box at x -10, 30 wide, is kept as x 0, 20 wide.
        const QRect page(0, 0, ImageWidth(), ImageHeight());
        for (const QRect& r : boxes)
            if (const QRect in = r.normalized() & page; !in.isEmpty()) d->marks.append(in);
    }
    d->marksFile = d->doc->FileName();
    d->marksPage = d->doc->Page();
    if (d->marks != drawn) update();
}
QVector<QRect> ImageMan::Highlights() const {
    d->DropMarksIfStale();
    return d->marks;
}
void ImageMan::UpdateImage() {
    d->doc->Reload();
}

double ImageMan::Zoom() const {
    return d->zoom;
}

void ImageMan::SetZoom(double percent) {
    if (d->Current().drawn)
        d->Fail(ImageError::DrawnImage, QStringLiteral("A drawn image cannot be zoomed."));
    // Written as a negated range so that NaN is refused too: every comparison with it is false.
    if (!(percent >= 0.1 && percent <= 10000))
        d->Fail(ImageError::InvalidValue,
                QStringLiteral("The zoom %1 % is outside 0.1 to 10000.").arg(percent));
    if (percent == d->zoom) return;
    d->zoom = percent;
    d->Layout();
    update();
}

int ImageMan::FitMode() const {
    return d->fitMode;
}

void ImageMan::SetFitMode(int mode) {
    // Checked before the store, so a refused mode leaves the former one in place. It also keeps
    // the cast in FitKind within the values of Fit.
    if (mode < 0 || mode > 2)
        d->Fail(ImageError::InvalidValue, QStringLiteral("Invalid fit mode %1.").arg(mode));
    d->fitMode = mode;
    d->Layout();
    update();
}

ImageMan::Fit ImageMan::FitKind() const {
    return Fit(d->fitMode);
}
void ImageMan::SetFit(Fit fit) {
    SetFitMode(int(fit));
}

int ImageMan::DisplayScaling() const {
    return d->displayScaling;
}

void ImageMan::SetDisplayScaling(int method) {
    if (method == d->displayScaling) return;
    d->displayScaling = method;
    // Tiles made with the former method must go, or the repaint could show them again.
    d->InvalidateTiles();
    update();
}

int ImageMan::ImageKind() const {
    return int(d->doc->Kind());
}
::ImageKind ImageMan::Kind() const {
    return d->doc->Kind();
}
int ImageMan::ImageWidth() const {
    return d->Current().image.width();
}
int ImageMan::ImageHeight() const {
    return d->Current().image.height();
}
int ImageMan::ColorCount() const {
    return d->doc->ColorCount();
}
double ImageMan::ResolutionX() const {
    return d->Current().dpiX;
}
double ImageMan::ResolutionY() const {
    return d->Current().dpiY;
}
int ImageMan::BitsPerPixel() const {
    return d->doc->BitsPerPixel();
}
QString ImageMan::Format() const {
    return d->doc->Format();
}

int ImageMan::AspectValue() const {
    return d->doc->Aspect();
}
void ImageMan::SetAspectValue(int value) {
    d->doc->SetAspect(value); // the view follows through Changed()
}

int ImageMan::ScrollX() const {
    return d->hbar->value();
}
void ImageMan::SetScrollX(int x) {
    // The bar limits the value to its own range, so an offset beyond the page ends at the nearest
    // end and ScrollX then reads that.
    d->hbar->setValue(x);
}
int ImageMan::ScrollY() const {
    return d->vbar->value();
}
void ImageMan::SetScrollY(int y) {
    d->vbar->setValue(y);
}

bool ImageMan::SelectionEnabled() const {
    return d->selectionEnabled;
}

void ImageMan::SetSelectionEnabled(bool on) {
    d->selectionEnabled = on;
    if (!on) {
        // Hiding the band also cancels a selection being dragged, as the release looks at the
        // band's visibility. The document's own selection stays as it is.
        d->band->hide();
    }
}

int ImageMan::PointerShape() const {
    return d->pointerShape;
}

void ImageMan::SetPointerShape(int shape) {
    // The number is kept even when it is unknown: after 5 the cursor is the default one,
    // PointerShape reads 5 and PointerKind reads Default.
    d->pointerShape = shape;
    switch (Pointer(shape)) {
    case Pointer::Cross:
        setCursor(Qt::CrossCursor);
        break;
    case Pointer::Busy:
        setCursor(Qt::WaitCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

namespace {
// One corner of the document's selection changed through its classic property.
void SetCorner(ImageDocument& doc, double SelectionCorners::*corner, double v) {
    // All four corners are read and written back with one replaced, so the others survive. Setting
    // a whole rectangle thus passes through intermediate ones, each handed to the document.
    SelectionCorners c = doc.Corners();
    c.*corner = v;
    doc.SetCorners(c);
}
} // namespace

ImageMan::Pointer ImageMan::PointerKind() const {
    switch (Pointer(d->pointerShape)) {
    case Pointer::Cross:
    case Pointer::Busy:
        return Pointer(d->pointerShape);
    default:
        return Pointer::Default;
    }
}
void ImageMan::SetPointer(Pointer pointer) {
    SetPointerShape(int(pointer));
}

double ImageMan::SelLeft() const {
    return d->doc->Corners().left;
}
void ImageMan::SetSelLeft(double v) {
    SetCorner(*d->doc, &SelectionCorners::left, v);
}
double ImageMan::SelTop() const {
    return d->doc->Corners().top;
}
void ImageMan::SetSelTop(double v) {
    SetCorner(*d->doc, &SelectionCorners::top, v);
}
double ImageMan::SelRight() const {
    return d->doc->Corners().right;
}
void ImageMan::SetSelRight(double v) {
    SetCorner(*d->doc, &SelectionCorners::right, v);
}
double ImageMan::SelBottom() const {
    return d->doc->Corners().bottom;
}
void ImageMan::SetSelBottom(double v) {
    SetCorner(*d->doc, &SelectionCorners::bottom, v);
}
void ImageMan::ClearSelectionRect() {
    d->doc->ClearSelection();
}

double ImageMan::OutLeft() const {
    return d->outLeft;
}
void ImageMan::SetOutLeft(double v) {
    d->outLeft = v;
}
double ImageMan::OutTop() const {
    return d->outTop;
}
void ImageMan::SetOutTop(double v) {
    d->outTop = v;
}
double ImageMan::OutRight() const {
    return d->outRight;
}
void ImageMan::SetOutRight(double v) {
    d->outRight = v;
}
double ImageMan::OutBottom() const {
    return d->outBottom;
}
void ImageMan::SetOutBottom(double v) {
    d->outBottom = v;
}
QPainter* ImageMan::TargetDC() const {
    return d->target;
}
void ImageMan::SetTargetDC(QPainter* painter) {
    // Only the pointer is kept; the painter must still be alive and active when Render draws with
    // it.
    d->target = painter;
}

QString ImageMan::SaveOptions() const {
    return d->saveOptions;
}
void ImageMan::SetSaveOptions(const QString& options) {
    d->saveOptions = options;
}
int ImageMan::SaveSettingA() const {
    return d->saveSettingA;
}
void ImageMan::SetSaveSettingA(int v) {
    d->saveSettingA = v;
}
int ImageMan::SaveSettingB() const {
    return d->saveSettingB;
}
void ImageMan::SetSaveSettingB(int v) {
    d->saveSettingB = v;
}
int ImageMan::AppendPage() const {
    return d->appendPage;
}
void ImageMan::SetAppendPage(int v) {
    d->appendPage = v;
}

bool ImageMan::MagnifierFlag() const {
    return d->magnifierFlag;
}

void ImageMan::SetMagnifierFlag(bool on) {
    d->magnifierFlag = on;
    update();
}

QString ImageMan::ErrString() const {
    return d->doc->ErrString();
}
void ImageMan::ClearErrString() {
    d->doc->ClearErrString();
}
QString ImageMan::Tag() const {
    return d->tag;
}
void ImageMan::SetTag(const QString& tag) {
    d->tag = tag;
}

void ImageMan::Refresh() {
    d->Layout();
    update();
}

QImage ImageMan::CurrentImage() const {
    return d->Current().image;
}
bool ImageMan::Modified() const {
    return d->doc->Modified();
}

// ---------------------------------------------------------------------------
// Events.

namespace {
int ButtonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}
} // namespace

void ImageMan::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    // Set for whichever button went down; only the rubber band below is limited to the left one.
    d->pressed = true;
    d->dragged = false;
    d->pressPos = pos;
    if (e->button() == Qt::LeftButton && d->selectionEnabled && d->HasImage()) {
        d->band->setGeometry(QRect(pos, QSize(1, 1)));
        d->band->show();
    }
    // Emitted last, when the drag state is already complete for whatever a receiver does. The
    // position is not rounded, so x and y may have fractions.
    const QPointF ip = WidgetToImage(e->position());
    emit ImageMouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), ip.x(), ip.y());
}

void ImageMan::mouseMoveEvent(QMouseEvent* e) {
    // Mouse tracking delivers moves with no button down as well; those are ignored.
    if (!d->pressed) return;
    const QPoint pos = e->position().toPoint();
    // Once set, this stays set until the next press: one pixel right and one down is enough (1 + 1
    // = 2), and moving back to the start does not make it a click again.
    if ((pos - d->pressPos).manhattanLength() >= 2) d->dragged = true;
    if (d->band->isVisible()) d->band->setGeometry(QRect(d->pressPos, pos).normalized());
}

void ImageMan::mouseReleaseEvent(QMouseEvent* e) {
    if (!d->pressed) return;
    d->pressed = false;
    const QPoint pos = e->position().toPoint();
    // Measured again, because the pointer may have moved since the last move event.
    if ((pos - d->pressPos).manhattanLength() >= 2) d->dragged = true;
    // Read before the band is hidden, since its visibility is what tells that this press began a
    // selection.
    const bool selecting = d->band->isVisible();
    d->band->hide();
    if (selecting && d->dragged && d->selectionEnabled && d->HasImage()) {
        const QPointF a = WidgetToImage(d->pressPos), b = WidgetToImage(pos);
        const double maxX = d->Current().image.width() - 1;
        const double maxY = d->Current().image.height() - 1;
        // Rounds down to a pixel, then keeps it on the page: with a width of 100, 120.7 gives 99
        // and -3.2 gives 0. std::clamp needs an upper bound not below 0, hence the HasImage test
        // above.
        auto clampX = [&](double v) { return std::clamp(std::floor(v), 0.0, maxX); };
        auto clampY = [&](double v) { return std::clamp(std::floor(v), 0.0, maxY); };
        emit RectangleSelected(clampX(std::min(a.x(), b.x())), clampY(std::min(a.y(), b.y())),
                               clampX(std::max(a.x(), b.x())), clampY(std::max(a.y(), b.y())));
        return;
    }
    // A drag without a selection reports nothing, nor does a release outside the widget. Any
    // button can make the click.
    if (!d->dragged && rect().contains(pos)) emit ImageClick();
}

// Qt sends this in place of the second press, so pressed stays false and the second release
// returns early: a double click gives one ImageClick, then ImageDoubleClick.
void ImageMan::mouseDoubleClickEvent(QMouseEvent*) {
    emit ImageDoubleClick();
}

void ImageMan::keyPressEvent(QKeyEvent* e) {
    emit ImageKeyDown(e->key(), ShiftState(e->modifiers()));
    // Accepted whatever the key, so that it does not go on to the parent widget.
    e->accept();
}

void ImageMan::wheelEvent(QWheelEvent* e) {
    const QPoint delta = e->angleDelta();
    QScrollBar* bar = (e->modifiers() & Qt::ShiftModifier) || delta.y() == 0 ? d->hbar : d->vbar;
    // The vertical delta is used even when Shift sends it to the horizontal bar. A usual notch of
    // 120 gives 60 pixels: a bar at 200 goes to 140, or to 260 for -120.
    const int step = (delta.y() != 0 ? delta.y() : delta.x()) / 2;
    bar->setValue(bar->value() - step);
    e->accept();
}

void ImageMan::resizeEvent(QResizeEvent*) {
    // No update() is needed, as Qt repaints a resized widget by itself.
    d->Layout();
}
