/*
 * Moves values between typed text, QVariant, SQLite columns and the text shown to the user. On the
 * way in, FromText parses a string by field type and Bind writes the result in its stored form; on
 * the way out, Column rebuilds a QVariant and ToText formats it. ColumnText does both outward
 * steps at once and skips the QVariant where it can, so a change to the shown form must be made on
 * both routes. Numbers follow the default locale through a per-thread cache, while dates are
 * written in one fixed ISO form that ReadIso and StoredIsoLength check by position.
 */
#include "archive/values.h"

#include "archive/dao.h"
#include "system/error.h"
#include "system/numbers.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sqlite3.h>

namespace Values {
namespace {
// Neither this nor Overflow returns, so callers can use a parsed optional straight after the check
// that calls them.
[[noreturn]] void TypeMismatch() {
    throw Error(ErrorNumber::TypeMismatch, QStringLiteral("Type mismatch"));
}
[[noreturn]] void Overflow() {
    throw Error(6, QStringLiteral("Overflow"));
}

const QString kIsoDate = QStringLiteral("yyyy-MM-dd");
const QString kIsoDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Only years typed with one or two digits get a century: "24" becomes 2024, while "0024" stays the
// year 24. That is why the digit count is passed along with the number.
std::optional<QDate> MakeDate(int y, int m, int d, int yearDigits) {
    if (yearDigits <= 2) y = ExpandTwoDigitYear(y);
    QDate date(y, m, d);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Splits "date[ time]" at the first blank or 'T' after the date.
void SplitDateTime(const QString& text, QString* date, QString* time) {
    int cut = -1;
    // A 'T' counts as the separator only at index 10, right after a full "yyyy-MM-dd", so a
    // capital T inside a month or day name does not cut the text.
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') || (text[i] == QLatin1Char('T') && i == 10)) {
            cut = i;
            break;
        }
    *date = cut < 0 ? text : text.left(cut);
    *time = cut < 0 ? QString() : text.mid(cut + 1).trimmed();
}

std::optional<QDate> ParseIsoDate(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    if (auto m = iso.match(text); m.hasMatch())
        return MakeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), 4);
    return std::nullopt;
}

std::optional<QDate> ParseMdyDate(const QString& text) {
    // The \2 demands the same separator twice: "3/5/24" is read as 5 March 2024, and "3/5-24" does
    // not match.
    static const QRegularExpression mdy(
        QStringLiteral(R"(^(\d{1,2})([/.-])(\d{1,2})\2(\d{1,4})$)"));
    if (auto m = mdy.match(text); m.hasMatch())
        return MakeDate(m.captured(4).toInt(), m.captured(1).toInt(), m.captured(3).toInt(),
                        int(m.capturedLength(4)));
    return std::nullopt;
}

std::optional<QDate> ParseLocaleDate(const QString& text) {
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::ShortFormat);
    QDate d = locale.toDate(text, format);
    if (!d.isValid()) return std::nullopt;
    // A format with only "yy" leaves the century to Qt's parser, so it is replaced by this
    // program's own rule: a year read as 1924 gives 24 and then 2024. Formats with "yyyy" keep the
    // year as read.
    if (!format.contains(QLatin1String("yyyy")) && format.contains(QLatin1String("yy")))
        d = QDate(ExpandTwoDigitYear(d.year() % 100), d.month(), d.day());
    return d;
}

qint64 RoundedInteger(const QString& text, qint64 lo, qint64 hi) {
    auto n = ParseNumber(text);
    if (!n) TypeMismatch();
    double r = RoundHalfEven(*n);
    // The range is tested after rounding, so 255.4 still fits a Byte field. It must come before
    // the cast, because converting an out-of-range double to an integer is undefined behaviour.
    if (!(r >= double(lo) && r <= double(hi))) Overflow();
    return qint64(r);
}

std::optional<bool> ParseYesNo(const QString& text) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off"))
        return false;
    // Any other text counts as a number, nonzero meaning yes, so "-1" and "1" both give true.
    // Blank text gives no value.
    if (auto n = ParseNumber(t)) return *n != 0;
    return std::nullopt;
}

