// The image view's edits, saving and rendering, done by its document; the clipboard is
// the view's.
#include "widgets/imageman.h"

#include "widgets/imageman_p.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>

// Hands edits, saving and rendering to the document, adding what the view holds: save options,
// append flag, painter and output rectangle. Copy and paste move a picture between the clipboard
// and the document.
void ImageMan::Invert() {
    d->doc->Invert();
}

void ImageMan::Rotate(int angle) {
    d->doc->Rotate(angle);
}

void ImageMan::ReduceColors(int colors, bool dither, bool optimise) {
    Q_UNUSED(optimise);
    d->doc->ReduceColors(colors, dither);
}

void ImageMan::CopySelection() {
    QGuiApplication::clipboard()->setImage(d->doc->SelectedPixels());
}

void ImageMan::PasteClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QImage img;
    // Without a picture on the clipboard img stays null and is still passed to SetPicture.
    if (data && data->hasImage()) img = qvariant_cast<QImage>(data->imageData());
    d->doc->SetPicture(std::move(img));
}

void ImageMan::SaveToFile(const QString& path) {
    PageSaveSettings settings;
    settings.forceTiff = ForcesTiff(d->saveOptions);
    settings.append = d->appendPage == 1;
    d->doc->Save(path, settings);
}

void ImageMan::Render() {
    // Fail throws, so the null painter is not dereferenced below.
    if (!d->target)
        d->Fail(ImageError::NoTarget, QStringLiteral("There is no device to draw on (TargetDC)."));
    d->doc->Render(*d->target,
                   QRectF(QPointF(d->outLeft, d->outTop), QPointF(d->outRight, d->outBottom)));
}
