#pragma once
// A page's drawing made once, off the printer, then put on the printer's page. The
// drawing is recorded on a stand-in with the printer's size and resolution, so that the
// image component scales its page to the printer's own pixels there; a drawing that
// fails, fails before its page reaches the printer (whose job may not be cancellable),
// and the images drawn are kept as they were drawn, to be put on the page unchanged.
//
// Bilevel images go to the printer as black-and-white images (colour 0 black, 1 white),
// which a PDF file stores as one bit a pixel; with the colours the other way round Qt's
// PDF writer would store 24-bit, lossily compressed colour. Grey images go as 8-bit grey
// drawn losslessly, which a PDF stores as grey, compressed without loss.
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <vector>

class QPaintDevice;

class RecordedDrawing {
public:
    // Records what draw() paints on a stand-in of `like` (its size and resolution).
    // Exceptions of draw() pass through.
    RecordedDrawing(const QPaintDevice& like, const std::function<void(QPainter*)>& draw);

    // Whether the drawing was images only and can be put on a page from the record; when
    // false, draw on the page itself.
    bool Replayable() const { return replayable_; }
    // Draws the recorded images on painter, each with the transform, hints and target
    // rectangle it was drawn with (bilevel ones black on white, see BlackOnWhite).
    void ReplayOn(QPainter* painter) const;

    struct Piece {
        QRectF target;
        QImage image;
        QRectF source;
        QTransform transform;
        QPainter::RenderHints hints;
    };
    const std::vector<Piece>& Pieces() const { return pieces_; }
    // Whether every image recorded is grey or black and white.
    bool GreyOnly() const;

    // The same image with black as colour 0 and white as colour 1 when it is a bilevel
    // image with the two the other way round; any other image as it is.
    static QImage BlackOnWhite(QImage image);

private:
    friend class RecordingEngine;
    std::vector<Piece> pieces_;
    bool replayable_ = true;
};
