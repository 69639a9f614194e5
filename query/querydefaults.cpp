/*
 * Carries the Search Lite window's choices between settings text and list positions. ListText
 * writes positions counted from 1 and ListSelection turns them back to 0-based ones, so the two
 * must change together.
 */
#include "querydefaults.h"

#include "system/numbers.h"
#include "system/profile.h"

#include <QStringList>

namespace QueryDefaults {
int Position(const QString& key, const QString& defaultValue, int count, const QString& iniFile) {
    const double n = Profile::ReadNumber(QLatin1String(ReadSection), key, defaultValue, 5, iniFile);
    const auto p = RoundToInt16(n);
    // A number that does not fit 16 bits gives -1 too, like one outside the list.
    return p && *p >= 0 && *p < count ? *p : -1;
}

QVector<int> ListSelection(const QString& list, int count) {
    QVector<int> selected;
    for (const QString& piece : list.trimmed().split(QLatin1Char(','))) {
        const auto n = RoundToInt16(LeadingNumber(piece));
        if (!n) continue;
        const int entry = *n - 1;
        // Text order is kept and repeats dropped: "3,1,3,9" with count 4 gives 2, 0.
        if (entry >= 0 && entry < count && !selected.contains(entry)) selected << entry;
    }
    return selected;
}

QString ListText(const QVector<int>& selected) {
    QStringList parts;
    for (int i : selected)
        parts << QString::number(i + 1);
    return parts.join(QLatin1Char(','));
}

QString ReadList(const QString& iniFile) {
    return Profile::ReadText(QLatin1String(ReadSection), QStringLiteral("List"), QString(), 30,
                             iniFile);
}
} // namespace QueryDefaults
