#pragma once
// Inner state of the image component, shared by its source files: imageman.cpp
// (properties, loading, events), imageman_view.cpp (layout, scaling, painting) and
// imageman_edit.cpp (changes to the pixels, clipboard, saving, rendering).
#include "system/error.h"
#include "image/imagecodec.h"
#include "widgets/imageman.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <memory>
#include <vector>

// Error numbers of the component beside those of the codecs (53, 321, 31036, 7).
namespace ImageError {
constexpr int OutOfMemory = 7;
constexpr int InvalidValue = 380; // a property value or page outside its range
constexpr int NoImage = 31001;    // the component holds no image
constexpr int DrawnImage = 31002; // refused for a drawn image (ImageKind 1)
constexpr int NoPicture = 31003;  // the clipboard holds no picture
constexpr int NoTarget = 31004;   // Render without TargetDC or output rectangle
constexpr int SaveFailed = 31005;
} // namespace ImageError

class QScrollBar;
class QRubberBand;

class ImageManPrivate {
public:
    explicit ImageManPrivate(ImageMan* owner);

    ImageMan* q;

    // The file and the page shown.
    std::unique_ptr<ImageSource> source; // null when empty or after PasteClipboard
    QString fileName;                    // "" when the pixels have no file
    QString sourcePath;                  // the file the source reads, kept after Rotate
    QString format;
    int pageCount = 0;
    int page = 0;
    ImagePage current;      // the page as shown, native depth
    bool modified = false;  // pixels differ from the file's page
    quint64 generation = 0; // changes whenever the pixels change

    // Display settings.
    double zoom = 100;
    int fitMode = 0;
    int displayScaling = 3;
    int aspect = 1000;

    // Selection and pointer.
    bool selectionEnabled = false;
    int pointerShape = 0;
    double selLeft = -1, selTop = -1, selRight = -1, selBottom = -1;

    // Render target.
    double outLeft = 0, outTop = 0, outRight = 0, outBottom = 0;
    QPainter* target = nullptr;

    // Saving.
    QString saveOptions;
    int saveSettingA = 5, saveSettingB = 2, appendPage = 0;

    bool magnifierFlag = false;
    QString errString;
    QString tag;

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
    QImage displaySource; // 32-bit copy of a page that is not bilevel, made on first paint
    quint64 displaySourceGeneration = ~0ULL;

    bool HasImage() const { return !current.image.isNull(); }
    bool IsBilevel() const { return current.image.depth() == 1; }
    int Kind() const { return current.drawn ? 1 : 0; }

    // Records and throws an error.
    [[noreturn]] void Fail(int number, const QString& text);
    [[noreturn]] void Fail(const Error& e) { Fail(e.number(), e.text()); }
    void RequireImage(const char* what);  // throws when empty
    void RequirePixels(const char* what); // throws when empty or drawn (ImageKind 1)

    // Loading.
    void Clear();
    ImagePage ReadPage(int page); // from the source; errors recorded and thrown
    void ShowPage(ImagePage page, bool keepAspect);
    void SetPixels(QImage image, bool recount); // an edit; recount: colour count from the format
    void PixelsChanged();

    // The selection rectangle in image pixels (inclusive corners), whole page by default.
    QRect SourceRect() const;
    bool SourceIsWholePage() const;
    void ResetSourceRect();

    // View (imageman_view.cpp).
    void Layout();
    void InvalidateTiles();
    void DropTiles();
    QPoint Origin() const; // widget position of the page's pixel (0, 0)
    void PrepareTiles(int tx0, int tx1, int ty0, int ty1);  // scales the missing ones
    QImage MakeTile(const QRect& area, QImage reuse) const; // thread-safe

    const QImage& DisplaySource();
};

// Modifier state as bits: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(Qt::KeyboardModifiers m);