// The locale numbers are shown in, without group separators; re-read when the default
// locale changes.
const QLocale& ShownLocale(bool* isC) {
    // The default locale is kept untouched in `seen` because number options take part in QLocale's
    // equality; comparing against `shown` could report a change on every call.
    struct Cache {
        QLocale seen;  // the default locale this was made from
        QLocale shown; // the same without group separators
        bool isC = false;
        void Take(const QLocale& l) {
            seen = shown = l;
            shown.setNumberOptions(QLocale::OmitGroupSeparator);
            isC = l.language() == QLocale::C;
        }
    };
    // Each thread has its own cache, so no lock is needed. The returned reference points into it,
    // and its content changes when a later call on the same thread finds a new default locale.
    thread_local Cache cache = [] {
        Cache c;
        c.Take(QLocale());
        return c;
    }();
    const QLocale current;
    if (current != cache.seen) cache.Take(current);
    *isC = cache.isC;
    return cache.shown;
}

QString IntegerText(qint64 v) {
    bool isC = false;
    const QLocale& l = ShownLocale(&isC);
    return isC ? QString::number(v) : l.toString(v);
}

QString NumberText(double v, int precision) {
    // Whole numbers below 1e15 go through the integer path, since the 'g' format could turn them
    // into exponent form: 1234567890 at 7 digits would show as 1.234568e+09. A fraction or a
    // larger magnitude falls through to 'g'.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) return IntegerText(qint64(v));
    bool isC = false;
    const QLocale& l = ShownLocale(&isC);
    // Precision 0 asks for the shortest digits that read back as the same double; a positive value
    // fixes the number of significant digits.
    if (precision > 0)
        return isC ? QString::number(v, 'g', precision) : l.toString(v, 'g', precision);
    return isC ? QString::number(v, 'g', QLocale::FloatingPointShortest)
               : l.toString(v, 'g', QLocale::FloatingPointShortest);
}

struct IsoValue {
    QDate date;
    QTime time;
    bool hasTime = false;
};

// "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" read without a format parser.
std::optional<IsoValue> ReadIso(const char* s, int n) {
    auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    // The length is tested first, so the fixed positions are read only when the bytes are there. A
    // null pointer with length 0 is therefore never dereferenced.
    if ((n != 10 && n != 19) || s[4] != '-' || s[7] != '-') return std::nullopt;
    IsoValue v;
    v.date = QDate(digits(0, 4), digits(5, 2), digits(8, 2));
    if (!v.date.isValid()) return std::nullopt;
    if (n == 10) return v;
    if (s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
    v.time = QTime(digits(11, 2), digits(14, 2), digits(17, 2));
    v.hasTime = true;
    if (!v.time.isValid()) return std::nullopt;
    return v;
}

QString DateText(const QDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

QString DateTimeText(const QDateTime& dt) {
    // Midnight is shown as the bare date, matching what Bind stores, so a time of 00:00:00 leaves
    // no trace in either form.
    if (dt.time() == QTime(0, 0)) return DateText(dt.date());
    char buf[16];
    std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", dt.time().hour(), dt.time().minute(),
                  dt.time().second());
    return DateText(dt.date()) + QString::fromLatin1(buf);
}
} // namespace

QDateTime Naive(const QDate& date, const QTime& time) {
    return QDateTime(date, time, Qt::UTC);
}

