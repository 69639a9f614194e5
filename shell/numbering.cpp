/*
 * Steps the serial numbers in file numbers and image file names. Both stepping functions use
 * ReadsAsNumber to find the digits to change, then put the new number back padded with zeros to
 * the old width. They report failure differently: StepFileNumber returns the text "error", while
 * IncrementImageFileName returns an empty string or the path unchanged, in most cases after a beep
 * or a message.
 */
#include "numbering.h"

#include "widgets/dialogs.h"
#include "system/numbers.h"

#include <cmath>
#include <cstdint>

namespace {
bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A number written plainly: integers without a decimal point or exponent.
QString Plain(double v) {
    // The bound keeps the cast to qint64 within range.
    if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}
} // namespace

bool ReadsAsNumber(const QString& text, double* value) {
    const QString s = text.trimmed();
    const int n = s.size();
    int i = 0;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && IsAsciiDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && IsAsciiDigit(s[i]))
            ++i, ++digits;
    }
    // At least one digit is needed on either side of the point: "5." and ".5" pass, "." and "-" do
    // not.
    if (digits == 0) return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
        int expDigits = 0;
        while (i < n && IsAsciiDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    if (value) *value = v;
    return true;
}

QString StepFileNumber(const QString& text, int step) {
    const QString error = QStringLiteral("error");
    if (text.isEmpty() || text == QLatin1String("0")) return error;
    double whole = 0;
    if (ReadsAsNumber(text, &whole)) {
        const double v = whole + step;
        // Text that is a number throughout loses its leading zeros: "007" stepped by 1 gives "8".
        return v < 0 ? error : Plain(v);
    }
    // The longest tail of the text that reads as a number is the serial number.
    int numberLength = 0;
    for (int i = 1; i <= text.size(); ++i) {
        if (!ReadsAsNumber(text.right(i))) break;
        numberLength = i;
    }
    if (numberLength == 0) return error;
    double number = 0;
    ReadsAsNumber(text.right(numberLength), &number);
    const double n = number + step;
    if (n < 0) return error;
    // "AB0099" stepped by 1 has the tail "0099", becomes 100 and is padded to "AB0100"; "X99"
    // grows to "X100".
    QString digits = Plain(n);
    if (digits.size() < numberLength)
        digits = QString(numberLength - digits.size(), QLatin1Char('0')) + digits;
    return text.left(text.size() - numberLength) + digits;
}

QString IncrementImageFileName(const QString& path) {
    const int p = int(path.size()) - 4; // characters before the extension and its dot
    if (p < 8) {
        Dialogs().Beep();
        return QString();
    }
    // The widest match wins, so the whole number is stepped: in "IMG00001.TIF" widths 8 to 6 fail,
    // and 5 gives "IMG00002.TIF".
    for (int width = 8; width >= 1; --width) {
        double value = 0;
        if (!ReadsAsNumber(path.mid(p - width, width), &value)) continue;
        int64_t modulus = 1;
        for (int k = 0; k < width; ++k)
            modulus *= 10;
        const double stepped = RoundHalfEven(value + 1);
        // A tail such as "00001e99" reads as a number too large for the cast below.
        if (!(std::fabs(stepped) < 9e18)) return QString();
        // With width 5, 99999 + 1 leaves 0 after division by 100000.
        const int64_t next = int64_t(stepped) % modulus;
        if (next == 0) {
            // The number would wrap round to zero: the clerk must look at the name.
            Dialogs().MsgBox(QStringLiteral("Please check serial number in file name."),
                             MsgButtons::OK, MsgIcon::Exclamation);
            return path;
        }
        QString digits =
            QString::number(next < 0 ? -next : next).rightJustified(width, QLatin1Char('0'));
        if (next < 0) digits.prepend(QLatin1Char('-'));
        return path.left(p - width) + digits + path.mid(p);
    }
    Dialogs().MsgBox(QStringLiteral("This file name cannot be incremented."), MsgButtons::OK,
                     MsgIcon::Exclamation);
    Dialogs().Beep();
    return path;
}
