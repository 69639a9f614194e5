/*
 * Judges a page by counting dark pixels inside its margins, giving up once too many are found.
 */
#include "scan/blankpage.h"
#include "scan/pagegrey.h"

#include <cmath>

bool IsBlankPage(const QImage& page) {
    const int mx = int(std::lround(page.width() * BlankPage::EdgeMargin));
    const int my = int(std::lround(page.height() * BlankPage::EdgeMargin));
    const QRect inside(mx, my, page.width() - 2 * mx, page.height() - 2 * my);
    if (inside.isEmpty()) return true;
    // A 2480 by 3508 page leaves 2232 by 3158 inside, which allows 3524 dark pixels.
    const qint64 allowed =
        qint64(std::floor(double(inside.width()) * inside.height() * BlankPage::DustShare));
    return CountDarkPixels(page, inside, BlankPage::DarkBelow, allowed) <= allowed;
}
