#pragma once
// The arithmetic of the print dialog: which pages a range prints, the scale the dialog
// opens with, and where on the paper a page goes. Places are in twips (1440 to the
// inch) from the top left corner of the printer's printable area.
#include <QRectF>
#include <QString>

// Twips per unit of the offset boxes: 1440 for inches (measurement system 1), else 576
// (the offsets are then taken as centimetres at 576 twips each, as the dialog always did).
double OffsetUnitTwips(int measurementSystem);
// The caption of the offset frame for that unit.
QString OffsetFrameCaption(int measurementSystem);

// The number a box holds: blanks around allowed, an empty box gives `empty`. Throws
// Error 13 "Type mismatch" when the text is not a number.
double BoxNumber(const QString& text, double empty = 0);

// The 0-based pages to print; nothing is printed when first > last.
struct PrintPages {
    int first = 0;
    int last = 0;
    bool Empty() const { return first > last; }
    int Count() const { return Empty() ? 0 : last - first + 1; }
};
// From the texts of the From and To boxes (counted from 1; numbers above the lists'
// 99 are taken too). A file of one page prints its page whatever the boxes say; a To
// beyond the last page prints up to the last page. Throws Error 13 for a box that does
// not hold a number (of a file of several pages).
PrintPages PagesToPrint(const QString& fromText, const QString& toText, int pageCount);

// The scale the dialog opens with: 10000 / the horizontal resolution, whole part, when
// the page has one ("50" at 200 dpi); else, for a fitted image, the shown scale in
// percent with two decimals; else the image window's magnification.
QString ScalePreset(double resolutionX, bool fitted, double shownScale, int magnification);
// A number in the pattern "##.00": two decimals, no leading zero ("37.50", ".50").
QString FormatTwoDecimals(double value);

struct PrintPlacement {
    double twipsPerPixel = 15; // of the screen, horizontally
    int imageWidth = 0;        // pixels of the page
    int imageHeight = 0;
    double resolutionX = 0; // dots per inch of the page (0: none given)
    double resolutionY = 0;
    double offsetLeft = 0; // in the offset unit, as typed
    double offsetTop = 0;
    double unitTwips = 1440;
    bool fit = false;          // Scale-to-Fit
    double printableWidth = 0; // twips
    double printableHeight = 0;
    double scale = 100; // percent, when not fitted
};
// The page's place on the paper, in twips. The page is as large as it is shown on the
// screen at one screen pixel per image pixel, times scale / 100; fitted, it is as large
// as fits right of the left offset and below the top offset. A page whose two
// resolutions differ is stretched vertically by ResolutionX / ResolutionY, and the fit
// counts that stretch, so that a fitted page stays within the printable area.
QRectF PrintRectangle(const PrintPlacement& p);
