#pragma once
// Serial numbers at the end of file names: stepping ABC00017 to ABC00018 and back.
#include <QString>

// True when the whole text is a decimal number: an optional sign, digits with an
// optional decimal point, an optional exponent, blanks allowed around it. The value
// goes to *value when given.
bool ReadsAsNumber(const QString& text, double* value = nullptr);

// Steps the serial number at the end of a bare name (or a path without extension)
// by step (+1 or -1), keeping the width of the old number with leading zeros.
// A text that is all number is stepped and written without leading zeros.
// Returns the word "error" when there is no number to step or it would go below 0.
QString StepFileNumber(const QString& text, int step);

// Steps by one the serial number just before the extension of an image path (the
// last four characters are taken as the extension with its dot); the longest number
// of at most eight characters before it is used, wrapping within its width.
// When the number would wrap to zero the user is told to check it and the path comes
// back unchanged; a path with no number comes back unchanged after a message and a
// beep; a name shorter than eight characters before the extension gives a beep and "".
QString IncrementImageFileName(const QString& path);
