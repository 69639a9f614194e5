#pragma once
// The settings file: sections in square brackets and key=value lines, read and
// written with the semantics of the Windows private-profile calls the program was
// designed around. Section and key names match without regard to case; the first
// of duplicate keys wins; a read never fails, whatever the file holds; a write
// changes only its own line and replaces the file atomically.
#include <QList>
#include <QString>

namespace Profile {
// GetPrivateProfileString: the caller's buffer of bufferLength blanks, into which at
// most bufferLength - 1 characters of the value (or of the default, when the key is
// missing) are copied, followed by a NUL; the rest of the buffer stays blanks.
QString ReadBuffer(const QString& section, const QString& key, const QString& defaultValue,
                   int bufferLength, const QString& file);
// The text rule: the buffer trimmed of blanks at both ends, a final NUL removed.
QString TextRule(const QString& buffer);
// The number rule: the number at the start of the buffer, 0 when there is none.
double NumberRule(const QString& buffer);
// Shorthands: ReadBuffer followed by the text or number rule.
QString ReadText(const QString& section, const QString& key, const QString& defaultValue,
                 int bufferLength, const QString& file);
double ReadNumber(const QString& section, const QString& key, const QString& defaultValue,
                  int bufferLength, const QString& file);
// The value whole, by the text rule but without a buffer's cut: for the paths and names
// that no buffer length may shorten (Database/Database, Database/Table, EditSetup/DestFile).
QString ReadWhole(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& file);
// WritePrivateProfileString: stores value under section/key; creates the file, section
// or key as needed. Returns false when the file could not be written (the old file,
// if any, is then left as it was).
bool Write(const QString& section, const QString& key, const QString& value, const QString& file);
struct Entry {
    QString section, key, value;
};
// Several keys in one replacement of the file, in order: all are stored or none. On
// failure *error (when given) says why. Where the folder takes no temporary file but the
// file is writable, the file is rewritten in place after a flushed backup copy.
bool WriteAll(const QList<Entry>& entries, const QString& file, QString* error = nullptr);
} // namespace Profile
