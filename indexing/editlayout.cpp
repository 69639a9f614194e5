#include "editlayout.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>

int EntryBoxWidth(const FieldInfo& field) {
    if (field.Type == FieldType::Memo) return 4000;
    if (field.Type == FieldType::Text) return field.Size > 36 ? 4000 : field.Size * 100 + 300;
    return 900;
}

EditLayout ComputeEditLayout(const QVector<FieldInfo>& fields) {
    using namespace EditLayoutRule;
    EditLayout l;
    l.fieldCount = std::min<int>(int(fields.size()), MaxFields);
    int rightEdge = 0;
    for (int i = 0; i < l.fieldCount; ++i) {
        const FieldInfo& f = fields[i];
        if (f.Name.toUpper() == QLatin1String("IMAGEFILE")) l.imagefileIndex = i; // a later match wins
        const int width = EntryBoxWidth(f);
        l.boxWidths.append(width);
        l.maxLengths.append(f.Type == FieldType::Text ? f.Size : 0);
        rightEdge = std::max(rightEdge, BoxLeft + width);
    }
    l.columnWidth = std::max(rightEdge + 120, MinColumnWidth);
    if (l.fieldCount < ScrollFieldCount) {
        l.scrollBar = false;
        l.windowHeight = l.fieldCount * 330 + 2100;
        l.outerPanelHeight = l.windowHeight - 2100;
    } else {
        l.scrollBar = true;
        l.outerPanelHeight = 4935;
        l.windowHeight = 6975;
    }
    return l;
}

namespace {
bool ReadsAsNumber(const QString& t) {
    QString s = t.trimmed();
    if (s.startsWith(QLatin1Char('$'))) s = s.mid(1); // a currency sign as typed into money fields
    bool ok = false;
    QLocale::c().toDouble(s, &ok); // also takes thousands separators: 1,234.5
    return ok;
}

bool ReadsAsDate(const QString& t) {
    const QString s = t.trimmed();
    static const char* const dateFormats[] = {"yyyy-MM-dd", "M/d/yyyy", "M/d/yy", "d.M.yyyy",
                                              "d-MMM-yyyy", "d-MMM-yy", "d MMM yyyy", "MMM d, yyyy"};
    static const char* const timeFormats[] = {"", " h:mm", " h:mm:ss", " h:mm AP", " h:mm:ss AP",
                                              "Thh:mm:ss"};
    const QLocale c = QLocale::c();
    for (const char* d : dateFormats)
        for (const char* tm : timeFormats) {
            const QString format = QString::fromLatin1(d) + QString::fromLatin1(tm);
            if (c.toDateTime(s, format).isValid()) return true;
        }
    for (const char* tm : {"h:mm", "h:mm:ss", "h:mm AP", "h:mm:ss AP"})
        if (c.toTime(s, QString::fromLatin1(tm)).isValid()) return true;
    return false;
}
} // namespace

bool EntryTextAccepted(const QString& text, int typeCode) {
    if (text.trimmed().isEmpty()) return true;
    if (typeCode >= FieldType::YesNo && typeCode <= FieldType::Double) return ReadsAsNumber(text);
    if (typeCode == FieldType::DateTime) return ReadsAsDate(text);
    return true;
}
