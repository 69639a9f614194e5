// The image component's changes to the pixels (invert, rotate, colour reduction),
// the clipboard, saving and rendering onto a printer or any paint device.
#include "widgets/imageman.h"

#include "widgets/imageman_p.h"
#include "image/scaletogrey.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <cstring>

namespace {

// Quarter and half turns of a bilevel page without leaving 1 bit per pixel.
// Clockwise: 90 maps (x, y) to (H-1-y, x), 270 maps it to (y, W-1-x).
QImage RotateMono(const QImage& in, int angle) {
    const QImage src =
        in.format() == QImage::Format_Mono ? in : in.convertToFormat(QImage::Format_Mono);
    const int w = src.width(), h = src.height();
    const bool quarter = angle != 180;
    QImage out(quarter ? h : w, quarter ? w : h, QImage::Format_Mono);
    if (out.isNull()) return out;
    out.setColorTable(src.colorTable());
    out.fill(0);
    const int bytes = (w + 7) / 8;
    if (angle == 180) {
        for (int y = 0; y < h; ++y) {
            const uchar* s = src.constScanLine(y);
            uchar* o = out.scanLine(h - 1 - y);
            for (int x = 0; x < w; ++x)
                if (s[x >> 3] & (0x80 >> (x & 7))) {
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
        for (int k = 0; k < 8 && b * 8 + k < w; ++k) {
            const int x = b * 8 + k;
            rows[k] = out.scanLine(angle == 90 ? x : w - 1 - x);
            count = k + 1;
        }
        for (int ox = 0; ox < h; ++ox) {
            const int sy = angle == 90 ? h - 1 - ox : ox;
            const uchar v = src.constScanLine(sy)[b];
            if (!v) continue;
            const uchar bit = uchar(0x80 >> (ox & 7));
            for (int k = 0; k < count; ++k)
                if (v & (0x80 >> k)) rows[k][ox >> 3] |= bit;
        }
    }
    return out;
}

QImage WithResolution(QImage img, double dpiX, double dpiY) {
    if (dpiX > 0) img.setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
    if (dpiY > 0) img.setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
    return img;
}

} // namespace

void ImageMan::Invert() {
    d->RequirePixels("be inverted");
    QImage img = d->current.image;
    if (img.format() == QImage::Format_Indexed8) {
        QVector<QRgb> ct = img.colorTable();
        for (QRgb& c : ct)
            c = qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
        img.setColorTable(ct);
    } else {
        img.invertPixels();
    }
    d->SetPixels(std::move(img), false);
}

void ImageMan::Rotate(int angle) {
    d->RequirePixels("be rotated");
    angle = ((angle % 360) + 360) % 360;
    if (angle != 90 && angle != 180 && angle != 270)
        d->Fail(ImageError::InvalidValue,
                QStringLiteral("The image can be rotated by 90, 180 or 270 degrees only."));
    QImage rotated;
    try {
        if (d->IsBilevel())
            rotated = RotateMono(d->current.image, angle);
        else
            rotated = d->current.image.transformed(QTransform().rotate(angle));
    } catch (const std::bad_alloc&) {
        d->Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to rotate the image."));
    }
    if (angle != 180) {
        std::swap(d->current.dpiX, d->current.dpiY);
        d->aspect = std::max(1, int(std::lround(1000000.0 / d->aspect)));
    }
    d->SetPixels(std::move(rotated), false);
    d->fileName.clear();
}

void ImageMan::ReduceColors(int colors, bool dither, bool optimise) {
    Q_UNUSED(optimise);
    if (colors < 2 || colors > 256)
        d->Fail(ImageError::InvalidValue,
                QStringLiteral("Colours can be reduced to 2 to 256 only."));
    if (!d->HasImage() || d->current.drawn || d->current.colorCount <= colors) return;
    const Qt::ImageConversionFlags flags =
        Qt::ColorOnly | (dither ? Qt::DiffuseDither : Qt::ThresholdDither) | Qt::PreferDither;
    QImage reduced = d->current.image.convertToFormat(QImage::Format_Indexed8, flags);
    d->SetPixels(std::move(reduced), true);
}

void ImageMan::CopySelection() {
    d->RequirePixels("be copied");
    const QRect r = d->SourceRect();
    if (r.isEmpty())
        d->Fail(ImageError::InvalidValue,
                QStringLiteral("The rectangle to copy lies outside the image."));
    QImage part = WithResolution(d->current.image.copy(r), d->current.dpiX, d->current.dpiY);
    if (part.isNull())
        d->Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to copy the image."));
    QGuiApplication::clipboard()->setImage(part);
    // The rectangle serves this one copy; saving and drawing take the whole page again.
    d->ResetSourceRect();
}

void ImageMan::PasteClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QImage img;
    if (data && data->hasImage()) img = qvariant_cast<QImage>(data->imageData());
    if (img.isNull())
        d->Fail(ImageError::NoPicture, QStringLiteral("The clipboard holds no picture."));
    if (qint64(img.width()) * img.height() > Codecs::MaxPixels)
        d->Fail(ImageError::OutOfMemory,
                QStringLiteral("The picture on the clipboard is too large."));
    ImagePage page;
    page.dpiX = std::round(img.dotsPerMeterX() * 0.0254);
    page.dpiY = std::round(img.dotsPerMeterY() * 0.0254);
    page.bitsPerPixel = img.depth();
    page.image = std::move(img);
    d->Clear();
    d->pageCount = 1;
    d->ShowPage(std::move(page), false);
    d->SetPixels(d->current.image, true); // counts the colours, marks the pixels fileless
}

void ImageMan::SaveToFile(const QString& path) {
    d->RequireImage("save");
    const bool forceTiff =
        d->saveOptions.toUpper().remove(QLatin1Char(' ')) == QLatin1String("EXTENSION=TIF");
    const QString ext = forceTiff ? QStringLiteral("tif") : QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        d->Fail(ImageError::SaveFailed,
                QStringLiteral("The file name %1 has no extension to choose a format.").arg(path));
    const bool append = d->appendPage == 1;
    try {
        const bool tiffTarget = ext == QLatin1String("tif") || ext == QLatin1String("tiff");
        if (tiffTarget && d->source && !d->modified && d->format == QLatin1String("TIFF") &&
            !d->fileName.isEmpty() && d->SourceIsWholePage()) {
            // An unchanged TIFF page: its compressed data is copied as it is.
            Codecs::CopyTiffPage(d->sourcePath, d->page, path, append);
            return;
        }
        ImagePage out = d->current;
        if (!d->SourceIsWholePage()) {
            const QRect r = d->SourceRect();
            if (r.isEmpty())
                d->Fail(ImageError::InvalidValue,
                        QStringLiteral("The rectangle to save lies outside the image."));
            out.image = d->current.image.copy(r);
        }
        out.drawn = false;
        Codecs::WritePage(path, out, append, forceTiff ? QStringLiteral("tif") : QString());
    } catch (const Error& e) {
        d->Fail(e);
    } catch (const std::bad_alloc&) {
        d->Fail(ImageError::OutOfMemory, QStringLiteral("Not enough memory to save %1.").arg(path));
    } catch (const std::exception& e) {
        d->Fail(ImageError::SaveFailed,
                QStringLiteral("Cannot save %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

void ImageMan::Render() {
    QPainter* p = d->target;
    if (!p || !p->isActive())
        d->Fail(ImageError::NoTarget, QStringLiteral("There is no device to draw on (TargetDC)."));
    d->RequireImage("draw");
    const QRectF out =
        QRectF(QPointF(d->outLeft, d->outTop), QPointF(d->outRight, d->outBottom)).normalized();
    if (out.width() < 1e-6 || out.height() < 1e-6)
        d->Fail(ImageError::NoTarget, QStringLiteral("The output rectangle is empty."));
    const QRect src = d->SourceRect();
    if (src.isEmpty())
        d->Fail(ImageError::InvalidValue,
                QStringLiteral("The rectangle to draw lies outside the image."));
    p->save();
    if (d->IsBilevel()) {
        // Bilevel pages are scaled to the device's own pixels, without smoothing.
        const QRectF device = p->combinedTransform().mapRect(out);
        const QSize size(std::max(1, int(std::lround(device.width()))),
                         std::max(1, int(std::lround(device.height()))));
        QImage scaled;
        if (qint64(size.width()) * size.height() <= Codecs::MaxPixels)
            scaled = ScaleMonoNearest(d->current.image, src, size);
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (!scaled.isNull())
            p->drawImage(out, scaled, QRectF(scaled.rect()));
        else
            p->drawImage(out, d->current.image, QRectF(src));
    } else {
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(out, d->current.image, QRectF(src));
    }
    p->restore();
}
