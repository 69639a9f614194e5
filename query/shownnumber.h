#pragma once
// The SQL function shown_number(value, typeCode): a number field's value as the result
// grid shows it (Values::ToText: 7.0 as "7", a SINGLE to 7 digits), so that a pattern
// search matches what the user sees rather than SQLite's text of the stored REAL.
struct sqlite3;

namespace QueryStatement {
inline constexpr char ShownNumberFunction[] = "shown_number";
// Registers the function on a connection (again is harmless, also while statements run
// on it); throws Error when SQLite refuses.
void RegisterShownNumber(sqlite3* db);
} // namespace QueryStatement
