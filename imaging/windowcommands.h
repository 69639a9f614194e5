#pragma once
// The image window's Edit and Window commands: copy and paste through the image
// component, the blank-out mode, dragging the magnifier, and arranging the main
// window's child windows.
class frmImage;

void CopyImage(frmImage* window);
void PasteImage(frmImage* window);
void BlankoutImage(frmImage* window);

// Dragging the magnifier: x, y in twips. A report of the pointer over the magnifier
// while it is dragged (within it); a drop on the image (within ImageMan1) and a
// drop on the magnifier itself (within it).
void MagnifierDragOver(frmImage* window, double x, double y);
void MagnifierDroppedOnImage(frmImage* window, double x, double y);
void MagnifierDroppedOnItself(frmImage* window, double x, double y);

void CascadeWindows();
void TileWindows();
void ArrangeIcons();
