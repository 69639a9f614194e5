#pragma once
// The program's windows are laid out in twips for "MS Sans Serif" 8.25 pt, a narrow
// font that is rarely installed here. ApplyClassicFont makes that font name resolve to
// an installed sans-serif of close metrics (Arial-like families first), gives the
// application that font at 8.25 pt, and wraps the application's style so that list
// boxes, titled frames and dialog buttons keep the classic proportions and disabled
// captions are the classic grey, legible on the dialogs' grey. Call it once,
// after the QApplication exists and before windows are made.
#include <QFont>
#include <QString>
#include <QStringList>

// The families tried, in order, for "MS Sans Serif".
QStringList ClassicFontFamilies();
// The first of ClassicFontFamilies() that is installed ("" when none is).
QString ClassicFontFamily();
void ApplyClassicFont();
// "MS Sans Serif" (a sans-serif where it is not installed) at `points`, for the windows
// that name their font; 8.25 pt is the application's own size.
QFont ClassicFont(double points = 8.25);
