#pragma once
// The registry of image windows: the slot tables ImageWindows / ImageSlotFree in
// AppState, the current image window, the page status and the windows' lifecycle.
#include <QList>
#include <QString>
#include <cstdint>

class frmImage;
class ImageMan;
class QWidget;

// Shows or hides toolbar button i of the main window (when there is one).
void SetToolbarButtonVisible(int index, bool visible);

// The lowest free slot (marked in use), or a new slot at the end of both tables.
int16_t AllocateImageSlot();
// The window object of a slot, made on first use; opened, tagged with the slot
// number and made current.
frmImage* OpenSlotWindow(int16_t slot);
// Makes a new, empty image window current (caption "New").
void NewImageWindow();
// Refreshes PageStatusText, CurrentImageFile, the toolbar's page buttons and
// ZoomFactor from the current image window, and gives it the focus.
void UpdatePageStatus();
// The image window shown by start-up and the Imaging commands; made on first use.
frmImage* DefaultImageWindow();
void ShowDefaultImageWindow();
// Closes every image window and leaves one empty window captioned "New", current.
void ClearScreen();
// Close Image: hides the magnifier when it is shown, otherwise closes the window.
void CloseImage(frmImage* window);
// Set Window Size: later windows open at the size of this one.
void SetWindowSize(frmImage* window);

// "Is an image window": its Tag reads as a number other than 0.
bool IsImageWindow(const QWidget* window);
// The open image windows: the registry's by slot, then the default one.
QList<frmImage*> OpenImageWindows();

// The image component of the current image window, or nullptr when there is none.
ImageMan* CurrentImageComponent();
// Zoom = Magnification x ZoomFactor and DisplayScaling = ScaleMethod.
void ApplyMagnification(ImageMan* image);
