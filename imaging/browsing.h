#pragma once
// Stepping through a directory's image files: the Open dialog's file list is the
// position. Next and prior follow its listing; F4 counts the serial number down.
#include <QString>

// Points the Open dialog's lists at the file and selects it there (none when absent).
void SelectFileInBrowser(const QString& path);
void OpenNextFile();
void OpenPriorFile();
// "Open - Prior Image File" (F4): the file whose serial number is one lower than
// that of LastImagePath.
void OpenPriorSerialFile();
