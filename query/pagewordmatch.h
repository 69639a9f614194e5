#pragma once
// Which stored words of a page a search of the pages' text found, for marking them on the
// image: the search's words and phrases (a phrase only where its words stand side by
// side; word* as a prefix; words after NOT are not wanted), compared as the index
// compares them, without regard to case or accents ("hangeschranke" finds
// "Hängeschränke,").
#include "archive/fulltext.h"

#include <QRect>
#include <QString>
#include <QVector>

// A text as the index's words: lower case, accents removed, split at every character that
// is neither a letter nor a digit.
QStringList IndexTokens(const QString& text);
// The boxes of the page's words that the search's words match, in the page's order.
QVector<QRect> MatchingWordBoxes(const QVector<PageWord>& words, const QString& search);
