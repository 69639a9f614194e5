#include "scan/blankpage.h"

#include <cmath>

bool IsBlankPage(const QImage& page) {
    const int mx = int(std::lround(page.width() * BlankPage::EdgeMargin));
    const int my = int(std::lround(page.height() * BlankPage::EdgeMargin));
    const QRect inside(mx, my, page.width() - 2 * mx, page.height() - 2 * my);
    if (inside.isEmpty()) return true;
    // Qt's own conversion reads every format (a bilevel page through its colour
    // table, so either polarity) into grey by luminance.
    const QImage grey = page.format() == QImage::Format_Grayscale8
                            ? page
                            : page.copy(inside).convertToFormat(QImage::Format_Grayscale8);
    const QRect area = page.format() == QImage::Format_Grayscale8
                           ? inside
                           : QRect(0, 0, inside.width(), inside.height());
    const qint64 allowed =
        qint64(std::floor(double(area.width()) * area.height() * BlankPage::DustShare));
    qint64 dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = grey.constScanLine(y) + area.left();
        for (int x = 0; x < area.width(); ++x)
            dark += row[x] < BlankPage::DarkBelow;
        if (dark > allowed) return false;
    }
    return true;
}
