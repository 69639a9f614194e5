/*
 * Turns the text of the name box into decisions: which extension it takes, which options suit it
 * and which file it stands for. The functions work on strings alone, share no state and touch no
 * disk, so they may be called in any order.
 */
#include "saveasname.h"

QStringList SaveAsTypes() {
    return {QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.jpg"),
            QStringLiteral("*.tif"), QStringLiteral("*.eps"), QStringLiteral("*.pcx"),
            QStringLiteral("*.dcx"), QStringLiteral("*.pdf"), QStringLiteral("*.*")};
}

QString NameForType(const QString& name, const QString& type) {
    const QString extension = type.right(3);
    const int dot = name.indexOf(QLatin1Char('.'));
    // "scan.old.tif" with type "*.jpg" gives "scan.jpg": what follows the first full stop is
    // dropped.
    if (dot >= 0) {
        const QString stem = name.left(dot + 1);
        return type == QLatin1String("*.*") ? stem + QLatin1Char('*') : stem + extension;
    }
    if (name.trimmed().isEmpty()) return type;
    return name + QLatin1Char('.') + extension;
}

bool OffersAppend(const QString& name) {
    const QString tail = name.right(4).toLower();
    return tail == QLatin1String(".tif") || tail == QLatin1String(".dcx") ||
           tail == QLatin1String(".pdf");
}

bool OffersSearchable(const QString& name) {
    return name.right(4).toLower() == QLatin1String(".pdf");
}

bool HasFormatExtension(const QString& name) {
    const int dot = name.indexOf(QLatin1Char('.'));
    // "page.tif" passes (stop at 4, size 8); "page.tiff" and "a.b.tif" do not.
    return dot >= 0 && dot == name.size() - 4;
}

bool HasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString SaveTarget(const QString& name, const QString& folder) {
    const QString trimmed = name.trimmed();
    if (trimmed.startsWith(QLatin1Char('/'))) return trimmed;
    // The root folder "/" already ends in a slash and must not gain another.
    return folder.endsWith(QLatin1Char('/')) ? folder + trimmed
                                             : folder + QLatin1Char('/') + trimmed;
}
