#pragma once
// The operations the image windows offer to the other windows. Installed by imaging
// (InstallImagingPort); until then every operation does nothing.
#include "shell/ports/portdefault.h"

#include <QString>
#include <memory>

class ImageMan;
class QWidget;

class ImagingPort {
public:
    virtual ~ImagingPort() = default;

    // Windows and files.
    virtual void ShowDefaultImageWindow() { ReachedPortDefault(__func__); }
    // The main window's Imaging command: the default image window, then Open Image File.
    virtual void ShowImaging() { ReachedPortDefault(__func__); }
    // The Open dialog modally, then the chosen file into the current image window.
    virtual void OpenImageFile() { ReachedPortDefault(__func__); }
    virtual void OpenNextFile() { ReachedPortDefault(__func__); }
    virtual void OpenPriorFile() { ReachedPortDefault(__func__); }
    virtual void NewImageWindow() { ReachedPortDefault(__func__); }
    // A new image window when none is open that is not minimised.
    virtual void EnsureImageWindow() { ReachedPortDefault(__func__); }
    // Loads path into the current image window ("" empties it).
    virtual void LoadImageFile(const QString& path) {
        (void)path;
        ReachedPortDefault(__func__);
    }
    virtual void UpdatePageStatus() { ReachedPortDefault(__func__); }
    virtual void ClearScreen() { ReachedPortDefault(__func__); }
    // The Scan dialog: scans into the Open dialog's folder, then shows the first new scan.
    virtual void ShowScanform() { ReachedPortDefault(__func__); }

    // Showing a path stored in the database, mapped by the fixed path and the drive
    // substitution: the record's image (the entry window's Imagefile box) ...
    virtual void ShowRecordImage(const QString& storedPath) {
        (void)storedPath;
        ReachedPortDefault(__func__);
    }
    // ... or any stored image: ensures an image window, loads the mapped path into the
    // current one (asking path & notFoundTail "Insert Disk" with Retry and Cancel while
    // it fails) and captions it captionBase & the page status. False after Cancel.
    virtual bool ShowStoredImage(const QString& storedPath, const QString& captionBase,
                                 const QString& notFoundTail) {
        (void)storedPath, (void)captionBase, (void)notFoundTail;
        ReachedPortDefault(__func__);
        return false;
    }
    // The path to open for a stored path ("" when imaging is not installed).
    virtual QString MapStoredPath(const QString& storedPath) {
        (void)storedPath;
        ReachedPortDefault(__func__);
        return QString();
    }

    // The current image window.
    // Its image component, or nullptr when there is no current image window.
    virtual ImageMan* CurrentImageComponent() {
        ReachedPortDefault(__func__);
        return nullptr;
    }
    virtual QString CurrentImageCaption() {
        ReachedPortDefault(__func__);
        return QString();
    }
    virtual void SetCurrentImageCaption(const QString& caption) {
        (void)caption;
        ReachedPortDefault(__func__);
    }
    // Shows the current image window; false when there is none.
    virtual bool ShowCurrentImage() {
        ReachedPortDefault(__func__);
        return false;
    }
    // The one definition of "is an image window" (the registry's).
    virtual bool IsImageWindow(const QWidget* window) {
        (void)window;
        ReachedPortDefault(__func__);
        return false;
    }

    // The page and zoom commands of the main toolbar on the current image.
    virtual void RestoreRotatedFile() { ReachedPortDefault(__func__); }
    virtual void RedisplayPage() { ReachedPortDefault(__func__); }
    virtual void ToolbarFirstPage() { ReachedPortDefault(__func__); }
    virtual void ToolbarPreviousPage() { ReachedPortDefault(__func__); }
    virtual void ToolbarNextPage() { ReachedPortDefault(__func__); }
    virtual void ToolbarLastPage() { ReachedPortDefault(__func__); }
    virtual void ToolbarZoomIn() { ReachedPortDefault(__func__); }
    virtual void ToolbarZoomPlus25() { ReachedPortDefault(__func__); }
    virtual void ToolbarZoomMinus20() { ReachedPortDefault(__func__); }
};

ImagingPort& Imaging();
// Installs the implementation; nullptr puts back the default (tests).
void InstallImagingPort(std::unique_ptr<ImagingPort> port);
