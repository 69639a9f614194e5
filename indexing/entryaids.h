#pragma once
// The entry aids that need no window of their own: AutoText (an abbreviation typed
// before the caret expanded from AUTOTEXT.MDB in the program's data folder), the rows of the
// special-character list, and the pattern of the search by leading characters.
#include <QString>
#include <QStringList>
#include <optional>

class QLineEdit;

// The abbreviation database's file name and table; the index over the abbreviation.
inline constexpr const char* AutoTextFileName = "AUTOTEXT.MDB";
inline constexpr const char* AutoTextTable = "AUTOTEXT";
inline constexpr const char* AutoTextIndex = "index1";
// AUTOTEXT.MDB in the data folder (an installed program's stock copy put there first).
QString AutoTextPath();

// The word AutoText expands: of the text before the caret at most the last 12 characters,
// and of those what follows the last space, tab or line feed (all of them when none).
QString AutoTextWord(const QString& textBeforeCaret);
// The expansion as inserted: its first letter made a capital when the word begins with a
// character of code 90 or less (capitals, digits) and the expansion with one above 91.
QString MatchCapital(const QString& word, const QString& expansion);
// Opens the abbreviation database once (read-only) and keeps it in AppState. When it
// cannot be opened, says "PATH database does not exist." and returns false; the next
// call tries again.
bool OpenAutoText();
// The expansion of a word (compared without regard to case); nothing when not found.
std::optional<QString> LookUpAutoText(const QString& word);
// AutoText on a box: expands the word before the caret and sends Tab. A blank word or
// an unknown one beeps; a missing database is reported. Any other failure is silent.
void InsertAutoText(QLineEdit* box);

// The special-character list: "(none)", then a blank and the character for each code
// from 161 to 255 (Latin-1), 95 rows. Row r > 0 stands for the character of code 160 + r.
QStringList SpecialCharacterRows();
QChar SpecialCharacter(int row);

// The LIKE pattern (escape '\') of the values that begin with text, whose every character
// matches itself ('*', '%', '_' included).
QString LeadingCharactersPattern(const QString& text);
// "Enter one or several leading character(s)." CR LF CR LF "Search field: " FIELD.
QString SearchPrompt(const QString& fieldName);
