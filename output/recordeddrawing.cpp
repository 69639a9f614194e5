#include "recordeddrawing.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>

// Keeps the images drawn, with the painter's state at each; anything else drawn (or an
// image drawn clipped, translucent or composed otherwise) makes the record unfit to
// replay, and the page is then drawn on the printer itself.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(RecordedDrawing* record) : QPaintEngine(AllFeatures), record_(record) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return User; }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override {
        const QPainter* p = painter();
        if (p->hasClipping() || p->opacity() != 1.0 ||
            p->compositionMode() != QPainter::CompositionMode_SourceOver) {
            Unfit();
            return;
        }
        record_->pieces_.push_back({r, image, sr, p->worldTransform(), p->renderHints()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { Unfit(); }
    void drawPath(const QPainterPath&) override { Unfit(); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { Unfit(); }

private:
    void Unfit() {
        record_->replayable_ = false;
        record_->pieces_.clear();
    }
    RecordedDrawing* record_;
};

namespace {
// A paint device with another device's size and resolution, painted on by the engine.
class StandIn : public QPaintDevice {
public:
    StandIn(const QPaintDevice& like, QPaintEngine* engine)
        : engine_(engine), width_(like.width()), height_(like.height()),
          widthMM_(like.widthMM()), heightMM_(like.heightMM()), dpiX_(like.logicalDpiX()),
          dpiY_(like.logicalDpiY()), physicalDpiX_(like.physicalDpiX()),
          physicalDpiY_(like.physicalDpiY()), depth_(like.depth()), colors_(like.colorCount()) {}
    QPaintEngine* paintEngine() const override { return engine_; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        case PdmWidthMM: return widthMM_;
        case PdmHeightMM: return heightMM_;
        case PdmNumColors: return colors_;
        case PdmDepth: return depth_;
        case PdmDpiX: return dpiX_;
        case PdmDpiY: return dpiY_;
        case PdmPhysicalDpiX: return physicalDpiX_;
        case PdmPhysicalDpiY: return physicalDpiY_;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QPaintEngine* engine_;
    int width_, height_, widthMM_, heightMM_, dpiX_, dpiY_, physicalDpiX_, physicalDpiY_, depth_,
        colors_;
};
} // namespace

RecordedDrawing::RecordedDrawing(const QPaintDevice& like,
                                 const std::function<void(QPainter*)>& draw) {
    RecordingEngine engine(this);
    StandIn device(like, &engine);
    QPainter painter;
    if (!painter.begin(&device)) {
        replayable_ = false;
        return;
    }
    try {
        draw(&painter);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    // The drawing's own copies are gone: the images are turned without copying them.
    for (Piece& piece : pieces_) {
        piece.image = BlackOnWhite(std::move(piece.image));
        if (piece.image.depth() > 1 && piece.image.isGrayscale()) {
            // A grey page goes to the printer as 8-bit grey, which a PDF stores as such,
            // losslessly (not as lossy colour JPEG).
            if (piece.image.format() != QImage::Format_Grayscale8)
                piece.image = piece.image.convertToFormat(QImage::Format_Grayscale8);
            piece.hints |= QPainter::LosslessImageRendering;
        }
    }
}

void RecordedDrawing::ReplayOn(QPainter* painter) const {
    for (const Piece& piece : pieces_) {
        painter->save();
        painter->setWorldTransform(piece.transform, true);
        painter->setRenderHints(painter->renderHints(), false);
        painter->setRenderHints(piece.hints, true);
        painter->drawImage(piece.target, piece.image, piece.source);
        painter->restore();
    }
}

bool RecordedDrawing::GreyOnly() const {
    for (const Piece& piece : pieces_)
        if (!piece.image.isGrayscale()) return false;
    return true;
}

QImage RecordedDrawing::BlackOnWhite(QImage image) {
    if (image.depth() != 1 || image.colorCount() != 2) return image;
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    if (image.color(0) != white || image.color(1) != black) return image;
    image.invertPixels();
    image.setColorTable({black, white});
    return image;
}
