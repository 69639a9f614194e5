/*
 * Reads a leading number out of text and rounds doubles to 16-bit integers. The 16-bit conversions
 * share RoundHalfEven and differ only in their answer for a value that does not fit.
 */
#include "system/numbers.h"

#include <algorithm>
#include <cmath>

double LeadingNumber(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    }
    if (digits == 0) return 0;
    int mantissaEnd = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
        int expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j, ++expDigits;
        if (expDigits > 0) mantissaEnd = j;
    }
    bool ok = false;
    double v = text.mid(start, mantissaEnd - start).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return 0;
    return v;
}

double RoundHalfEven(double value) {
    if (!std::isfinite(value)) return value;
    return std::nearbyint(value); // the default rounding mode rounds halves to even
}

std::optional<int16_t> RoundToInt16(double value) {
    double r = RoundHalfEven(value);
    // The range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 goes to the even
    // 32768 and does not.
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0) return std::nullopt;
    return int16_t(r);
}

int16_t RoundToInt16OrZero(double value) { return RoundToInt16(value).value_or(0); }

int16_t RoundToInt16Clamped(double value) {
    // NaN compares false with both limits, so clamp would pass it on to an undefined integer
    // conversion.
    if (std::isnan(value)) return 0;
    return int16_t(std::clamp(RoundHalfEven(value), -32768.0, 32767.0));
}
