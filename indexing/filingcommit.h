#pragma once
// Filing the current image: Commit New (index 0) and Commit Append (index 1) of
// the entry window's filing panel, into AppState's DestDirectory as DestFileType.
#include <QString>
#include <functional>
#include <memory>

class Database;
class ImageMan;

struct FilingOutcome {
    bool filed = false;  // the target holds the image (filed now or before)
    QString target;      // where it is filed
    QString source;      // the file the image came from
    int page = -1;       // the source's page that was filed (0-based)
    int sourcePages = 0; // pages Auto-Del left in the source (0: none, or no Auto-Del)
    qint64 journalId = 0; // the filing journal's row, deleted when the record is saved
};

struct FilingRequest {
    QString fileName;          // the file-name box's text
    bool autoDelete = false;   // "Auto-Del": the filed page leaves the source once read back
    ImageMan* image = nullptr; // the current image window's component
    QString recordImagefile;   // the record's Imagefile box as it stands
    FilingOutcome previous;    // the panel's last filing: the same page is not filed twice
    // The archive whose filing journal records the filing before it is done (none: no
    // journal), and the record's table and Imagefile field that are to name the target.
    std::shared_ptr<Database> archive;
    QString table, imagefileField;
    // True when the record can be saved once filed, its Imagefile box naming the target;
    // reports why not and returns false otherwise (nothing is filed then).
    std::function<bool(const QString& target)> recordConverts;
    // Hands the filed path to the record's Imagefile box, the component's Tag and the
    // image window's caption.
    std::function<void(const QString&)> filed;
    // Auto-Del took the filed page out of a source that holds more: shows the source
    // again at page (0-based) of what it holds now.
    std::function<void(const QString& source, int page)> sourceShrunk;
    // Puts the focus into the file-name box.
    std::function<void()> focusFileName;
};

// Runs every step and question of filing in order. First an interrupted filing into the
// same directory is repaired and told (FilingJournal::Recover); then, once every question
// is answered, the filing is written into the journal before the file is touched. Failures are
// reported to the user. Every failure to file, and a No or Cancel to a question of Commit New, sets
// AppState::RecordCommandFailed, so that a chained command neither saves the record nor
// moves on; Cancel to a question of Commit Append only stops it.
FilingOutcome CommitImage(int index, const FilingRequest& request);
