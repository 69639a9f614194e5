#pragma once
// The entry window's generated column: which fields are shown, how wide each box is,
// where the Imagefile box is, and how tall the window and its panels are (twips).
#include "archive/dao.h"

#include <QVector>

namespace EditLayoutRule {
constexpr int MaxFields = 30;        // fields from the 31st on are not shown
constexpr int ScrollFieldCount = 16; // from this many fields on the column scrolls
constexpr int BoxLeft = 1440;
constexpr int MinColumnWidth = 4500;
} // namespace EditLayoutRule

struct EditLayout {
    int fieldCount = 0;      // fields shown, at most 30
    int imagefileIndex = -1; // ordinal of the Imagefile field among the shown ones, -1 when none
    QVector<int> boxWidths;  // twips, one per shown field
    QVector<int> maxLengths; // characters a box takes typed, 0 for no limit
    int columnWidth = 0;     // twips, at least 4500
    bool scrollBar = false;
    int windowHeight = 0; // twips
    int outerPanelHeight = 0;
    int windowWidth() const { return columnWidth + 480; }
};

// Width in twips of the entry box of a field: memo 4000; text 4000 above size 36, else
// size x 100 + 300; any other type 900.
int EntryBoxWidth(const FieldInfo& field);

EditLayout ComputeEditLayout(const QVector<FieldInfo>& fields);

// Whether text left in an entry box is accepted for a field of this type code: blank
// text always; for codes 1 to 8 text that converts to the type (numbers, dates, and
// for Yes/No also True/False, Yes/No, On/Off); anything for other types.
bool EntryTextAccepted(const QString& text, int typeCode);
