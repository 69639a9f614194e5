#pragma once
// The saved defaults of the Search Lite window (settings section QueryDefault): the
// chosen search fields and operators and the fields shown in the result grid.
#include <QString>
#include <QVector>

namespace QueryDefaults {
inline constexpr const char* ReadSection = "QueryDefault";
inline constexpr const char* WriteSection = "Querydefault";
// A saved list position (read with room for 4 characters, the leading number), -1 when
// it lies outside a list of count entries.
int Position(const QString& key, const QString& defaultValue, int count, const QString& iniFile);
// The entries a saved List value selects: each comma-separated piece, read as a number
// n, selects entry n - 1 when that is 0 or more and within the list.
QVector<int> ListSelection(const QString& list, int count);
// The List value of the selected entries (positions from 0): "1,3,4", "" for none.
QString ListText(const QVector<int>& selected);
// The saved List value, read with room for 29 characters and trimmed.
QString ReadList(const QString& iniFile);
} // namespace QueryDefaults
