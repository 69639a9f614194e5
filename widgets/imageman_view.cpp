// The image component's view: scale and scroll-bar layout, the mapping between
// widget and image pixels, and painting from a cache of scaled tiles. Only tiles
// that become visible are scaled; they stay cached until the scale, the drawing
// method or the pixels change.
#include "widgets/imageman.h"

#include "image/scaletogrey.h"
#include "widgets/imageman_p.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

// Turns widget size, page size and zoom settings into sx, sy, the shown size, the viewport, the
// scroll ranges and the margin. Origin(), painting and WidgetToImage() read these results, so it
// has to run again after a change to any of those inputs. Without an image the scale is 1 and the
// shown size 0, which hides both bars.
void ImageManPrivate::Layout() {
    const QSize full = q->size();
    const int barW = vbar->sizeHint().width();
    const int barH = hbar->sizeHint().height();
    bool needH = false, needV = false;
    int vw = full.width(), vh = full.height();
    if (!HasImage()) {
        sx = sy = 1;
        shownW = shownH = 0;
    } else {
        const double w = Current().image.width(), h = Current().image.height();
        // An Aspect() of 500 gives a stretch of 2, so each image pixel is shown twice as high as
        // wide.
        const double stretch = 1000.0 / doc->Aspect(); // height stretch of one pixel
        // A page flagged as drawn is fitted whole whatever fitMode and zoom say.
        const int mode = Current().drawn ? 1 : fitMode;
        if (mode == 1) {
            const double s =
                std::max(1e-4, std::min(full.width() / w, full.height() / (h * stretch)));
            sx = s;
            sy = s * stretch;
        } else if (mode == 2) {
            sx = std::max(1e-4, full.width() / w);
            sy = std::max(1e-4, full.height() / h);
        } else {
            sx = zoom / 100.0;
            sy = sx * stretch;
        }
        shownW = std::max(1, int(std::lround(w * sx)));
        shownH = std::max(1, int(std::lround(h * sy)));
        if (mode == 0) {
            // One bar takes room that can make the other necessary, hence the repeated passes.
            // With a 800 x 600 widget, 16-pixel bars and a 790 x 700 page, the first pass needs
            // only the vertical bar, the second finds 790 > 784 and adds the horizontal one, and
            // the third settles both sizes.
            for (int i = 0; i < 3; ++i) {
                needH = shownW > vw;
                needV = shownH > vh;
                vw = full.width() - (needV ? barW : 0);
                vh = full.height() - (needH ? barH : 0);
            }
        }
    }
    // A widget narrower than a scroll bar would otherwise give a negative viewport.
    vw = std::max(0, vw);
    vh = std::max(0, vh);
    viewport = QRect(0, 0, vw, vh);

    hbar->setGeometry(0, vh, vw, barH);
    // An empty range also pulls the bar's value back to 0, so no old scroll offset lingers in
    // Origin() once the page fits.
    hbar->setRange(0, needH ? shownW - vw : 0);
    hbar->setPageStep(std::max(1, vw));
    hbar->setSingleStep(20);
    hbar->setVisible(needH);
    vbar->setGeometry(vw, 0, barW, vh);
    vbar->setRange(0, needV ? shownH - vh : 0);
    vbar->setPageStep(std::max(1, vh));
    vbar->setSingleStep(20);
    vbar->setVisible(needV);

    margin = QPoint(std::max(0, (vw - shownW) / 2), std::max(0, (vh - shownH) / 2));
}

QPoint ImageManPrivate::Origin() const {
    // A page wider than the viewport has margin 0 and moves left by the scroll value: scrolled by
    // 300, its origin lies at x = -300.
    return margin - QPoint(hbar->value(), vbar->value());
}

void ImageManPrivate::DropTiles() {
    // Full-size tiles are kept for reuse: the next page or scale fills them again.
    for (QImage& t : tiles)
        if (t.width() == TileWidth && t.height() == TileHeight && spareTiles.size() < 256)
            spareTiles.push_back(std::move(t));
    // The spares are no longer counted in tileBytes; 256 of them at 512 x 64 pixels and four bytes
    // each hold up to 32 MB beside the cache.
    tiles.clear();
    tileBytes = 0;
}

void ImageManPrivate::InvalidateTiles() {
    DropTiles();
    // Makes the next PrepareTiles() see a changed generation and record the current state afresh.
    tileGeneration = ~0ULL;
}