int ExpandTwoDigitYear(int year) {
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<QTime> ParseTime(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$)"));
    auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    // A missing seconds group is captured as an empty string, and toInt turns that into 0.
    int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), s = m.captured(3).toInt();
    QString ampm = m.captured(4).toUpper();
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12) return std::nullopt;
        // The remainder turns hour 12 into 0 before the PM offset is added: 12 AM gives 0, 12 PM
        // gives 12 and 3 PM gives 15.
        h = (h % 12) + (ampm == QLatin1String("PM") ? 12 : 0);
    }
    QTime t(h, mi, s);
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::optional<double> PlainDecimal(const char* s, qsizetype n) {
    // The limit of 40 matches the buffer in the QString overload below; change both together.
    if (n == 0 || n > 40) return std::nullopt;
    qsizetype digitsBefore = 0, digitsAfter = 0;
    bool point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            (point ? digitsAfter : digitsBefore) += 1;
        } else if (c == '-' && i == 0) {
        } else if (c == '.' && !point && digitsBefore > 0) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // Forms such as "5.", ".5" and a lone "-" are turned away here. ParseNumber then hands them to
    // QLocale's parser.
    if (digitsBefore == 0 || (point && digitsAfter == 0)) return std::nullopt;
    double v = 0;
    // from_chars ignores the locale and needs no terminating zero, so it can work directly on a
    // byte range. The scan above has already excluded the exponents, "inf" and "nan" it would
    // otherwise accept.
    const auto r = std::from_chars(s, s + n, v);
    if (r.ec != std::errc() || r.ptr != s + n || !std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {
// PlainDecimal of a text whose characters are all ASCII.
std::optional<double> PlainDecimal(const QString& text) {
    const qsizetype n = text.size();
    if (n == 0 || n > 40) return std::nullopt;
    char buf[40];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // This check must precede the narrowing to char, which would drop the high byte: U+0131
        // would become 0x31, the digit '1'.
        if (c >= 0x80) return std::nullopt;
        buf[i] = char(c);
    }
    return Values::PlainDecimal(buf, n);
}
} // namespace

int StoredIsoLength(const char* s, int n) {
    // The checks of ReadIso and QDate/QTime's validity, without making either.
    if ((n != 10 && n != 19) || s[4] != '-' || s[7] != '-') return 0;
    // Positions 10 and beyond exist only in the 19-byte form, so the length guards these reads.
    if (n == 19 && (s[10] != ' ' || s[13] != ':' || s[16] != ':')) return 0;
    int part[6] = {};
    const int at[6] = {0, 5, 8, 11, 14, 17}, width[6] = {4, 2, 2, 2, 2, 2};
    // For a bare date only the first three parts are filled. The time parts stay 0, and the tests
    // below then pass for both lengths.
    for (int k = 0; k < (n == 10 ? 3 : 6); ++k)
        for (int i = at[k]; i < at[k] + width[k]; ++i) {
            if (s[i] < '0' || s[i] > '9') return 0;
            part[k] = part[k] * 10 + (s[i] - '0');
        }
    const int y = part[0], m = part[1], d = part[2];
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is checked before it indexes kDays. Year 0 is refused because QDate has no such
    // year, and a leap year adds one day to February only, so 2000-02-29 passes and 1900-02-29
    // does not.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1] + (m == 2 && leap)) return 0;
    if (part[3] > 23 || part[4] > 59 || part[5] > 59) return 0;
    // The time is kept only if some part of it is nonzero: "2024-03-05 00:00:00" gives 10,
    // "2024-03-05 00:00:01" gives 19.
    return n == 19 && (part[3] | part[4] | part[5]) != 0 ? 19 : 10;
}

std::optional<double> ParseNumber(const QString& text) {
    bool isC = false;
    ShownLocale(&isC);
    if (isC)
        if (auto v = PlainDecimal(text)) return v;
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    // The default locale has the first say and the C form is only a fallback. Under a German
    // locale "1.234" is therefore 1234, while "1234,5" and "1234.5" both give 1234.5.
    double v = QLocale().toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    // The parsers accept words such as "inf" and "nan", so a successful parse must still be
    // checked for a finite value.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QDateTime> ParseDate(const QString& text, bool* hasTime) {
    QString datePart, timePart;
    SplitDateTime(text.trimmed(), &datePart, &timePart);
    if (hasTime) *hasTime = false;
    if (datePart.isEmpty()) return std::nullopt;
    // The ISO form first, then the locale's short form, then m/d/y.
    std::optional<QDate> d = ParseIsoDate(datePart);
    // The locale's order wins over m/d/y: where the short form puts the day first, "3/5/2024" is 3
    // May. The m/d/y reading applies only when the locale cannot read the text.
    if (!d) d = ParseLocaleDate(datePart);
    if (!d) {
        if (auto whole =
                ParseLocaleDate(text.trimmed())) { // a locale form with blanks ("5 Mar 2024")
            d = whole;
            // The split had put part of the date here, such as "Mar 2024" from "5 Mar 2024". Left
            // in place, it would fail as a time and reject the whole text.
            timePart.clear();
        }
    }
    if (!d) d = ParseMdyDate(datePart);
    if (!d) return std::nullopt;
    QTime t(0, 0);
    if (!timePart.isEmpty()) {
        auto pt = ParseTime(timePart);
        // An unreadable time rejects the whole text; the date alone is not returned, so nothing
        // typed is dropped silently.
        if (!pt) return std::nullopt;
        t = *pt;
        if (hasTime) *hasTime = true;
    }
    return Naive(*d, t);
}

