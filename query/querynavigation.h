#pragma once
// Opening the images of the Search Lite window's result rows and stepping through them.
#include <QString>

// Shows the image of a result row of the Search Lite window's grid (the caller passes
// the grid's current row and column); with no result shown, the current image window
// or the Open dialog. Reports no error.
void ShowQueryImage(int row, int col);
// Steps the grid's current row up or down and shows that row's image; beeps on the
// first result row, past the last row and on any failure.
void OpenPriorQueryImage();
void OpenNextQueryImage();
// After a search of the pages' text (a "(Page text)" criterion): turns the shown image
// to its first page holding the words, when that is not the first page; the caption is
// captionBase and the page status.
void ShowFirstMatchingPage(const QString& stored, const QString& captionBase);
