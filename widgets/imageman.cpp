// The image component: properties, loading and paging, mouse and key events.
// Layout, scaling and painting live in imageman_view.cpp; changes to the pixels,
// the clipboard, saving and rendering in imageman_edit.cpp.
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

int ShiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

ImageManPrivate::ImageManPrivate(ImageMan* owner) : q(owner) {}

void ImageManPrivate::Fail(int number, const QString& text) {
    errString = text;
    throw Error(number, text);
}

void ImageManPrivate::RequireImage(const char* what) {
    if (!HasImage())
        Fail(ImageError::NoImage,
             QStringLiteral("There is no image to %1.").arg(QLatin1String(what)));
}

void ImageManPrivate::RequirePixels(const char* what) {
    RequireImage(what);
    if (current.drawn)
        Fail(ImageError::DrawnImage,
             QStringLiteral("A drawn image (%1) cannot %2.").arg(format, QLatin1String(what)));
}

void ImageManPrivate::Clear() {
    source.reset();
    fileName.clear();
    sourcePath.clear();
    format.clear();
    pageCount = 0;
    page = 0;
    current = ImagePage();
    modified = false;
    aspect = 1000;
    ResetSourceRect();
    PixelsChanged();
    if (hbar) hbar->setValue(0);
    if (vbar) vbar->setValue(0);
}

void ImageManPrivate::ShowPage(ImagePage pg, bool keepAspect) {
    if (pg.image.isNull())
        Fail(31036, QStringLiteral("The page holds no picture that can be shown."));
    if (qint64(pg.image.width()) * pg.image.height() > Codecs::MaxPixels)
        Fail(ImageError::OutOfMemory,
             QStringLiteral("The page of %1 x %2 pixels is too large to be shown.")
                 .arg(pg.image.width())
                 .arg(pg.image.height()));
    current = std::move(pg);
    modified = false;
    if (!keepAspect) {
        // PCX writers often leave screen sizes in the resolution fields; the opener
        // corrects the aspect of PCX pages itself.
        const bool trusted = format != QLatin1String("PCX");
        aspect = (trusted && current.dpiX > 0 && current.dpiY > 0)
                     ? std::max(1, int(std::lround(1000.0 * current.dpiY / current.dpiX)))
                     : 1000;
    }
    ResetSourceRect();
    PixelsChanged();
}

namespace {
int ColourCountOf(const QImage& image) {
    if (image.depth() == 1) return 2;
    if (image.format() == QImage::Format_Indexed8) return int(image.colorCount());
    if (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16)
        return 256;
    return 16777216;
}
} // namespace

void ImageManPrivate::SetPixels(QImage image, bool recount) {
    if (image.isNull() || qint64(image.width()) * image.height() > Codecs::MaxPixels)
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory for the changed image."));
    current.image = std::move(image);
    if (recount) current.colorCount = ColourCountOf(current.image);
    modified = true;
    ResetSourceRect();
    PixelsChanged();
}

void ImageManPrivate::PixelsChanged() {
    ++generation;
    displaySource = QImage(); // the copy of the former pixels; made again on the next paint
    InvalidateTiles();
    Layout();
    q->update();
}

QRect ImageManPrivate::SourceRect() const {
    const QRect page = current.image.rect();
    if (SourceIsWholePage()) return page;
    const int l = int(std::floor(std::min(selLeft, selRight)));
    const int t = int(std::floor(std::min(selTop, selBottom)));
    const int r = int(std::floor(std::max(selLeft, selRight)));
    const int b = int(std::floor(std::max(selTop, selBottom)));
    return QRect(QPoint(l, t), QPoint(r, b)) & page;
}

bool ImageManPrivate::SourceIsWholePage() const {
    if (selLeft < 0 && selTop < 0 && selRight < 0 && selBottom < 0) return true;
    const int w = current.image.width(), h = current.image.height();
    return selLeft <= 0 && selTop <= 0 && selRight >= w - 1 && selBottom >= h - 1;
}

void ImageManPrivate::ResetSourceRect() {
    selLeft = selTop = selRight = selBottom = -1;
}

ImagePage ImageManPrivate::ReadPage(int p) {
    try {
        return source->ReadPage(p);
    } catch (const Error& e) {
        Fail(e);
    } catch (const std::bad_alloc&) {
        Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory for page %1.").arg(p + 1));
    } catch (const std::exception& e) {
        Fail(31036,
             QStringLiteral("Cannot read page %1: %2").arg(p + 1).arg(QString::fromUtf8(e.what())));
    }
}

