#pragma once
// Inner state of the image view, shared by its source files: imageman.cpp
// (properties, events), imageman_view.cpp (layout, scaling, painting) and
// imageman_edit.cpp (the clipboard, saving and rendering through the document).
#include "image/imagedocument.h"
#include "system/error.h"
#include "widgets/imageman.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <memory>
#include <vector>

class QScrollBar;
class QRubberBand;

class ImageManPrivate {
public:
    explicit ImageManPrivate(ImageMan* owner);

    ImageMan* q;

    ImageDocument* doc; // the document shown, a child of the view

    // Display settings.
    double zoom = 100;
    int fitMode = 0;
    int displayScaling = 3;

    // Selection and pointer.
    bool selectionEnabled = false;
    int pointerShape = 0;

    // Render target.
    double outLeft = 0, outTop = 0, outRight = 0, outBottom = 0;
    QPainter* target = nullptr;

    // Saving.
    QString saveOptions;
    int saveSettingA = 5, saveSettingB = 2, appendPage = 0;

    bool magnifierFlag = false;
    QString tag;

    // Marks over the page (words a search found), in image pixels: a view overlay only,
    // for the file and page they were set for, gone when another is shown or edited.
    QVector<QRect> marks;
    QString marksFile;
    int marksPage = -1;
    void DropMarksIfStale();

    // Widgets inside the component.
    QScrollBar* hbar = nullptr;
    QScrollBar* vbar = nullptr;
    QRubberBand* band = nullptr;

    // Mouse state.
    bool pressed = false;
    bool dragged = false;
    QPoint pressPos;

    // Layout, computed by Layout(): scale, shown size and where the page's origin is.
    double sx = 1, sy = 1;
    int shownW = 0, shownH = 0;
    QRect viewport; // widget area left for the page (without scroll bars)
    QPoint margin;  // offset of a page smaller than the viewport (centred)

    // Scaled-tile cache of the current scale; tiles are TileWidth x TileHeight screen
    // pixels (flat, so that little more than the visible rows is scaled).
    static constexpr int TileWidth = 512;
    static constexpr int TileHeight = 64;
    static constexpr qint64 CacheBytes = 64LL * 1024 * 1024;
    QHash<quint64, QImage> tiles;
    std::vector<QImage> spareTiles; // dropped tiles, refilled before new ones are allocated
    qint64 tileBytes = 0;
    double tileSx = 0, tileSy = 0;
    int tileMethod = -1;
    quint64 tileGeneration = ~0ULL;
    // A page the document can draw again (PDF) is drawn at the scale shown, at most
    // MaxRedrawScale times its held pixels (beyond, that drawing is scaled up), and only
    // where tiles are missing, so that no zoom allocates more than the window shows.
    static constexpr double MaxRedrawScale = 8;
    static constexpr qint64 MaxRedrawMilliseconds = 1000; // slower: scaled from then on
    quint64 redrawFailedGeneration = ~0ULL; // pixels of a page that could not be drawn again
    QImage displaySource; // 32-bit copy of a page that is not bilevel, made on first paint
    quint64 displaySourceGeneration = ~0ULL;

    bool HasImage() const { return doc->HasImage(); }
    bool IsBilevel() const { return doc->IsBilevel(); }
    const ImagePage& Current() const { return doc->Current(); }

    // Records and throws an error.
    [[noreturn]] void Fail(int number, const QString& text) { doc->Fail(number, text); }
    void PixelsChanged(); // follows the document's Changed()

    // View (imageman_view.cpp).
    void Layout();
    void InvalidateTiles();
    void DropTiles();
    QPoint Origin() const; // widget position of the page's pixel (0, 0)
    void PrepareTiles(int tx0, int tx1, int ty0, int ty1);  // scales the missing ones
    QImage MakeTile(const QRect& area, QImage reuse) const; // thread-safe
    struct TileJob {
        quint64 key;
        QRect area;
        QImage image; // a spare tile to fill, then the result
    };
    bool Redraws() const; // tiles are drawn from the document's file, not scaled
    void RedrawTiles(std::vector<TileJob>& jobs); // throws Error
    void ScaleTiles(std::vector<TileJob>& jobs);  // from the held pixels

    const QImage& DisplaySource();
};

// Modifier state as bits: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(Qt::KeyboardModifiers m);
