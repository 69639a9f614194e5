/*
 * Turns the print dialog's texts and settings into page indexes, scale texts and a rectangle in
 * twips. The functions keep no state, and bad box texts leave as an Error.
 */
#include "printlayout.h"

#include "system/error.h"
#include "system/numbers.h"
#include "archive/values.h"

#include <cmath>

double OffsetUnitTwips(int measurementSystem) {
    return measurementSystem == 1 ? 1440 : 576;
}

QString OffsetFrameCaption(int measurementSystem) {
    return measurementSystem == 1 ? QStringLiteral("Offset Options (inches)")
                                  : QStringLiteral("Offset Options (cm)");
}

double BoxNumber(const QString& text, double empty) {
    if (text.trimmed().isEmpty()) return empty;
    const std::optional<double> n = Values::ParseNumber(text);
    if (!n) throw Error(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    return *n;
}

namespace {
// A page box's number as the 16-bit page index it names (counted from 0).
int PageIndex(const QString& text) {
    // NaN marks an empty box, which is a type mismatch here and not a zero.
    const double n = BoxNumber(text, std::nan(""));
    if (std::isnan(n)) throw Error(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
    const std::optional<int16_t> i = RoundToInt16(n);
    // "40000" is a number but does not fit 16 bits, so it ends here.
    if (!i) throw Error(6, QStringLiteral("Overflow"));
    return *i - 1;
}
} // namespace

PrintPages PagesToPrint(const QString& fromText, const QString& toText, int pageCount) {
    PrintPages r;
    if (pageCount < 2) return r;
    r.first = PageIndex(fromText);
    r.last = PageIndex(toText);
    // Only the last page is capped. With 5 pages, From 7 and To 9 give first 6 and last 4, an
    // empty range.
    if (r.last > pageCount - 1) r.last = pageCount - 1;
    if (r.first < 0) r.first = 0;
    if (r.last < 0) r.last = 0;
    return r;
}

QString FormatTwoDecimals(double value) {
    QString s = QString::number(value, 'f', 2);
    // 0.5 becomes ".50" and -0.5 becomes "-.50".
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

QString ScalePreset(double resolutionX, bool fitted, double shownScale, int magnification) {
    // 300 dpi gives 33.33, shown as "33".
    if (resolutionX != 0) return QString::number(std::trunc(10000 / resolutionX), 'f', 0);
    if (fitted) return FormatTwoDecimals(shownScale);
    return QString::number(magnification);
}

QRectF PrintRectangle(const PrintPlacement& p) {
    const double w0 = p.twipsPerPixel * p.imageWidth;
    const double h0 = p.twipsPerPixel * p.imageHeight;
    const double c = RoundHalfEven(p.offsetLeft * p.unitTwips);
    const double d = RoundHalfEven(p.offsetTop * p.unitTwips);
    const bool stretched = p.resolutionX != p.resolutionY && p.resolutionX > 0 && p.resolutionY > 0;
    // A page of 200 by 100 dpi gets a stretch of 2, and an unknown resolution gives none.
    const double stretch = stretched ? p.resolutionX / p.resolutionY : 1.0;
    double w = 0, h = 0;
    if (p.fit) {
        const double rx = (p.printableWidth - c) / w0;
        const double ry = (p.printableHeight - d) / (h0 * stretch);
        // The tighter side decides. With w0 and h0 10000, stretch 2, no offsets and 10000 by 15000
        // twips printable, rx is 1 and ry 0.75: the page becomes 7500 wide and, once stretched,
        // 15000 high.
        const double r = ry < rx ? ry : rx;
        w = r * w0;
        h = r * h0;
    } else {
        // 1000 pixels at 15 twips and 50 percent give 7500 twips.
        w = p.scale * w0 / 100;
        h = p.scale * h0 / 100;
    }
    // The lower edge lies below the top offset also for a stretched page.
    return QRectF(QPointF(c, d), QPointF(c + w, d + h * stretch));
}
