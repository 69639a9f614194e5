#pragma once
// Value conversions between the texts of entry boxes, stored column values and
// QVariant, by field type code. Dates are stored as ISO 8601 text ("YYYY-MM-DD", with
// " HH:MM:SS" when there is a time), currency as a number rounded to four decimals,
// yes/no as 0 / -1.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

struct sqlite3_stmt;
struct sqlite3_value;

namespace Values {
// A number written in the locale's form or in the C form ("1234.5"), blanks around allowed.
std::optional<double> ParseNumber(const QString& text);
// A plain decimal ("-12", "0.01") read the way the C locale reads it, without QLocale's
// general parser: nullopt when the bytes are anything else (signs other than a leading
// '-', exponents, separators, blanks). ParseNumber takes this path in the C locale.
std::optional<double> PlainDecimal(const char* text, qsizetype size);
// The stored form of the bytes of an ISO date "YYYY-MM-DD" or date and time
// "YYYY-MM-DD HH:MM:SS" is a prefix of them: its length (10 for a date, or a date and
// time at midnight, else 19); 0 when the bytes are not of that form or name no such date
// or time. ParseDate and Bind give the same stored text for these.
int StoredIsoLength(const char* text, int size);
// A date (and optional time): ISO form, the locale's short form, or m/d/y (also with '-'
// or '.'). Two-digit years 00-29 are 20xx, 30-99 are 19xx. *hasTime tells whether a time
// was given.
std::optional<QDateTime> ParseDate(const QString& text, bool* hasTime = nullptr);
// A time of day: "H:MM", "H:MM:SS", either with AM or PM (hours 1-12), blanks around allowed.
std::optional<QTime> ParseTime(const QString& text);
// Dates and times carry no zone: they are held as UTC so that no local-time rule shifts them.
QDateTime Naive(const QDate& date, const QTime& time);
// Maps a two-digit year (0-99) to its century.
int ExpandTwoDigitYear(int year);
bool IsNumber(const QString& text);
bool IsDate(const QString& text);

// The stored form of a date: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS".
QString DateToIso(const QDateTime& value, bool withTime);

// Converts a box's text to the value written for a field of the type. Text that is
// blank after trimming gives a null value. Throws Error 13 "Type mismatch" when the
// text does not convert, Error 6 "Overflow" when a number does not fit the field and
// Error 3163 when a text is longer than the field's size.
QVariant FromText(const QString& text, int typeCode, int size = 0);
// The text shown for a value (null: ""): numbers in the locale's form without group
// separators, yes/no as True/False, dates in ISO form.
QString ToText(const QVariant& value, int typeCode);

// Reads column col of a stepped statement as a value of the type (null stays null).
QVariant Column(sqlite3_stmt* stmt, int col, int typeCode);
// The text ToText shows for column col, read straight from the statement where it can be.
QString ColumnText(sqlite3_stmt* stmt, int col, int typeCode);
// Binds a value (as made by FromText, or any QVariant) in its stored form.
void Bind(sqlite3_stmt* stmt, int index, const QVariant& value, int typeCode);
} // namespace Values
