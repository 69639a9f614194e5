#pragma once
// Filing the current image: Commit New (index 0) and Commit Append (index 1) of
// the entry window's filing panel, into AppState's DestDirectory as DestFileType.
#include <QString>
#include <functional>

class ImageMan;

struct FilingRequest {
    QString fileName;          // the file-name box's text
    bool autoDelete = false;   // "Auto-Del": the source goes once its filed copy is read back
    ImageMan* image = nullptr; // the current image window's component
    // Hands the filed path to the record's Imagefile box, the component's Tag and the
    // image window's caption.
    std::function<void(const QString&)> filed;
    // Puts the focus into the file-name box.
    std::function<void()> focusFileName;
};

// Runs every step and question of filing in order. Failures are reported to the
// user; those that should stop a chained command set AppState::RecordCommandFailed.
void CommitImage(int index, const FilingRequest& request);