const QImage& ImageManPrivate::DisplaySource() {
    // Converts once per document generation. MakeTile() reads the member directly, so this has to
    // run before tiles of a page that is not bilevel are scaled.
    if (displaySourceGeneration != doc->Generation()) {
        const QImage& img = Current().image;
        displaySource = img.convertToFormat(
            img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        displaySourceGeneration = doc->Generation();
    }
    return displaySource;
}

// The area is in shown pixels, counted from the page's corner, not the widget's. Runs on several
// threads at once, so it may only read the shared members.
QImage ImageManPrivate::MakeTile(const QRect& area, QImage reuse) const {
    const bool smooth = displayScaling != 0;
    if (IsBilevel())
        return smooth ? ScaleMonoToGrey(Current().image, sx, sy, area, QImage::Format_RGB32,
                                        std::move(reuse))
                      : ScaleMonoNearestGrey(Current().image, sx, sy, area, QImage::Format_RGB32,
                                             std::move(reuse));

    // Grey, palette and colour pages: reduce by a whole factor with area averaging
    // first (so small scales stay smooth), then draw with the remaining scale.
    const QImage& src = displaySource;
    const int w = src.width(), h = src.height();
    // At sx = 0.3 the crop is first reduced by 3 and then drawn at the remaining 0.9; from 0.5
    // upwards the factor stays 1.
    const int kx = smooth && sx < 0.5 ? int(1.0 / sx) : 1;
    const int ky = smooth && sy < 0.5 ? int(1.0 / sy) : 1;
    // The crop starts on a multiple of kx, so that neighbouring tiles average the same groups of
    // pixels and meet without a seam. The two extra pixels feed the interpolation at the edges.
    // For sx = 0.25 and a tile from 512 to 1023, x0 is 2044 and x1 is 4100, if the page is that
    // wide.
    const int x0 = std::max(0, int(std::floor(area.left() / sx)) - 2) / kx * kx;
    const int y0 = std::max(0, int(std::floor(area.top() / sy)) - 2) / ky * ky;
    const int x1 = std::min(w, (int(std::ceil((area.right() + 1) / sx)) + 2 + kx - 1) / kx * kx);
    const int y1 = std::min(h, (int(std::ceil((area.bottom() + 1) / sy)) + 2 + ky - 1) / ky * ky);
    QImage tile = reuse.size() == area.size() && reuse.format() == QImage::Format_RGB32
                      ? std::move(reuse)
                      : QImage(area.size(), QImage::Format_RGB32);
    // White shows through transparent pixels, and fills whatever the crop does not cover.
    tile.fill(Qt::white);
    if (x1 <= x0 || y1 <= y0) return tile;
    QImage crop = src.copy(x0, y0, x1 - x0, y1 - y0);
    if (kx > 1 || ky > 1)
        crop = crop.scaled((crop.width() + kx - 1) / kx, (crop.height() + ky - 1) / ky,
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&tile);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.translate(-area.left(), -area.top());
    p.scale(sx * kx, sy * ky);
    // The position is in reduced pixels, as the painter's scale includes kx. In the example above
    // 2044 / 4 = 511, which lands one pixel left of the tile.
    p.drawImage(QPointF(double(x0) / kx, double(y0) / ky), crop);
    return tile;
}

namespace {
quint64 TileKey(int tx, int ty) {
    // Widened before the shift, since the column has to land in the upper 32 bits; paintEvent()
    // takes the key apart the same way.
    return (quint64(quint32(tx)) << 32) | quint32(ty);
}

// Runs work(0) ... work(count - 1) on up to four threads, this one included.
void ParallelFor(int count, const std::function<void(int)>& work) {
    const int threads = std::min({count, 4, std::max(1, int(std::thread::hardware_concurrency()))});
    std::atomic<int> next{0};
    auto run = [&] {
        // The atomic counter hands each index to exactly one thread, and a quick thread simply
        // takes more. The work must not let an exception out: leaving a helper thread with one
        // would end the program.
        for (int i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& t : helpers)
        t.join();
}
} // namespace

bool ImageManPrivate::Redraws() const {
    // A failure is remembered for one generation only, so other pixels get a new attempt.
    return doc->CanRedraw() && redrawFailedGeneration != doc->Generation();
}

// Makes one drawing that spans all missing tiles and cuts them from it, rather than asking the
// document once per tile. On an exception some jobs may already be filled; PrepareTiles() then has
// ScaleTiles() do them all.
void ImageManPrivate::RedrawTiles(std::vector<TileJob>& jobs) {
    if (sx == 1 && sy == 1) {
        // The held pixels are the drawing at this scale: the tiles are cut from them,
        // with no 32-bit copy of the whole page.
        for (TileJob& job : jobs) {
            job.image = Current().image.copy(job.area).convertToFormat(QImage::Format_RGB32);
            if (job.image.isNull()) throw std::bad_alloc();
        }
        return;
    }
    // The page drawn at most MaxRedrawScale times its pixels: f of the shown size.
    const double f = std::min(1.0, MaxRedrawScale / std::max(sx, sy));
    const QSize size(std::max(1, int(std::lround(shownW * f))),
                     std::max(1, int(std::lround(shownH * f))));
    // Taken from the rounded size instead of f, so the enlarged drawing matches the shown size
    // exactly. At scale 16, f is 0.5: a shown width of 9601 is drawn 4801 wide.
    const double fx = double(size.width()) / shownW, fy = double(size.height()) / shownH;
    QRect need;
    for (const TileJob& job : jobs)
        need |= job.area;
    // At least one extra pixel on each side, cut off at the page's edge, gives smooth scaling its
    // neighbours.
    const QRect drawnArea =
        QRect(QPoint(int(std::floor(need.left() * fx)) - 1, int(std::floor(need.top() * fy)) - 1),
              QPoint(int(std::ceil((need.right() + 1) * fx)), int(std::ceil((need.bottom() + 1) * fy)))) &
        QRect(QPoint(), size);
    const QImage drawn = doc->Redraw(size, drawnArea);
    if (drawn.isNull()) throw Error(ImageError::NoImage, QStringLiteral("The page cannot be drawn again."));
    const bool smooth = displayScaling != 0;
    for (TileJob& job : jobs) {
        QImage tile = job.image.size() == job.area.size() && job.image.format() == QImage::Format_RGB32
                          ? std::move(job.image)
                          : QImage(job.area.size(), QImage::Format_RGB32);
        if (tile.isNull()) throw std::bad_alloc();
        tile.fill(Qt::white);
        QPainter p(&tile);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        p.translate(-job.area.left(), -job.area.top());
        if (f < 1) p.scale(1 / fx, 1 / fy);
        p.drawImage(drawnArea.topLeft(), drawn);
        // The painter has to let go of the tile before it is moved into the job.
        p.end();
        job.image = std::move(tile);
    }
}

// Makes sure the cache has an entry for each tile of the given range, both ends included.
// paintEvent() calls it before it reads the cache.
void ImageManPrivate::PrepareTiles(int tx0, int tx1, int ty0, int ty1) {
    // Any non-zero displayScaling gives the same tiles, so switching among those values keeps the
    // cache.
    const int method = displayScaling != 0 ? 1 : 0;
    if (tileGeneration != doc->Generation() || tileSx != sx || tileSy != sy ||
        tileMethod != method) {
        DropTiles();
        tileGeneration = doc->Generation();
        tileSx = sx;
        tileSy = sy;
        tileMethod = method;
    }
    using Job = TileJob;
    std::vector<Job> jobs;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            const quint64 key = TileKey(tx, ty);
            if (tiles.contains(key)) continue;
            // Tiles at the right and bottom edge are cut to the page: at a shown width of 1300,
            // column 2 is 276 pixels wide.
            Job job{key,
                    QRect(tx * TileWidth, ty * TileHeight, TileWidth, TileHeight) &
                        QRect(0, 0, shownW, shownH),
                    QImage()};
            if (!spareTiles.empty()) {
                job.image = std::move(spareTiles.back());
                spareTiles.pop_back();
            }
            jobs.push_back(std::move(job));
        }
    if (jobs.empty()) return;
    bool done = false;
    if (Redraws()) {
        QElapsedTimer timer;
        timer.start();
        try {
            RedrawTiles(jobs);
            // A slow drawing that succeeded is still used this time; only later tiles are scaled
            // instead.
            done = true;
        } catch (...) {
            // Shown from the held pixels instead, and not tried again for them.
            redrawFailedGeneration = doc->Generation();
        }
        // A page so heavy that drawing the visible part again holds up the window is
        // scaled from the held pixels from then on, so that scrolling stays quick.
        if (timer.elapsed() > MaxRedrawMilliseconds) redrawFailedGeneration = doc->Generation();
    }
    if (!done) ScaleTiles(jobs);
    for (Job& job : jobs) {
        tileBytes += job.image.sizeInBytes();
        // A tile that failed is stored as a null image of 0 bytes, so it is not tried again on
        // each paint, only after the tiles are dropped.
        tiles.insert(job.key, std::move(job.image));
    }
}

void ImageManPrivate::ScaleTiles(std::vector<TileJob>& jobs) {
    // Made here, before the threads start, because they all read it and none may change it.
    if (!IsBilevel()) DisplaySource();
    // Tiles are independent: the visible ones of a new page are scaled side by side.
    ParallelFor(int(jobs.size()), [&](int i) {
        try {
            jobs[i].image = MakeTile(jobs[i].area, std::move(jobs[i].image));
        } catch (...) {
            jobs[i].image = QImage();
        }
    });
}

void ImageMan::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QPoint o = d->Origin();
    // The background only around the page: the tiles cover the rest.
    QRegion background(e->rect());
    if (d->HasImage()) background -= QRect(o, QSize(d->shownW, d->shownH)) & d->viewport;
    for (const QRect& r : background)
        p.fillRect(r, palette().color(QPalette::Window));
    if (d->HasImage() && !d->viewport.isEmpty()) {
        p.setClipRect(d->viewport);
        // The part to paint in page coordinates. With the origin at (-300, -100), widget x 0 to
        // 799 becomes 300 to 1099, which is tile columns 0 to 2.
        const QRect visible =
            (e->rect() & d->viewport).translated(-o) & QRect(0, 0, d->shownW, d->shownH);
        if (!visible.isEmpty()) {
            const int tw = ImageManPrivate::TileWidth, th = ImageManPrivate::TileHeight;
            const int tx0 = visible.left() / tw, tx1 = visible.right() / tw;
            const int ty0 = visible.top() / th, ty1 = visible.bottom() / th;
            d->PrepareTiles(tx0, tx1, ty0, ty1);
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx) {
                    const QPoint at = o + QPoint(tx * tw, ty * th);
                    const QImage tile = d->tiles.value(TileKey(tx, ty));
                    if (tile.isNull()) // out of memory while scaling: left white
                        p.fillRect(QRect(at, QSize(tw, th)) & QRect(o, QSize(d->shownW, d->shownH)),
                                   Qt::white);
                    else
                        p.drawImage(at, tile);
                }
            // Trimmed only after drawing, so the visible tiles stay even if they alone exceed the
            // limit.
            if (d->tileBytes > ImageManPrivate::CacheBytes) {
                // Keep what is on screen, drop the rest.
                for (auto it = d->tiles.begin(); it != d->tiles.end();) {
                    const int x = int(it.key() >> 32), y = int(quint32(it.key()));
                    if (x < tx0 || x > tx1 || y < ty0 || y > ty1) {
                        d->tileBytes -= it->sizeInBytes();
                        it = d->tiles.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        }
        d->DropMarksIfStale();
        if (!d->marks.isEmpty()) {
            // Translucent, so the words stay readable under the marker.
            QColor marker(255, 220, 0, 96);
            for (const QRect& r : d->marks) {
                // Marks are kept in image pixels and scaled here, so they follow zoom and
                // scrolling without being set again.
                const QRectF shown(o.x() + r.left() * d->sx, o.y() + r.top() * d->sy,
                                   r.width() * d->sx, r.height() * d->sy);
                p.fillRect(shown, marker);
            }
        }
        p.setClipping(false);
    }
    if (d->magnifierFlag) {
        p.setPen(palette().color(QPalette::WindowText));
        // The outline is drawn one pixel beyond the rectangle's width and height, so it is shrunk
        // to stay inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The reverse of the mapping used for the marks: with the origin at -300 and a scale of 2, widget
// x 100 is image x 200. The result is not limited to the page, so points beside it come out
// negative or past its size.
QPointF ImageMan::WidgetToImage(const QPointF& p) const {
    const QPoint o = d->Origin();
    return QPointF((p.x() - o.x()) / d->sx, (p.y() - o.y()) / d->sy);
}

double ImageMan::ScaleX() const {
    return d->sx;
}
double ImageMan::ScaleY() const {
    return d->sy;
}
