#pragma once
// Opening images: from the Open dialog (LoadImageFile), for a record (ShowRecordImage)
// and through the stored-path mapping with its Insert Disk retry (used by the query
// window too).
#include <QString>

class ImageMan;
class frmImage;
class Openfile;
class diskform;

// The path to open for a path stored in the database: FixedPath in front, then the
// start replaced by DriveSubstitution (as many characters as it has).
QString MapStoredPath(const QString& stored);
// Makes a new image window current when no image window is open that is not minimised.
void EnsureImageWindow();
// Loads path into the current image window ("" empties it).
void LoadImageFile(const QString& path);
// Shows the image of a stored path in the current image window (made when none is
// open), with the Insert Disk retry (path & notFoundTail); the caption is captionBase
// (the mapped path when null) & the page status. False when none was shown or Cancel.
bool ShowStoredImage(const QString& stored, const QString& captionBase,
                     const QString& notFoundTail);
// Shows the image of the record on screen (path: the Imagefile box's text).
void ShowRecordImage(const QString& path);

// Sets the component's FileName to path (and its Tag to "") until it loads; while it
// fails, asks path & messageTail with the title "Insert Disk", Retry and Cancel.
// Returns false when the user chose Cancel.
bool LoadWithInsertDisk(ImageMan* image, const QString& path, const QString& messageTail);
// The steps after a stored image has loaded: page status, zoom, magnifier hidden,
// redraw, caption = captionBase & PageStatusText, focus, LastImagePath.
void FinishStoredImage(frmImage* window, const QString& captionBase);

// The one Open dialog (hidden, never closed), made on first use.
Openfile* OpenDialog();
// Shows the Open dialog modally.
void ShowOpenDialog();
// Open Image File: the Open dialog modally, then LoadImageFile of the path chosen ("" after
// Cancel, which empties the window).
void OpenImageFile();
// New Image Window: NewImageWindow, the Open dialog modally, then LoadImageFile.
void NewImageWindowAndOpen();
// The Disk Drive Substitution dialog (not modal).
diskform* ShowDiskform();