bool IsNumber(const QString& text) {
    return ParseNumber(text).has_value();
}
bool IsDate(const QString& text) {
    return ParseDate(text).has_value();
}

QString DateToIso(const QDateTime& value, bool withTime) {
    return value.toString(withTime ? kIsoDateTime : kIsoDate);
}

QVariant FromText(const QString& text, int typeCode, int size) {
    // This holds for text fields too: a box with only blanks gives null, not a string of blanks.
    if (text.trimmed().isEmpty()) return QVariant();
    switch (typeCode) {
    case FieldType::YesNo: {
        auto b = ParseYesNo(text);
        if (!b) TypeMismatch();
        return QVariant(*b);
    }
    case FieldType::Byte:
        return QVariant(int(RoundedInteger(text, 0, 255)));
    case FieldType::Integer:
        return QVariant(int(RoundedInteger(text, -32768, 32767)));
    case FieldType::Long:
        return QVariant(int(RoundedInteger(text, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max())));
    case FieldType::Currency: {
        // A currency sign (the locale's, or '$') may stand before or after the amount.
        QString amount = text.trimmed();
        // At most one sign is removed, the locale's own being tried first: "$ 12.50" leaves
        // "12.50".
        for (const QString& sign : {QLocale().currencySymbol(), QStringLiteral("$")})
            if (!sign.isEmpty() && (amount.startsWith(sign) || amount.endsWith(sign))) {
                amount = (amount.startsWith(sign) ? amount.mid(sign.size())
                                                  : amount.chopped(sign.size()))
                             .trimmed();
                break;
            }
        auto n = ParseNumber(amount);
        if (!n) TypeMismatch();
        if (std::fabs(*n) > 922337203685477.0) Overflow();
        // Scaling, rounding and scaling back keeps four decimals: 2.34567 becomes 23456.7, then
        // 23457, then 2.3457.
        return QVariant(RoundHalfEven(*n * 10000.0) / 10000.0);
    }
    case FieldType::Single: {
        auto n = ParseNumber(text);
        if (!n) TypeMismatch();
        if (std::fabs(*n) > std::numeric_limits<float>::max()) Overflow();
        // Passing through float drops the digits a Single cannot hold, so 0.1 comes back as about
        // 0.10000000149. ToText hides this by showing 7 significant digits.
        return QVariant(double(float(*n)));
    }
    case FieldType::Double: {
        auto n = ParseNumber(text);
        if (!n) TypeMismatch();
        return QVariant(*n);
    }
    case FieldType::DateTime: {
        bool withTime = false;
        auto d = ParseDate(text, &withTime);
        if (!d) TypeMismatch();
        // The QVariant's type records whether a time was typed: QDate for a date alone, QDateTime
        // otherwise.
        if (!withTime) return QVariant(d->date());
        return QVariant(*d);
    }
    case FieldType::Text:
        // A size of 0 means no limit. Length is counted in UTF-16 units, so a character outside
        // the basic plane counts as two, and blanks around the text count because it is stored
        // untrimmed.
        if (size > 0 && text.size() > size)
            throw Error(3163,
                        QStringLiteral("The field is too small to accept the amount of data you "
                                       "attempted to add.  Try inserting or pasting less data."));
        return QVariant(text);
    default:
        return QVariant(text);
    }
}

QString ToText(const QVariant& value, int typeCode) {
    if (!value.isValid() || value.isNull()) return QString();
    // The format follows the type held by the QVariant; typeCode matters only for doubles, to tell
    // a Single from the rest.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DateText(value.toDate());
    case QMetaType::QDateTime:
        return DateTimeText(value.toDateTime());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return IntegerText(value.toLongLong());
    case QMetaType::Double:
        return NumberText(value.toDouble(), typeCode == FieldType::Single ? 7 : 0);
    default:
        return value.toString();
    }
}

