#include "editlayout.h"

#include "system/error.h"
#include "archive/fieldtypes.h"
#include "archive/values.h"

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
        if (f.Name.toUpper() == QLatin1String("IMAGEFILE"))
            l.imagefileIndex = i; // a later match wins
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

bool EntryTextAccepted(const QString& text, int typeCode) {
    if (text.trimmed().isEmpty()) return true;
    if (!FieldTypes::IsNumeric(typeCode) && typeCode != FieldType::DateTime) return true;
    // Accepted is what the binder converts to the field's type, so that every text the
    // window itself shows ("True" for a Yes/No field, "$5" for currency) passes; a number
    // too large for its field is left to Update to report.
    const Error e = CatchError([&] { Values::FromText(text, typeCode); });
    return e.number() != ErrorNumber::TypeMismatch;
}
