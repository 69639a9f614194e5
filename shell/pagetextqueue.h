#pragma once
// Reading filed pages for the full-text index in the background: filing hands each filed
// image to QueueFiledImage and goes on at once; the OCR workers read its pages while the
// program runs, and the main window's status line (PageTextStatus) says how many wait.
// Settings, section [FullText] of the settings file: Enabled (1; 0 turns reading off),
// Languages (eng; Tesseract's names joined by +, e.g. eng+deu), Workers (1; 0: one per core).
#include <QString>

namespace BackgroundReading {
// Queues the pages of `image` not read yet into the index of `archive`. Never fails and
// never waits: an archive that cannot take the index (read-only, say) is passed over.
void QueueFiledImage(const QString& archive, const QString& image);
// Files and pages waiting or being read, in every archive.
int Waiting();
// Ends every reader and its workers (at exit; tests).
void StopAll();
} // namespace BackgroundReading
