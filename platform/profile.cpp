/*
 * Imitates reading a setting into a fixed-size text buffer and turns that buffer back into a text
 * or a number; Write stores nothing and returns false.
 */
#include "profile.h"
// Placeholder until the settings class lands: every read yields its default.
#include "numbers.h"
namespace Profile {
QString ReadBuffer(const QString&, const QString&, const QString& d, int n, const QString&) {
    // The default is cut to leave room for a terminating NUL, then padded with spaces: "abc" with
    // n = 6 gives "abc", NUL and two spaces.
    QString b = d.left(qMax(0, n - 1)) + QChar(0);
    return b + QString(qMax(0, n - int(b.size())), QLatin1Char(' '));
}
QString TextRule(const QString& b) {
    // Trimming must come first, as the padding stands behind the NUL.
    QString t = b.trimmed();
    if (t.endsWith(QChar(0))) t.chop(1);
    return t;
}
double NumberRule(const QString& b) { return LeadingNumber(b); }
QString ReadText(const QString& s, const QString& k, const QString& d, int n, const QString& f) {
    return TextRule(ReadBuffer(s, k, d, n, f));
}
double ReadNumber(const QString& s, const QString& k, const QString& d, int n, const QString& f) {
    return NumberRule(ReadBuffer(s, k, d, n, f));
}
bool Write(const QString&, const QString&, const QString&, const QString&) { return false; }
} // namespace Profile