QVariant Column(sqlite3_stmt* stmt, int col, int typeCode) {
    // The storage class is read before any column value is fetched, because SQLite leaves it
    // undefined once a fetch has converted the value.
    const int storage = sqlite3_column_type(stmt, col);
    if (storage == SQLITE_NULL) return QVariant();
    auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    };
    switch (typeCode) {
    case FieldType::YesNo:
        return QVariant(sqlite3_column_int64(stmt, col) != 0);
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        if (storage == SQLITE_INTEGER) return QVariant(int(sqlite3_column_int64(stmt, col)));
        // A value stored as a real or as text is read as a double and rounded to a whole number.
        return QVariant(int(RoundHalfEven(sqlite3_column_double(stmt, col))));
    case FieldType::Currency:
    case FieldType::Single:
    case FieldType::Double:
        return QVariant(sqlite3_column_double(stmt, col));
    case FieldType::DateTime: {
        const auto raw = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        const int n = sqlite3_column_bytes(stmt, col);
        if (auto v = ReadIso(raw, n))
            return v->hasTime ? QVariant(Naive(v->date, v->time)) : QVariant(v->date);
        // Text that is not in the stored date form is returned as a string, so the column's
        // content still reaches the user.
        return QVariant(QString::fromUtf8(raw, n));
    }
    case FieldType::Text:
    case FieldType::Memo:
        return QVariant(text());
    default:
        switch (storage) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, col));
        case SQLITE_BLOB:
            // QByteArray copies the bytes, which is needed because SQLite's buffer is valid only
            // until the statement is stepped, reset or finalized, or the column is converted.
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, col)),
                                       sqlite3_column_bytes(stmt, col)));
        default:
            return QVariant(text());
        }
    }
}

QString ColumnText(sqlite3_stmt* stmt, int col, int typeCode) {
    const int storage = sqlite3_column_type(stmt, col);
    if (storage == SQLITE_NULL) return QString();
    switch (typeCode) {
    case FieldType::YesNo:
        return sqlite3_column_int64(stmt, col) != 0 ? QStringLiteral("True")
                                                    : QStringLiteral("False");
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        if (storage == SQLITE_INTEGER) return IntegerText(sqlite3_column_int64(stmt, col));
        break;
    // Single is left out on purpose: it needs 7 significant digits, which the general route at the
    // end supplies.
    case FieldType::Currency:
    case FieldType::Double:
        return NumberText(sqlite3_column_double(stmt, col), 0);
    case FieldType::DateTime: {
        const auto raw = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        const int n = sqlite3_column_bytes(stmt, col);
        // Only the bare date can be copied as it stands. The longer form takes the general route,
        // where a midnight time is dropped.
        if (n == 10 && ReadIso(raw, n))
            return QString::fromLatin1(raw, n); // already the shown form
        break;
    }
    case FieldType::Text:
    case FieldType::Memo:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                                 sqlite3_column_bytes(stmt, col));
    default:
        break;
    }
    return ToText(Column(stmt, col, typeCode), typeCode);
}

void Bind(sqlite3_stmt* stmt, int index, const QVariant& value, int typeCode) {
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    auto bindText = [&](const QString& s) {
        QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the UTF-8 buffer is destroyed when this
        // lambda returns.
        sqlite3_bind_text(stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        // Rounding is repeated here because the value need not come from FromText; a computed
        // double would otherwise be stored with more than four decimals.
        if (typeCode == FieldType::Currency)
            sqlite3_bind_double(stmt, index, RoundHalfEven(value.toDouble() * 10000.0) / 10000.0);
        else
            sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QDate:
        bindText(DateText(value.toDate()));
        return;
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        // A midnight time is left out, so a date typed alone and the same date typed with 00:00:00
        // are stored as equal text and compare equal in SQL.
        bindText(DateToIso(dt, dt.time() != QTime(0, 0)));
        return;
    }
    case QMetaType::QByteArray: {
        QByteArray b = value.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        bindText(value.toString());
    }
}
} // namespace Values
