/*
 * Checks the rules behind the entry window's layout without opening a window. Made-up field lists
 * go into ComputeEditLayout, and the heights, widths, length limits and Imagefile position that
 * come back are compared with fixed numbers. EntryTextAccepted is asked separately whether a text
 * suits a field type. Most checks take their cases from the _data method of the same name, and no
 * state passes from one test to another.
 */
#include "indexing/editlayout.h"
#include "tests/testmain.h"

#include <QTest>

namespace {
// The Imagefile field stands at index imagefileAt and the others are named after their index, so
// Fields(3) gives Imagefile, F1, F2. An index outside 0 to n - 1 gives a list without Imagefile.
QVector<FieldInfo> Fields(int n, int imagefileAt = 0) {
    QVector<FieldInfo> f;
    for (int i = 0; i < n; ++i)
        f.append({i == imagefileAt ? QStringLiteral("Imagefile") : QStringLiteral("F%1").arg(i),
                  FieldType::Text, 20});
    return f;
}
} // namespace

class TestEditLayout : public QObject {
    Q_OBJECT
private slots:
    void heightAndScrollBar_data() {
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("outerHeight");
        // Without a scroll bar the panel takes 330 per field, 15 * 330 = 4950, and the window 2100
        // more. From 16 fields on both heights stand still.
        QTest::newRow("1 field") << 1 << false << 2430 << 330;
        QTest::newRow("15 fields") << 15 << false << 7050 << 4950;
        QTest::newRow("16 fields") << 16 << true << 6975 << 4935;
        QTest::newRow("40 fields show 30") << 40 << true << 6975 << 4935;
    }
    void heightAndScrollBar() {
        QFETCH(int, fields);
        QFETCH(bool, scrollBar);
        QFETCH(int, windowHeight);
        QFETCH(int, outerHeight);
        const EditLayout l = ComputeEditLayout(Fields(fields));
        // Fields past the 30th get no box: 40 fields count as 30.
        QCOMPARE(l.fieldCount, std::min(fields, 30));
        QCOMPARE(l.scrollBar, scrollBar);
        QCOMPARE(l.windowHeight, windowHeight);
        QCOMPARE(l.outerPanelHeight, outerHeight);
    }

    void boxWidths_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxLength");
        // A text box is 300 + 100 * size wide, up to 4000: size 36 gives 3900, and 37 is the first
        // to reach the limit.
        QTest::newRow("text 1") << int(FieldType::Text) << 1 << 400 << 1;
        QTest::newRow("text 36") << int(FieldType::Text) << 36 << 3900 << 36;
        QTest::newRow("text 37") << int(FieldType::Text) << 37 << 4000 << 37;
        QTest::newRow("text 255") << int(FieldType::Text) << 255 << 4000 << 255;
        QTest::newRow("memo") << int(FieldType::Memo) << 0 << 4000 << 0;
        // The size of a number or date must not come back as a length limit: a Long of size 4
        // expects 0.
        QTest::newRow("long") << int(FieldType::Long) << 4 << 900 << 0;
        QTest::newRow("double") << int(FieldType::Double) << 8 << 900 << 0;
        QTest::newRow("date") << int(FieldType::DateTime) << 8 << 900 << 0;
        QTest::newRow("other") << int(FieldType::Other) << 0 << 900 << 0;
    }
    void boxWidths() {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, width);
        QFETCH(int, maxLength);
        QVector<FieldInfo> f = {{QStringLiteral("Imagefile"), FieldType::Text, 20},
                                {QStringLiteral("X"), type, size}};
        const EditLayout l = ComputeEditLayout(f);
        QCOMPARE(l.boxWidths[1], width);
        QCOMPARE(l.maxLengths[1], maxLength);
        // The 2300 is what the width rule gives the Imagefile box of 20 characters, so the wider
        // of the two boxes sets the column. Text of 36 gives 1440 + 3900 + 120 = 5460; a number
        // gives 3860, raised to 4500.
        QCOMPARE(l.columnWidth, std::max(1440 + std::max(width, 2300) + 120, 4500));
    }

    void columnNeverNarrowerThan4500() {
        QVector<FieldInfo> f = {{QStringLiteral("Imagefile"), FieldType::Text, 1},
                                {QStringLiteral("N"), FieldType::Long, 4}};
        const EditLayout l = ComputeEditLayout(f);
        QCOMPARE(l.columnWidth, 4500);
        // The window is 480 wider than its column.
        QCOMPARE(l.windowWidth(), 4980);
    }

    void imagefileField_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << QStringList{"A", "Imagefile", "B"} << 1;
        QTest::newRow("lower case") << QStringList{"imagefile", "B"} << 0;
        QTest::newRow("upper case") << QStringList{"A", "IMAGEFILE"} << 1;
        QTest::newRow("later match wins") << QStringList{"Imagefile", "B", "imageFILE"} << 2;
        QTest::newRow("none") << QStringList{"A", "Image file", "Imagefiles"} << -1;
        QStringList forty;
        // Index 30 is the 31st field, which gets no box, so its name must not be found. It keeps
        // that name in the next row too, where index 29 wins although a later match follows.
        for (int i = 0; i < 40; ++i)
            forty << (i == 30 ? QStringLiteral("Imagefile") : QStringLiteral("F%1").arg(i));
        QTest::newRow("position 31 of 40") << forty << -1;
        forty[29] = QStringLiteral("Imagefile");
        QTest::newRow("position 30 of 40") << forty << 29;
    }
    void imagefileField() {
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QVector<FieldInfo> f;
        for (const QString& n : names)
            f.append({n, FieldType::Text, 50});
        QCOMPARE(ComputeEditLayout(f).imagefileIndex, index);
    }

    void entryText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("accepted");
        // A blank text passes for a number, so a box may be left empty.
        QTest::newRow("blank number") << "   " << int(FieldType::Long) << true;
        QTest::newRow("integer") << " 42 " << int(FieldType::Long) << true;
        QTest::newRow("decimal") << "-2.5" << int(FieldType::Double) << true;
        QTest::newRow("exponent") << "1e3" << int(FieldType::Single) << true;
        QTest::newRow("letters") << "abc" << int(FieldType::Integer) << false;
        QTest::newRow("number then letters") << "12abc" << int(FieldType::Byte) << false;
        QTest::newRow("yes/no number") << "-1" << int(FieldType::YesNo) << true;
        QTest::newRow("iso date") << "1997-02-15" << int(FieldType::DateTime) << true;
        QTest::newRow("us date") << "2/15/1997" << int(FieldType::DateTime) << true;
        QTest::newRow("date and time") << "1997-02-15 13:05" << int(FieldType::DateTime) << true;
        QTest::newRow("two-digit year") << "2/15/97" << int(FieldType::DateTime) << true;
        QTest::newRow("not a date") << "yesterday" << int(FieldType::DateTime) << false;
        // The form of the date is right, but the day does not exist; the calendar is checked as
        // well as the pattern.
        QTest::newRow("impossible date") << "1997-02-30" << int(FieldType::DateTime) << false;
        QTest::newRow("text") << "anything" << int(FieldType::Text) << true;
        QTest::newRow("memo") << "12abc" << int(FieldType::Memo) << true;
    }
    void entryText() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(bool, accepted);
        QCOMPARE(EntryTextAccepted(text, type), accepted);
    }
};
FILOMAT_TEST(TestEditLayout)
#include "tst_editlayout.moc"
