#include "system/error.h"
#include "widgets/grid.h"
#include "system/twips.h"
#include "tests/testmain.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QScreen>
#include <QTest>

namespace {
// What the view shows: the header row, the fixed column and the scrolling cells.
QString Shown(const Grid& g, int row, int col) {
    const QAbstractItemModel* m = g.model();
    if (row == 0 && col == 0) return g.TextAt(0, 0);
    if (row == 0) return m->headerData(col - 1, Qt::Horizontal).toString();
    if (col == 0) return m->headerData(row - 1, Qt::Vertical).toString();
    return m->index(row - 1, col - 1).data().toString();
}

// A grid of cols columns holding the header and the rows, then its one empty row.
void Fill(Grid& g, int cols, const QStringList& header, const QStringList& rows) {
    g.SetRows(2);
    g.SetCols(cols);
    for (int c = 0; c < header.size(); ++c)
        g.SetTextAt(0, c, header[c]);
    for (int i = 0; i < rows.size(); ++i)
        g.AddItem(rows[i], i + 1);
}
} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void init() { Twips::SetDpiForTests(96); }
    void cleanup() { Twips::SetDpiForTests(0); }

    void rowsInsertedAheadOfTheEmptyRowShowInTheView() {
        Grid g;
        g.resize(600, 300);
        g.show();
        Fill(g, 3, {"Sender", "Pages", "Imagefile"},
             {"Miller\t3\t/a.tif", "\t\t/b.tif", "Smith\t1\t/c.tif\textra"});
        QCOMPARE(g.Rows(), 5);
        QCOMPARE(g.TextAt(3, 2), QString("/c.tif"));
        QCOMPARE(g.RowText(3), QString("Smith\t1\t/c.tif")); // parts past the last column
        QCOMPARE(g.TextAt(2, 0), QString());                 // a null value: an empty cell
        QCOMPARE(g.TextAt(4, 2), QString());                 // the empty last row
        // The view hears of the rows when events run, in one batch.
        QCoreApplication::processEvents();
        QCOMPARE(g.model()->rowCount(), 4);
        const QList<QStringList> shown = {{"Sender", "Pages", "Imagefile"},
                                          {"Miller", "3", "/a.tif"},
                                          {"", "", "/b.tif"},
                                          {"Smith", "1", "/c.tif"},
                                          {"", "", ""}};
        for (int r = 0; r < shown.size(); ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(Shown(g, r, c), shown[r][c]);
        // Inserting in the middle and cutting back.
        g.AddItem("Adams\t2\t/d.tif", 1);
        QTRY_COMPARE(g.model()->rowCount(), 5); // the next batch
        QCOMPARE(Shown(g, 1, 0), QString("Adams"));
        QCOMPARE(Shown(g, 2, 2), QString("/a.tif"));
        g.SetCols(2);
        QCOMPARE(g.RowText(1), QString("Adams\t2"));
        g.SetCols(3);
        QCOMPARE(g.TextAt(1, 2), QString()); // a cut cell does not come back
        g.SetRows(2);
        QCOMPARE(g.Rows(), 2);
        QCOMPARE(g.model()->rowCount(), 1);
        QCOMPARE(g.TextAt(1, 0), QString("Adams")); // the rows kept keep their cells
        QCOMPARE(g.TextAt(0, 0), QString("Sender"));
        // A long grid cut back at once.
        for (int i = 1; i <= 3000; ++i)
            g.AddItem(QStringLiteral("r%1\t%1").arg(i), i);
        g.SetRow(2500);
        QCOMPARE(g.model()->rowCount(), 3001);
        g.SetRows(3);
        QCOMPARE(g.model()->rowCount(), 2);
        QCOMPARE(g.Row(), 2);
        QCOMPARE(Shown(g, 2, 0), QString("r2"));
    }

    void currentCellTextAndSelection() {
        Grid g;
        Fill(g, 3, {"A", "B", "C"}, {"a1\tb1\tc1", "a2\tb2\tc2", "a3\tb3\tc3"});
        g.SetRow(0);
        g.SetCol(1);
        g.SetText("Bee");
        QCOMPARE(Shown(g, 0, 1), QString("Bee"));
        g.SetRow(2);
        g.SetCol(2);
        QCOMPARE(g.Text(), QString("c2"));
        // Setting the current cell makes it the selection.
        QCOMPARE(g.SelStartRow(), 2);
        QCOMPARE(g.SelEndRow(), 2);
        QVERIFY(g.IsSelected(2, 2));
        g.SetSelection(1, 1, 3, 2);
        QCOMPARE(g.SelStartRow(), 1);
        QCOMPARE(g.SelEndRow(), 3);
        QCOMPARE(g.SelStartCol(), 1);
        QCOMPARE(g.SelEndCol(), 2);
        QVERIFY(g.IsSelected(3, 0)); // the fixed cell of a selected row
        QVERIFY(!g.IsSelected(4, 1));
        // A click in the view makes the clicked cell current.
        g.resize(600, 300);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        const QRect cell = g.visualRect(g.model()->index(2, 0));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(g.Row(), 3);
        QCOMPARE(g.Col(), 1);
        QCOMPARE(g.Text(), QString("b3"));
    }

    void removeItem_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("count"); // 0: RemoveItem, else RemoveItems(removed, count)
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<QString>("firstColumn"); // rows 1 to the empty last row
        QTest::addColumn<int>("error");
        QTest::newRow("the current row: the next takes its place") << 2 << 2 << 0 << 2 << "r1 r3 r4 " << 0;
        QTest::newRow("a row above: the current follows its row") << 3 << 1 << 0 << 2 << "r2 r3 r4 " << 0;
        QTest::newRow("a row below: the current stays") << 1 << 3 << 0 << 1 << "r1 r2 r4 " << 0;
        QTest::newRow("the empty last row while current") << 5 << 5 << 0 << 4 << "r1 r2 r3 r4" << 0;
        QTest::newRow("a range holding the current row") << 3 << 2 << 2 << 2 << "r1 r4 " << 0;
        QTest::newRow("a range above the current row") << 4 << 1 << 2 << 2 << "r3 r4 " << 0;
        QTest::newRow("a range below the current row") << 1 << 3 << 3 << 1 << "r1 r2" << 0;
        QTest::newRow("every row: the last stays") << 1 << 1 << 5 << 1 << "" << 30015;
    }
    void removeItem() {
        QFETCH(int, current);
        QFETCH(int, removed);
        QFETCH(int, count);
        QFETCH(int, currentAfter);
        QFETCH(QString, firstColumn);
        QFETCH(int, error);
        Grid g;
        Fill(g, 2, {"N", "P"}, {});
        for (int i = 1; i <= 4; ++i)
            g.AddItem(QStringLiteral("r%1\t%1").arg(i), i, QStringLiteral("/d/%1.tif").arg(i));
        g.show();
        QCoreApplication::processEvents();
        g.SetRow(current);
        g.SetCol(1);
        QList<QPair<int, int>> signalled;
        connect(&g, &Grid::RowsRemoved, this, [&](int first, int n) { signalled << qMakePair(first, n); });
        const Error e = CatchError([&] {
            if (count == 0)
                g.RemoveItem(removed);
            else
                g.RemoveItems(removed, count);
        });
        QCOMPARE(e.number(), error);
        QCOMPARE(g.Row(), currentAfter);
        QStringList col, data;
        for (int r = 1; r < g.Rows(); ++r) {
            col << Shown(g, r, 0);
            data << g.RowData(r).mid(3, 1);
        }
        QCOMPARE(col.join(' '), firstColumn);
        // Each row's data went with it.
        QCOMPARE(data.join(' '), firstColumn.remove('r'));
        QCOMPARE(g.model()->rowCount(), g.Rows() - 1);
        const int gone = count == 0 ? 1 : (error ? count - 1 : count);
        const QList<QPair<int, int>> expected{qMakePair(removed, gone)};
        QCOMPARE(signalled, expected);
    }

    void rowDataIsKeptApartFromTheCells() {
        Grid g;
        Fill(g, 3, {"A", "B", "C"}, {});
        g.AddItem("x\ty\tshown", 1, "kept\twith a tab");
        g.AddItem("second", 2);
        QCOMPARE(g.RowData(1), QString("kept\twith a tab"));
        QCOMPARE(g.RowText(1), QString("x\ty\tshown"));
        QCOMPARE(g.RowData(2), QString());
        g.SetRowData(2, "now");
        g.SetTextAt(2, 1, "b");
        QCOMPARE(g.RowData(2), QString("now"));
        QCOMPARE(g.RowData(0), QString());
        QCOMPARE(g.RowData(9), QString());
        // Rows cut away take their data with them; new rows have none.
        g.SetRows(2);
        g.SetRows(4);
        QCOMPARE(g.RowData(1), QString("kept\twith a tab"));
        QCOMPARE(g.RowData(2), QString());
        QCOMPARE(CatchError([&] { g.SetRowData(4, "x"); }).number(), 30009);
    }

    void invalidArgumentsThrowTheGridsErrors() {
        Grid g;
        auto number = [](const std::function<void()>& f) { return CatchError(f).number(); };
        QCOMPARE(number([&] { g.SetRow(2); }), 30009);
        QCOMPARE(number([&] { g.SetCol(2); }), 30010);
        QCOMPARE(number([&] { g.SetRows(1); }), 30009);
        QCOMPARE(number([&] { g.AddItem("x", 3); }), 30009);
        QCOMPARE(number([&] { g.RemoveItem(1); }), 30015); // the last scrolling row stays
        QCOMPARE(number([&] { g.RemoveItem(0); }), 30009);
        QCOMPARE(g.Rows(), 2);
    }

    void widthsAndAlignments() {
        Grid g;
        g.SetCols(4);
        g.SetColWidth(0, 2400);
        g.SetColWidth(2, 900);
        g.SetColWidth(3, 4800);
        QCOMPARE(g.ColWidth(2), 900.0);
        QCOMPARE(g.verticalHeader()->width(), 160); // the fixed column at 96 dpi
        QCOMPARE(g.columnWidth(1), 60);
        QCOMPARE(g.columnWidth(2), 320);
        QCOMPARE(g.ColWidth(1), double(Grid::DefaultColWidth));
        g.SetColAlignment(2, 1);
        g.SetFixedAlignment(2, 1);
        g.AddItem("a\tb\t3\td", 1);
        const auto align = [](const QVariant& v) { return Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask; };
        QCOMPARE(align(g.model()->index(0, 1).data(Qt::TextAlignmentRole)), Qt::AlignRight);
        QCOMPARE(align(g.model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole)),
                 Qt::AlignRight);
        QCOMPARE(align(g.model()->index(0, 0).data(Qt::TextAlignmentRole)), Qt::AlignLeft);
        // A new column starts at the default width.
        g.SetCols(5);
        QCOMPARE(g.ColWidth(4), double(Grid::DefaultColWidth));
        QCOMPARE(g.ColWidth(3), 4800.0);
    }

    // While another widget covers most of the grid, a scroll moves the uncovered parts on
    // their own: what the window shows must be what a fresh painting of it shows, at every
    // step down and back up, and the current row stays in view.
    void aCoveredGridScrollsToTheSamePicture() {
        QWidget top;
        top.resize(500, 300);
        auto* g = new Grid(&top);
        g->setGeometry(0, 0, 500, 300);
        QStringList rows;
        for (int i = 1; i <= 200; ++i)
            rows << QStringLiteral("row %1\t%2\t/scan/%1.tif").arg(i).arg(i * 7);
        Fill(*g, 3, {"Name", "N", "Imagefile"}, rows);
        auto* cover = new QWidget(&top);
        cover->setAutoFillBackground(true);
        QPalette p = cover->palette();
        p.setColor(QPalette::Window, Qt::darkCyan);
        cover->setPalette(p);
        cover->setGeometry(150, 0, 350, 260); // the grid shows on the left and at the foot
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        g->SetCol(1);
        auto shownNow = [&] { return top.screen()->grabWindow(top.winId()).toImage(); };
        const auto step = [&](int to) {
            g->SetRow(to);
            QCoreApplication::processEvents();
        };
        for (int r : {1, 40, 41, 42, 60, 100, 101, 99, 30, 29, 200, 1}) {
            step(r);
            const QRect cell = g->visualRect(g->model()->index(r - 1, 0));
            QVERIFY2(g->viewport()->rect().contains(cell), qPrintable(QString::number(r)));
            const QImage shown = shownNow().convertToFormat(QImage::Format_RGB32);
            const QImage fresh = top.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), fresh.size());
            QVERIFY2(shown == fresh, qPrintable(QStringLiteral("row %1").arg(r)));
        }
        QVERIFY(g->TopRow() > 1 || g->Row() == 1);
    }

    // Its scroll bar repaints only when its picture changes: what shows after every step
    // of a long result, whether the handle moved or not, is what a fresh paint draws.
    void theScrollBarShowsEveryValue() {
        QWidget top;
        top.resize(500, 300);
        auto* g = new Grid(&top);
        g->setGeometry(0, 0, 500, 300);
        QStringList rows;
        for (int i = 1; i <= 1000; ++i)
            rows << QStringLiteral("row %1\t%2").arg(i).arg(i * 7);
        Fill(*g, 3, {"Name", "N", "Imagefile"}, rows);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        g->SetCol(1);
        auto shownNow = [&] { return top.screen()->grabWindow(top.winId()).toImage(); };
        int from = 1;
        for (int r : {2, 3, 30, 31, 32, 500, 501, 999, 1000, 999, 1, 2, 1}) {
            while (from != r) { // a row at a time, as stepping through the results does
                from += r > from ? 1 : -1;
                g->SetRow(from);
                QCoreApplication::processEvents();
            }
            const QImage shown = shownNow().convertToFormat(QImage::Format_RGB32);
            const QImage fresh = top.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(shown == fresh, qPrintable(QStringLiteral("row %1").arg(r)));
        }
    }

    // The grid keeps its cells' text layouts; what it paints must be what the style's own
    // delegate paints: aligned, elided and selected cells, and the focused one.
    void cellsLookAsTheStyleDrawsThem_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("focused");
        QTest::newRow("enabled") << true << false;
        QTest::newRow("focused") << true << true;
        QTest::newRow("disabled") << false << false;
    }
    void cellsLookAsTheStyleDrawsThem() {
        QFETCH(bool, enabled);
        QFETCH(bool, focused);
        const QStringList rows = {
            "Miller & Sons 10\t1990-01-01\t12.5\t3\t/scan/A.tif",
            "a text far too long for its column, cut short with an ellipsis\t\t7\t12\t/b.tif",
            "\t2001-12-31\t-0.25\t\t",
            "Ünïcödé ÅØ ß\t\tcentre\t1\t/x/y/z.tif",
        };
        auto make = [&](Grid& g) {
            Fill(g, 5, {"Sender", "Received", "Amount", "Pages", "Imagefile"}, rows);
            g.SetColWidth(1, 900);
            g.SetColWidth(2, 600);
            g.SetColAlignment(2, 2);
            g.SetColAlignment(3, 1);
            g.resize(700, 200);
            g.show();
            QVERIFY(QTest::qWaitForWindowExposed(&g));
            g.SetRow(2);
            g.SetCol(3);
            g.SetSelection(2, 1, 3, 4);
            g.setEnabled(enabled);
            if (focused) g.setFocus();
            QCoreApplication::processEvents();
        };
        // One after the other, so that each has the focus when asked for while it is grabbed.
        Grid ours;
        make(ours);
        const QImage a = ours.viewport()->grab().toImage();
        ours.hide();
        Grid styles;
        styles.setItemDelegate(new QStyledItemDelegate(&styles));
        make(styles);
        const QImage b = styles.viewport()->grab().toImage();
        QCOMPARE(a.size(), b.size());
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differ += a.pixel(x, y) != b.pixel(x, y);
        QCOMPARE(differ, 0);
    }
};

FILOMAT_TEST(TestGrid)
#include "tst_grid.moc"
