#pragma once
// Whether a scanned page is blank: almost no dark pixels away from its edges. The
// edges are left out because a sheet's border and the feeder's shadow show there on
// pages with nothing written on them; a small share of dark pixels is allowed inside
// for dust on the glass and specks in the paper. Blank pages are only ever reported:
// a short word (a page number) is below the share and the clerk decides.
#include <QImage>

namespace BlankPage {
// The share of the width (and of the height) left out on each side.
inline constexpr double EdgeMargin = 0.05;
// A pixel darker than this grey (0 black, 255 white) counts as ink; paper, light
// recycled or coloured stock and scanner noise are lighter.
inline constexpr int DarkBelow = 160;
// At most this share of the pixels inside the margins may be dark on a blank page:
// some dozens of specks of dust, about a tenth of a full line of print.
inline constexpr double DustShare = 0.0005;
} // namespace BlankPage

// True when the page (bilevel, grey or colour, any depth) is blank by the measures
// above. An empty image counts as blank.
bool IsBlankPage(const QImage& page);
