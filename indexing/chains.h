#pragma once
// The entry window's chained record commands: each runs the steps of the indexing
// loop in one keystroke and stops at the first step after which
// AppState::RecordCommandFailed is 1. Pending window events run once between steps.

// "&Update + Next" (Ctrl+N): Confirm, then open the next image file of the directory.
void UpdateNext();
// "Update &AND Commit" (Ctrl+F12): Commit New, then Confirm.
void UpdateCommit();
// "Update&+Commit+Next" (Ctrl+Shift+F12): Commit New, Confirm, then the next image file.
void UpdateCommitNext();
// "&Increment ImageFile" (Ctrl+I): steps the serial number in the record's Imagefile box.
void IncrementImageFile();
