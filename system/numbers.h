#pragma once
// Lenient number reading and the program's rounding rule.
#include <QString>
#include <cstdint>
#include <optional>

// The number at the start of text: leading blanks skipped, an optional sign, digits
// with an optional decimal point and exponent; reading stops at the first character
// that cannot continue the number. 0 when the text does not start with a number.
double LeadingNumber(const QString& text);
// Rounds to the nearest integer with halves to the even neighbour.
double RoundHalfEven(double value);
// RoundHalfEven into a 16-bit integer; std::nullopt when it does not fit.
std::optional<int16_t> RoundToInt16(double value);
// RoundToInt16, with 0 for a value that does not fit.
int16_t RoundToInt16OrZero(double value);
// RoundHalfEven held to the 16-bit range: -32768 and 32767 beyond it (0 for NaN).
int16_t RoundToInt16Clamped(double value);