// ---------------------------------------------------------------------------

ImageMan::ImageMan(QWidget* parent) : QWidget(parent), d(std::make_unique<ImageManPrivate>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    d->hbar = new QScrollBar(Qt::Horizontal, this);
    d->vbar = new QScrollBar(Qt::Vertical, this);
    d->hbar->setObjectName(QStringLiteral("HScroll"));
    d->vbar->setObjectName(QStringLiteral("VScroll"));
    d->hbar->hide();
    d->vbar->hide();
    d->hbar->setFocusPolicy(Qt::NoFocus);
    d->vbar->setFocusPolicy(Qt::NoFocus);
    connect(d->hbar, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(d->vbar, &QScrollBar::valueChanged, this, [this] { update(); });
    d->band = new QRubberBand(QRubberBand::Rectangle, this);
    d->band->hide();
    d->Layout();
}

ImageMan::~ImageMan() = default;

QString ImageMan::FileName() const {
    return d->fileName;
}

void ImageMan::SetFileName(const QString& path, int page) {
    if (path.trimmed().isEmpty()) {
        d->Clear();
        return;
    }
    const int requested = page;
    bool pageOutside = false;
    try {
        std::unique_ptr<ImageSource> src = Codecs::Open(path);
        if (src->PageCount() < 1)
            throw Error(321, QStringLiteral("The file %1 holds no pages.").arg(path));
        pageOutside = page < 0 || page >= src->PageCount();
        if (pageOutside) page = 0;
        ImagePage first = src->ReadPage(page);
        d->Clear();
        d->format = src->Format();
        d->pageCount = src->PageCount();
        d->source = std::move(src);
        d->fileName = path;
        d->sourcePath = path;
        d->ShowPage(std::move(first), false);
        d->page = page;
    } catch (const Error& e) {
        d->Clear();
        d->Fail(e);
    } catch (const std::bad_alloc&) {
        d->Clear();
        d->Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to load %1.").arg(path));
    } catch (const std::exception& e) {
        d->Clear();
        d->Fail(321, QStringLiteral("Cannot read %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
    if (pageOutside) SetPage(requested); // throws the page error; page 1 stays shown
}

int ImageMan::PageCount() const {
    return d->pageCount;
}
int ImageMan::Page() const {
    return d->page;
}

void ImageMan::SetPage(int page) {
    if (page < 0 || page >= d->pageCount)
        d->Fail(ImageError::InvalidValue,
                d->pageCount == 0 ? QStringLiteral("There is no image to page through.")
                                  : QStringLiteral("Page %1 is outside the pages 1 to %2.")
                                        .arg(page + 1)
                                        .arg(d->pageCount));
    if (!d->source) return; // a pasted picture: its one page is shown
    if (page == d->page && !d->modified) return;
    d->ShowPage(d->ReadPage(page), false);
    d->page = page;
    d->fileName = d->sourcePath;
}

void ImageMan::UpdateImage() {
    if (!d->source) {
        d->PixelsChanged();
        return;
    }
    d->ShowPage(d->ReadPage(d->page), true);
    d->fileName = d->sourcePath;
}

double ImageMan::Zoom() const {
    return d->zoom;
}

void ImageMan::SetZoom(double percent) {
    if (d->current.drawn)
        d->Fail(ImageError::DrawnImage, QStringLiteral("A drawn image cannot be zoomed."));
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
    if (mode < 0 || mode > 2)
        d->Fail(ImageError::InvalidValue, QStringLiteral("Invalid fit mode %1.").arg(mode));
    d->fitMode = mode;
    d->Layout();
    update();
}

int ImageMan::DisplayScaling() const {
    return d->displayScaling;
}

void ImageMan::SetDisplayScaling(int method) {
    if (method == d->displayScaling) return;
    d->displayScaling = method;
    d->InvalidateTiles();
    update();
}

int ImageMan::ImageKind() const {
    return d->Kind();
}
int ImageMan::ImageWidth() const {
    return d->current.image.width();
}
int ImageMan::ImageHeight() const {
    return d->current.image.height();
}
int ImageMan::ColorCount() const {
    return d->HasImage() ? d->current.colorCount : 0;
}
double ImageMan::ResolutionX() const {
    return d->current.dpiX;
}
double ImageMan::ResolutionY() const {
    return d->current.dpiY;
}

int ImageMan::BitsPerPixel() const {
    if (!d->HasImage()) return 0;
    return d->current.bitsPerPixel > 0 ? d->current.bitsPerPixel : d->current.image.depth();
}

QString ImageMan::Format() const {
    return d->format;
}

int ImageMan::AspectValue() const {
    return d->aspect;
}

void ImageMan::SetAspectValue(int value) {
    if (value < 1 || value > 1000000)
        d->Fail(ImageError::InvalidValue, QStringLiteral("Invalid aspect value %1.").arg(value));
    d->aspect = value;
    d->Layout();
    update();
}

int ImageMan::ScrollX() const {
    return d->hbar->value();
}
void ImageMan::SetScrollX(int x) {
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
        d->band->hide();
    }
}

int ImageMan::PointerShape() const {
    return d->pointerShape;
}

void ImageMan::SetPointerShape(int shape) {
    d->pointerShape = shape;
    switch (shape) {
    case 2:
        setCursor(Qt::CrossCursor);
        break;
    case 11:
        setCursor(Qt::WaitCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

double ImageMan::SelLeft() const {
    return d->selLeft;
}
void ImageMan::SetSelLeft(double v) {
    d->selLeft = v;
}
double ImageMan::SelTop() const {
    return d->selTop;
}
void ImageMan::SetSelTop(double v) {
    d->selTop = v;
}
double ImageMan::SelRight() const {
    return d->selRight;
}
void ImageMan::SetSelRight(double v) {
    d->selRight = v;
}
double ImageMan::SelBottom() const {
    return d->selBottom;
}
void ImageMan::SetSelBottom(double v) {
    d->selBottom = v;
}
void ImageMan::ClearSelectionRect() {
    d->ResetSourceRect();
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
    return d->errString;
}
void ImageMan::ClearErrString() {
    d->errString.clear();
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
    return d->current.image;
}
bool ImageMan::Modified() const {
    return d->modified;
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
    d->pressed = true;
    d->dragged = false;
    d->pressPos = pos;
    if (e->button() == Qt::LeftButton && d->selectionEnabled && d->HasImage()) {
        d->band->setGeometry(QRect(pos, QSize(1, 1)));
        d->band->show();
    }
    const QPointF ip = WidgetToImage(e->position());
    emit ImageMouseDown(ButtonCode(e->button()), ShiftState(e->modifiers()), ip.x(), ip.y());
}

void ImageMan::mouseMoveEvent(QMouseEvent* e) {
    if (!d->pressed) return;
    const QPoint pos = e->position().toPoint();
    if ((pos - d->pressPos).manhattanLength() >= 2) d->dragged = true;
    if (d->band->isVisible()) d->band->setGeometry(QRect(d->pressPos, pos).normalized());
}

void ImageMan::mouseReleaseEvent(QMouseEvent* e) {
    if (!d->pressed) return;
    d->pressed = false;
    const QPoint pos = e->position().toPoint();
    if ((pos - d->pressPos).manhattanLength() >= 2) d->dragged = true;
    const bool selecting = d->band->isVisible();
    d->band->hide();
    if (selecting && d->dragged && d->selectionEnabled && d->HasImage()) {
        const QPointF a = WidgetToImage(d->pressPos), b = WidgetToImage(pos);
        const double maxX = d->current.image.width() - 1, maxY = d->current.image.height() - 1;
        auto clampX = [&](double v) { return std::clamp(std::floor(v), 0.0, maxX); };
        auto clampY = [&](double v) { return std::clamp(std::floor(v), 0.0, maxY); };
        emit RectangleSelected(clampX(std::min(a.x(), b.x())), clampY(std::min(a.y(), b.y())),
                               clampX(std::max(a.x(), b.x())), clampY(std::max(a.y(), b.y())));
        return;
    }
    if (!d->dragged && rect().contains(pos)) emit ImageClick();
}

void ImageMan::mouseDoubleClickEvent(QMouseEvent*) {
    emit ImageDoubleClick();
}

void ImageMan::keyPressEvent(QKeyEvent* e) {
    emit ImageKeyDown(e->key(), ShiftState(e->modifiers()));
    e->accept();
}

void ImageMan::wheelEvent(QWheelEvent* e) {
    const QPoint delta = e->angleDelta();
    QScrollBar* bar = (e->modifiers() & Qt::ShiftModifier) || delta.y() == 0 ? d->hbar : d->vbar;
    const int step = (delta.y() != 0 ? delta.y() : delta.x()) / 2;
    bar->setValue(bar->value() - step);
    e->accept();
}

void ImageMan::resizeEvent(QResizeEvent*) {
    d->Layout();
}
