// Delete on a selection of rows of a shown result grid (100,000 rows of six columns and
// the image path as row data, as Search Lite fills it): the key press through the grid
// to its repainted view, against a bare QTableView over a plain model of the same texts
// removing the same rows in one change and repainting. Both sides' remaining rows are
// compared. Usage: bench_griddelete [rows]   (QT_QPA_PLATFORM=offscreen without a display)
#include "bench/benchutil.h"
#include "system/twips.h"
#include "widgets/grid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QKeyEvent>
#include <QTableView>
#include <cstdio>

namespace {
using bench::Middle;
using bench::TimeMs;

QString RowText(int i) {
    return QStringLiteral("Sender %1\t1997-02-%2\t%3\t%4\tNotes of record %1\t/scans/%1.tif")
        .arg(i)
        .arg(1 + i % 28, 2, 10, QChar('0'))
        .arg(i % 977)
        .arg(1 + i % 9);
}

// The bare side: a plain model of row texts, cells split at tabs.
class BareModel : public QAbstractTableModel {
public:
    std::vector<QString> rows;
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return rows[size_t(i.row())].section(QLatin1Char('\t'), i.column(), i.column());
    }
    void Remove(int first, int count) {
        beginRemoveRows({}, first, first + count - 1);
        rows.erase(rows.begin() + first, rows.begin() + first + count);
        endRemoveRows();
    }
};

struct Case {
    const char* name;
    int first; // grid row
    int count;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Twips::SetDpiForTests(96);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const Case cases[] = {{"20,000 rows", n / 2, 20000}, {"all rows but the empty last", 1, n}};
    for (const Case& c : cases) {
        std::vector<double> ours, bare;
        QStringList oursLeft, bareLeft;
        for (int run = 0; run < 3; ++run) {
            {
                Grid g;
                g.resize(1200, 800);
                g.SetCols(7);
                for (int i = 0; i < n; ++i)
                    g.AddItem(QString::number(i) + QLatin1Char('\t') + RowText(i), i + 1,
                              QStringLiteral("/scans/%1.tif").arg(i));
                // What Search Lite does on Delete while the current cell is selected.
                QObject::connect(&g, &Grid::KeyDown, &g, [&g](int key, Qt::KeyboardModifiers) {
                    if (key != Qt::Key_Delete || !g.IsSelected(g.Row(), g.Col())) return;
                    const int first = g.SelStartRow();
                    g.RemoveItems(first, g.SelEndRow() - first + 1);
                });
                g.show();
                app.processEvents();
                g.SetRow(c.first);
                g.SetCol(1);
                g.SetSelection(c.first, 0, c.first + c.count - 1, 6);
                app.processEvents();
                ours.push_back(TimeMs([&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                    QApplication::sendEvent(&g, &press);
                    g.repaint();
                    app.processEvents();
                }));
                oursLeft.clear();
                for (int r = 1; r < g.Rows(); ++r)
                    oursLeft << g.RowText(r).section(QLatin1Char('\t'), 1);
            }
            {
                BareModel m;
                for (int i = 0; i < n; ++i)
                    m.rows.push_back(RowText(i));
                m.rows.emplace_back(); // the empty last row
                QTableView v;
                v.resize(1200, 800);
                v.setModel(&m);
                v.show();
                app.processEvents();
                const int first = c.first - 1;
                const int count = std::min(c.count, int(m.rows.size()) - 1 - first);
                v.selectionModel()->select(
                    QItemSelection(m.index(first, 0), m.index(first + count - 1, 5)),
                    QItemSelectionModel::ClearAndSelect);
                app.processEvents();
                bare.push_back(TimeMs([&] {
                    m.Remove(first, count);
                    v.repaint();
                    app.processEvents();
                }));
                bareLeft.clear();
                for (const QString& r : m.rows)
                    bareLeft << (r.isEmpty() ? QStringLiteral("\t\t\t\t\t") : r);
            }
        }
        if (oursLeft != bareLeft) {
            std::fprintf(stderr, "%s: the rows left differ (%d against %d)\n", c.name,
                         int(oursLeft.size()), int(bareLeft.size()));
            return 1;
        }
        std::printf("Delete on %s of %d: ours %.2f ms, bare %.2f ms, %d rows left\n", c.name, n,
                    Middle(ours), Middle(bare), int(oursLeft.size()));
        bench::BenchRowMs(std::string("Search Lite grid Delete of ") + c.name + " of " +
                              std::to_string(n) + " vs bare QTableView removal",
                          Middle(ours), Middle(bare), 2.0);
    }
    return 0;
}
