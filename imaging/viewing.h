#pragma once
// Looking at an image: page changes, magnifications, fit and stretch, the zoom mode
// with its magnifier, AutoZoom, rotation, inversion and the component's mouse and
// key events. Each command acts on the window it is given (the one whose menu was
// used); nullptr means the current image window.
#include <QString>

class ImageMan;
class frmImage;

// The caption of an image window after a page change: the text before the page
// status (" Page n of m" at its end) followed by the new status; a caption without
// a page status is kept as it is.
QString CaptionWithPageStatus(const QString& caption, const QString& pageStatus);

// After every page change: page status, zoom, redraw, caption.
void RedisplayPage(frmImage* window = nullptr);
// Brings back the file and page of an image emptied by a rotation (its Tag holds
// the file name, "page" and the page number).
void RestoreRotatedFile(frmImage* window = nullptr);

// View menu.
void ChooseMagnification(frmImage* window, int entry);
void CustomizeMagnification(frmImage* window);
void FitInWindow(frmImage* window);
void StretchToWindow(frmImage* window);
void ZoomSwitch(frmImage* window);
void AutoZoom(frmImage* window);
void InvertImage(frmImage* window);
void RotateImage(frmImage* window, int angle);
void FirstPage(frmImage* window);
void NextPage(frmImage* window);
void PreviousPage(frmImage* window);
void LastPage(frmImage* window);
void SelectPage(frmImage* window);
void PagelistClicked(frmImage* window, int item);

// Events of the main component and of the magnifier.
void OnImageClick(frmImage* window);
void OnImageDoubleClick(frmImage* window);
void OnImageMouseDown(frmImage* window, int shift);
void RectangleSelected(frmImage* window, double left, double top, double right, double bottom);
// keyCode: 33 Page Up, 34 Page Down, 37-40 arrows (Qt key codes are taken too).
void OnImageKeyDown(frmImage* window, int keyCode, int shift);
void OnMagnifierMouseDown(frmImage* window, int shift);

// The main component's rectangle selection for a mouse mode (cross-hair pointer), and
// its end (selection off, normal pointer); App().MouseMode is the caller's.
void StartMouseMode(ImageMan* image);
void EndMouseMode(ImageMan* image);

// A zoom of the main component (toolbar and double-click): Zoom rounded, times factor.
void ZoomImageBy(frmImage* window, double factor);
