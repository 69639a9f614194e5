#pragma once
// Filing an image into the document directory: the target path rules, the name
// taken from a source file, and the file operations that never lose a file (a
// temporary file beside the target renamed over it; a source deleted only after
// its filed copy has been read back).
#include <QString>
#include <cstdint>

// The upper-case base name (1 to 8 characters) of path for the file-name box:
// the last 4 characters (the dot and extension) are dropped and the text after
// the nearest separator within the last 9 characters is taken; "" when there is
// no separator in that reach or the path is shorter than 4 characters.
QString DubFileName(const QString& path);

// The extension of a source file with its dot, from the first dot of its name
// (not of its directories) to the end; "" when the name has no dot.
QString SourceExtension(const QString& sourcePath);

// The document directory with exactly one trailing separator ("" stays "").
QString DirectoryWithSeparator(const QString& directory);

// The graphics formats by name: "COPY" (exact case) files the source unchanged;
// "TIFF" (any case) writes TIFF keeping the source's extension; only "TIF" and
// "DCX" (any case) take further pages.
bool IsCopyFormat(const QString& fileType);
bool IsTiffKeepingExtension(const QString& fileType);
bool IsMultiPageFormat(const QString& fileType);

// The format number that the settings' EditSetup/FileType value selects: the value
// rounded when it names one of the formatCount formats, else current (99 means not set).
int16_t FormatNumberFromSetting(double value, int16_t current, int formatCount);

struct FilingTarget {
    QString path;
    QString saveOptions;   // "EXTENSION = TIF" for "TIFF", else ""
    bool showPath = false; // "TIFF": the path is shown to the user before filing
};

// Where the image named fileName is filed: directory + name + the source's
// extension for "COPY" and "TIFF", else directory + name + "." + the format as
// listed ("tif" stays lower case).
FilingTarget TargetPath(const QString& destDirectory, const QString& fileName,
                        const QString& fileType, const QString& sourcePath);

// True when path is a file longer than 0 bytes.
bool TargetExists(const QString& path);
// True when a and b name the same file (the same inode), also through links.
bool SameFile(const QString& a, const QString& b);

// A hidden name beside target, in the same directory and with the same extension and
// this process's id (HiddenTemporaryName), for writing a file that is then renamed over
// target.
QString TemporaryNameBeside(const QString& target);

// Flushes a written file (or a folder's entries) to the disk. Throws Error.
void FlushToDisk(const QString& path);

// Renames from over to in one step (replacing to). Throws Error.
void ReplaceFile(const QString& from, const QString& to);

// Copies source to target unchanged: written under a temporary name beside the
// target, flushed to disk, compared with the source, then renamed over the
// target. On failure the target is as it was. Throws Error.
void CopyFileSafely(const QString& source, const QString& target);

// Moves source to target: a rename within one file system, else CopyFileSafely
// and then deleting the source. On failure the source stays. Throws Error.
void MoveFileSafely(const QString& source, const QString& target);

// Deletes a source file after it has been filed. Throws Error when it cannot.
void DeleteSource(const QString& source);

// Creates path as an empty file, exclusively (O_EXCL): true when this call made it, false
// when something of that name is there already (another program took the name). Throws
// Error for any other failure.
bool ReserveFile(const QString& path);
