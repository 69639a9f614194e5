/*
 * Shows a grid of text cells through a Qt table view whose rows and columns number one less than
 * the grid's, because grid row 0 and column 0 are drawn by the headers. GridModel holds every row
 * as one tab-separated text; Grid checks arguments, converts between grid and view numbers, and
 * keeps the current cell in row_ and col_. Added rows go into the model at once but stay pending
 * until Flush announces them, so code that works with view rows calls SyncView first. The flag
 * settingCurrent_ keeps changes made from code from coming back as moves by the user.
 */
#include "widgets/grid.h"
#include "widgets/gridcells.h"

#include "system/error.h"
#include "system/twips.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <vector>

namespace {
// The room reserved for an ordinary chunk, 32,768 characters. Many short rows share one allocation
// instead of each having its own.
constexpr int kChunkChars = 1 << 15;

// Turns a stored alignment code into Qt flags. A code other than 1 or 2 counts as left, so the
// setters can store codes without checking them.
Qt::Alignment AlignmentFor(int code) {
    switch (code) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The cell `col` of a tab-separated row text.
QStringView Cell(QStringView row, int col) {
    // With "a", "bc" and "d" joined by tabs and col 1, start becomes 2 and the next tab is at 4,
    // so the result is "bc". A row with too few tabs yields an empty view, which is how rows
    // stored without their trailing cells still read as blank there.
    qsizetype start = 0;
    for (int c = 0; c < col; ++c) {
        const qsizetype tab = row.indexOf(QLatin1Char('\t'), start);
        if (tab < 0) return {};
        start = tab + 1;
    }
    const qsizetype end = row.indexOf(QLatin1Char('\t'), start);
    return row.mid(start, end < 0 ? row.size() - start : end - start);
}

// The first `cols` cells of a row text.
QStringView FirstCells(QStringView row, int cols) {
    // pos stands on the tab found last, and -1 makes the first search begin at 0. For "a", "b",
    // "c" joined by tabs and cols 2 it stops at 3, and the first three characters are kept,
    // without the tab that ends them. A row with fewer cells comes back whole.
    qsizetype pos = -1;
    for (int c = 0; c < cols; ++c) {
        pos = row.indexOf(QLatin1Char('\t'), pos + 1);
        if (pos < 0) return row;
    }
    return row.left(pos);
}
} // namespace

// The rows' texts in chunks of characters that never move once written: each row is
// one span of a chunk. Rows added since the view last heard of it form one pending
// range, which the view is told of in one insertion.
class GridModel : public QAbstractTableModel {
public:
    // Names a text by chunk number and offset rather than by pointer. A length of 0 means no text,
    // and the other two fields then say nothing.
    struct Span {
        quint32 chunk = 0;
        quint32 offset = 0;
        quint32 length = 0;
    };

    // A row's text (its cells joined by tabs) and its data, a text the grid keeps for the
    // row's owner and never shows.
    struct Row {
        Span text;
        Span data;
    };

    // Asked for the alignments, which the grid keeps and the model does not; the constructor of
    // Grid sets it before the view sees the model.
    Grid* grid = nullptr;
    std::vector<Row> rows;      // every grid row, the header row 0 included
    int cols = 2;
    // Has a meaning only while pendingCount is above 0.
    int pendingAt = 0;          // grid row of the first pending row
    int pendingCount = 0;
    // True from the moment AddItem starts a timer until that timer fires, so at most one is
    // waiting.
    bool flushPosted = false;
    QElapsedTimer lastFlush; // the view was last told of added rows

    GridModel() {
        // The header row and one empty scrolling row. With cols at 2 this must agree with the two
        // entries Grid's constructor gives its widths and alignments.
        rows.resize(2);
    }

    // The result points into the store and is good only until a compaction frees the old chunks;
    // copy it before storing anything. The length is tested first because an empty span names
    // chunk 0, which a fresh store does not have.
    QStringView View(const Span& s) const {
        if (s.length == 0) return {};
        return QStringView(chunks_[s.chunk].data() + s.offset, qsizetype(s.length));
    }
    QStringView RowView(int r) const { return View(rows[size_t(r)].text); }
    QStringView DataView(int r) const { return View(rows[size_t(r)].data); }

    // Appends a copy of text to the last chunk, or to a new one when the room left is too small,
    // and counts it as live. The caller must release the span it replaces, or the counts drift.
    Span Store(QStringView text) {
        Span s;
        s.length = quint32(text.size());
        if (text.isEmpty()) return s;
        if (chunks_.empty() || kChunkChars - chunks_.back().size() < size_t(text.size())) {
            chunks_.emplace_back();
            chunks_.back().reserve(std::max<size_t>(kChunkChars, size_t(text.size())));
        }
        std::vector<QChar>& c = chunks_.back();
        s.chunk = quint32(chunks_.size() - 1);
        s.offset = quint32(c.size());
        c.insert(c.end(), text.begin(), text.end());
        live_ += text.size();
        return s;
    }
    // Only moves the length from the live to the dead count. The characters stay where they are
    // until a compaction leaves them behind.
    void Release(const Span& s) {
        live_ -= s.length;
        dead_ += s.length;
    }
    void Release(const Row& r) {
        Release(r.text);
        Release(r.data);
    }
    // Rewrites the store without the texts of removed or replaced rows once they
    // outweigh the live ones.
    void CompactIfWasteful() {
        // Both conditions must hold: at least 1,048,576 dead characters, and no fewer dead than
        // live. With 3 million live and 2 million dead nothing happens; at 3 million dead the
        // store is rewritten. The cost of copying is thus spread over many changes.
        if (dead_ < 1 << 20 || dead_ < live_) return;
        std::vector<std::vector<QChar>> old;
        // The old chunks stay alive here as the source while Store fills the now empty chunks_.
        // The counts restart at zero because Store adds each text again.
        old.swap(chunks_);
        live_ = dead_ = 0;
        auto move = [&](Span& s) {
            if (s.length == 0) return;
            const QStringView t(old[s.chunk].data() + s.offset, qsizetype(s.length));
            s = Store(t);
        };
        for (Row& r : rows) {
            move(r.text);
            move(r.data);
        }
    }
    void SetRowText(int r, QStringView text) {
        Release(rows[size_t(r)].text);
        rows[size_t(r)].text = Store(text);
        CompactIfWasteful();
    }
    void SetRowData(int r, QStringView data) {
        Release(rows[size_t(r)].data);
        rows[size_t(r)].data = Store(data);
        CompactIfWasteful();
    }
    qint64 LiveChars() const { return live_; }
    // Counts capacities, not sizes, so room reserved but not yet written is included.
    qint64 Bytes() const {
        qint64 b = qint64(rows.capacity() * sizeof(Row));
        for (const auto& c : chunks_)
            b += qint64(c.capacity() * sizeof(QChar));
        return b;
    }

    // The grid row behind a row of the view (the view skips the header and pending rows).
    int GridRow(int viewRow) const {
        // With pendingAt 5 and pendingCount 3, view row 3 is grid row 4, but view row 4 is grid
        // row 8, since rows 5 to 7 are not known to the view yet.
        const int g = viewRow + 1;
        return pendingCount > 0 && g >= pendingAt ? g + pendingCount : g;
    }
    // The pending rows are already in rows; only the view's count changes. pendingCount must drop
    // to 0 between the begin and end calls, because rowCount and GridRow depend on it and the view
    // expects the old numbers before and the new ones after. With pendingAt 5 and three rows
    // pending, view rows 4 to 6 are announced.
    void Flush() {
        if (pendingCount == 0) return;
        lastFlush.start();
        beginInsertRows(QModelIndex(), pendingAt - 1, pendingAt - 1 + pendingCount - 1);
        pendingCount = 0;
        endInsertRows();
    }

    int rowCount(const QModelIndex& parent) const override {
        // Leaves out the header row and the pending rows. A valid parent has no children, as Qt
        // asks of a table model.
        return parent.isValid() ? 0 : int(rows.size()) - 1 - pendingCount;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : cols - 1;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole)
            return Cell(RowView(GridRow(index.row())), index.column() + 1).toString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(AlignmentFor(grid->ColAlignment(index.column() + 1)));
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal) {
            if (role == Qt::DisplayRole) return Cell(RowView(0), section + 1).toString();
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(AlignmentFor(grid->FixedAlignment(section + 1)));
            return {};
        }
        // The row header shows column 0, so it needs the same step over pending rows as the cells
        // do, and takes its alignment from the column, not from the fixed alignments.
        if (role == Qt::DisplayRole) return Cell(RowView(GridRow(section)), 0).toString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(AlignmentFor(grid->ColAlignment(0)));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Model-facing helpers that keep the view informed.
    void RowChanged(int r) {
        if (r == 0) {
            emit headerDataChanged(Qt::Horizontal, 0, std::max(0, cols - 2));
            return;
        }
        emit headerDataChanged(Qt::Vertical, r - 1, r - 1);
        if (cols > 1) emit dataChanged(index(r - 1, 0), index(r - 1, cols - 2));
    }
    // Runs change between the begin and end of a model reset. The view drops its current cell and
    // selection, so callers set settingCurrent_ around it.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    // Expects no pending rows, as its view rows are reckoned from rows.size(). Growing from 2 to 5
    // grid rows inserts view rows 1 to 3; cutting from 5 to 3 removes view rows 2 to 3.
    void Resize(int n) {
        const int old = int(rows.size());
        if (n > old) {
            beginInsertRows(QModelIndex(), old - 1, n - 2);
            rows.resize(size_t(n));
            endInsertRows();
        } else if (n < old - 1000) {
            // Cutting a long grid back: the view starts afresh, which costs it less than
            // removing each row.
            Reset([&] {
                for (int r = n; r < old; ++r)
                    Release(rows[size_t(r)]);
                rows.resize(size_t(n));
            });
            CompactIfWasteful();
        } else if (n < old) {
            beginRemoveRows(QModelIndex(), n - 1, old - 2);
            for (int r = n; r < old; ++r)
                Release(rows[size_t(r)]);
            rows.resize(size_t(n));
            endRemoveRows();
            CompactIfWasteful();
        }
    }
    // Removes the rows first to first + count - 1 (scrolling rows, none pending) in one
    // change of the view.
    void RemoveRange(int first, int count) {
        // Grid row numbers less one: first 3 and count 2 remove view rows 2 to 3. The texts are
        // released before the erase, while their spans can still be read.
        beginRemoveRows(QModelIndex(), first - 1, first + count - 2);
        for (int r = first; r < first + count; ++r)
            Release(rows[size_t(r)]);
        rows.erase(rows.begin() + first, rows.begin() + first + count);
        endRemoveRows();
        CompactIfWasteful();
    }

private:
    std::vector<std::vector<QChar>> chunks_;
    qint64 live_ = 0;
    qint64 dead_ = 0;
};

Grid::Grid(QWidget* parent) : QTableView(parent), model_(std::make_unique<GridModel>()) {
    model_->grid = this;
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
    widths_ = {double(DefaultColWidth), double(DefaultColWidth)};
    alignments_ = {0, 0};
    fixedAlignments_ = {0, 0};
    // The view makes its selection model here, so the connections to selectionModel() below must
    // come after this call.
    setModel(model_.get());
    setItemDelegate(new GridCellDelegate(this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setMinimumSectionSize(0);
    // The headers draw every section alike (none is highlighted), so a new current cell
    // or selection changes nothing of them: they need not repaint the sections of the
    // cells left and reached (stepping through the results, the row header would repaint
    // a row at every step).
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        disconnect(selectionModel(), &QItemSelectionModel::currentChanged, header, nullptr);
        disconnect(selectionModel(), &QItemSelectionModel::selectionChanged, header, nullptr);
    }
    // The corner button is a child the table view makes for itself; eventFilter paints cell (0, 0)
    // on it.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ViewCurrentChanged(current); });
    ApplyWidths();
}

Grid::~Grid() {
    // model_ is a member and is destroyed before the QTableView base, so the view has to let go of
    // it here.
    setModel(nullptr);
}

void Grid::CheckRow(int r) const {
    if (r < 0 || r >= Rows()) throw Error(30009, QStringLiteral("Invalid Row value"));
}

void Grid::CheckCol(int c) const {
    if (c < 0 || c >= Cols()) throw Error(30010, QStringLiteral("Invalid Column value"));
}

// Can be const because the model is reached through a pointer. Getters that go by the view's rows
// call it too, while TextAt, RowText and RowData read the store by grid row and need not.
void Grid::SyncView() const {
    model_->Flush();
}

int Grid::Rows() const {
    return int(model_->rows.size());
}

void Grid::SetRows(int n) {
    if (n < 2) throw Error(30009, QStringLiteral("Invalid Row value"));
    SyncView();
    // Cutting rows can make the selection model move its current cell. With the flag set, row_
    // keeps its value and is limited to the last row afterwards.
    settingCurrent_ = true;
    model_->Resize(n);
    settingCurrent_ = false;
    row_ = std::min(row_, n - 1);
}

int Grid::Cols() const {
    return model_->cols;
}

void Grid::SetCols(int n) {
    if (n < 1) throw Error(30010, QStringLiteral("Invalid Column value"));
    SyncView();
    const int old = Cols();
    if (n == old) return;
    settingCurrent_ = true;
    model_->Reset([&] {
        if (n < old) {
            for (int r = 0; r < Rows(); ++r) {
                const QStringView t = model_->RowView(r);
                // Rows that already have few enough cells are left alone. The others are copied
                // with toString first, because kept points into the store that SetRowText changes.
                const QStringView kept = FirstCells(t, n);
                if (kept.size() != t.size()) model_->SetRowText(r, kept.toString());
            }
        }
        model_->cols = n;
    });
    settingCurrent_ = false;
    widths_.resize(n, double(DefaultColWidth));
    alignments_.resize(n, 0);
    fixedAlignments_.resize(n, 0);
    for (int c = old; c < n; ++c)
        widths_[c] = DefaultColWidth;
    col_ = std::min(col_, n - 1);
    // The columns were laid out anew by the reset, so the kept widths are applied again.
    ApplyWidths();
}

void Grid::ApplyWidths() {
    // Grid column 0 is the row header and has no view column; grid column c is view column c - 1.
    verticalHeader()->setFixedWidth(Twips::ToPixels(widths_.value(0)));
    for (int c = 1; c < Cols(); ++c)
        setColumnWidth(c - 1, Twips::ToPixels(widths_[c]));
}

void Grid::SetRow(int r) {
    CheckRow(r);
    row_ = r;
    SelectCurrent();
}

void Grid::SetCol(int c) {
    CheckCol(c);
    col_ = c;
    SelectCurrent();
}

void Grid::SelectCurrent() {
    SyncView();
    // A fixed cell has no index in the model, so there is nothing for the view to select; row_ and
    // col_ alone hold it.
    if (row_ < 1 || col_ < 1) return;
    settingCurrent_ = true;
    const QModelIndex i = model_->index(row_ - 1, col_ - 1);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    settingCurrent_ = false;
}

// Takes over a move made in the view, by mouse or keys. Rows may still be pending at that moment,
// hence GridRow instead of simply adding 1.
void Grid::ViewCurrentChanged(const QModelIndex& current) {
    if (settingCurrent_ || !current.isValid()) return;
    row_ = model_->GridRow(current.row());
    col_ = current.column() + 1;
}

QString Grid::Text() const {
    return TextAt(row_, col_);
}

void Grid::SetText(const QString& text) {
    SetTextAt(row_, col_, text);
}

QString Grid::TextAt(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols()) return QString();
    return Cell(model_->RowView(row), col).toString();
}

QString Grid::RowText(int row) const {
    if (row < 0 || row >= Rows()) return QString();
    // With four columns and a stored "a", "b" there is one tab, so two more are added. Parts
    // stored beyond the last column are left out.
    QString text = FirstCells(model_->RowView(row), Cols()).toString();
    const qsizetype tabs = text.count(QLatin1Char('\t'));
    if (tabs < Cols() - 1) text += QString(Cols() - 1 - tabs, QLatin1Char('\t'));
    return text;
}

void Grid::SetTextAt(int row, int col, const QString& text) {
    CheckRow(row);
    CheckCol(col);
    SyncView();
    QString cell = text;
    // A tab inside the text would split it into two cells and shift the rest of the row.
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // old points into the store, so the new row is built completely in out before SetRowText
    // touches anything.
    const QStringView old = model_->RowView(row);
    QString out;
    out.reserve(old.size() + cell.size() + Cols());
    for (int c = 0; c < Cols(); ++c) {
        if (c > 0) out += QLatin1Char('\t');
        if (c == col)
            out += cell;
        else
            out += Cell(old, c);
    }
    // Missing cells read as empty, so trailing tabs would only take up room. Clearing the last
    // filled cell therefore shortens the stored text.
    while (out.endsWith(QLatin1Char('\t')))
        out.chop(1);
    model_->SetRowText(row, out);
    model_->RowChanged(row);
    // Neither header draws cell (0, 0), so the model's signals do not repaint it.
    if (row == 0 && col == 0)
        if (auto* corner = findChild<QAbstractButton*>()) corner->update();
}

double Grid::ColWidth(int col) const {
    CheckCol(col);
    return widths_[col];
}

void Grid::SetColWidth(int col, double twips) {
    CheckCol(col);
    // The twips are kept as given and only the view gets pixels, so ColWidth returns exactly what
    // was set.
    widths_[col] = twips;
    if (col == 0)
        verticalHeader()->setFixedWidth(Twips::ToPixels(twips));
    else
        setColumnWidth(col - 1, Twips::ToPixels(twips));
}

int Grid::ColAlignment(int col) const {
    // Answers 0 outside the range instead of throwing, since the view asks while painting. SetCols
    // also ends its model reset before alignments_ has grown, and a new column may be asked for in
    // between.
    return col >= 0 && col < alignments_.size() ? alignments_[col] : 0;
}

void Grid::SetColAlignment(int col, int code) {
    CheckCol(col);
    alignments_[col] = code;
    // The model announces no change of alignment, so both areas are repainted and ask for it
    // again; the row header is included because it draws column 0.
    viewport()->update();
    verticalHeader()->viewport()->update();
}

int Grid::FixedAlignment(int col) const {
    return col >= 0 && col < fixedAlignments_.size() ? fixedAlignments_[col] : 0;
}

void Grid::SetFixedAlignment(int col, int code) {
    CheckCol(col);
    fixedAlignments_[col] = code;
    horizontalHeader()->viewport()->update();
}

void Grid::AddItem(const QString& text, int index, const QString& data) {
    if (index < 1 || index > Rows()) throw Error(30009, QStringLiteral("Invalid Row value"));
    GridModel& m = *model_;
    // Only one unbroken range can be pending. With pendingAt 10 and three rows pending, index 13
    // extends it; another index first shows those rows and then starts a new range.
    if (m.pendingCount > 0 && index != m.pendingAt + m.pendingCount) SyncView();
    GridModel::Row row;
    row.text = m.Store(text);
    row.data = m.Store(data);
    m.rows.insert(m.rows.begin() + index, row);
    if (m.pendingCount == 0) m.pendingAt = index;
    ++m.pendingCount;
    // Keeps the current cell on the same row of text when a row goes in at or above it.
    if (row_ >= index) ++row_;
    if (!m.flushPosted) {
        // Rows that keep coming reach the view at most every ViewBatchMs, so that a long
        // fill does not lay out and paint the view at every pause for events.
        m.flushPosted = true;
        // The first fill counts as long overdue and is shown at the next turn of the event loop.
        // If the view was told 100 ms ago, the timer waits 150 ms.
        const qint64 since = m.lastFlush.isValid() ? m.lastFlush.elapsed() : ViewBatchMs;
        // Naming this as the timer's context cancels the call if the grid is destroyed first.
        // Should something else have synced the view meanwhile, Flush finds nothing pending and
        // returns.
        QTimer::singleShot(int(std::max<qint64>(0, ViewBatchMs - since)), this, [this] {
            model_->flushPosted = false;
            SyncView();
        });
    }
}

void Grid::RemoveItem(int index) {
    RemoveItems(index, 1);
}

void Grid::RemoveItems(int first, int count) {
    if (count < 1) return;
    CheckRow(first);
    // CheckRow accepts row 0, but the header row cannot be removed. Checking the last row as well
    // limits count to Rows() - 1.
    if (first < 1) throw Error(30009, QStringLiteral("Invalid Row value"));
    CheckRow(first + count - 1);
    // The last scrolling row stays: all but it go, then the refusal.
    const bool all = count >= Rows() - 1;
    const int n = all ? count - 1 : count;
    if (n > 0) {
        SyncView();
        settingCurrent_ = true;
        model_->RemoveRange(first, n);
        settingCurrent_ = false;
        // Removing rows 3 to 6 takes a current row 9 to 5 and a current row 5 to 3; a row up to 3
        // stays. The limit after this matters when the removed rows were the last ones.
        if (row_ >= first + n)
            row_ -= n;
        else if (row_ > first)
            row_ = first; // as when the rows go one by one
        row_ = std::min(row_, Rows() - 1);
        // Sent before the refusal below is thrown, so listeners hear of the rows that did go.
        emit RowsRemoved(first, n);
    }
    if (all) throw Error(30015, QStringLiteral("Cannot remove last non-fixed row"));
}

QString Grid::RowData(int row) const {
    if (row < 0 || row >= Rows()) return QString();
    return model_->DataView(row).toString();
}

void Grid::SetRowData(int row, const QString& data) {
    CheckRow(row);
    // The view is not told, because the data is never drawn.
    model_->SetRowData(row, data);
}

namespace {
// Bounds in view rows and columns; top stays -1 while nothing is selected.
struct SelRect {
    int top = -1, left = -1, bottom = -1, right = -1;
};

// Returns the smallest rectangle around all valid ranges of the selection.
SelRect SelectionOf(const QItemSelectionModel* sm) {
    SelRect r;
    for (const QItemSelectionRange& range : sm->selection()) {
        if (!range.isValid()) continue;
        if (r.top < 0) {
            r = {range.top(), range.left(), range.bottom(), range.right()};
            continue;
        }
        r.top = std::min(r.top, range.top());
        r.left = std::min(r.left, range.left());
        r.bottom = std::max(r.bottom, range.bottom());
        r.right = std::max(r.right, range.right());
    }
    return r;
}
} // namespace

int Grid::SelStartRow() const {
    SyncView();
    const SelRect s = SelectionOf(selectionModel());
    // The fallback row_ is already a grid row, while the selection's bounds are view rows and must
    // be converted.
    return s.top < 0 ? row_ : model_->GridRow(s.top);
}

int Grid::SelEndRow() const {
    SyncView();
    const SelRect s = SelectionOf(selectionModel());
    return s.top < 0 ? row_ : model_->GridRow(s.bottom);
}

int Grid::SelStartCol() const {
    SyncView();
    const SelRect s = SelectionOf(selectionModel());
    return s.top < 0 ? col_ : s.left + 1;
}

int Grid::SelEndCol() const {
    SyncView();
    const SelRect s = SelectionOf(selectionModel());
    return s.top < 0 ? col_ : s.right + 1;
}

void Grid::SetSelection(int startRow, int startCol, int endRow, int endCol) {
    CheckRow(startRow);
    CheckRow(endRow);
    CheckCol(startCol);
    CheckCol(endCol);
    SyncView();
    if (Cols() < 2) return;
    // Fixed cells cannot be selected in the view, so row or column 0 is taken as 1 and then turned
    // into a view number. The corners may come in either order. The current cell does not move.
    auto clampRow = [](int r) { return std::max(r, 1) - 1; };
    auto clampCol = [](int c) { return std::max(c, 1) - 1; };
    const QModelIndex a = model_->index(clampRow(std::min(startRow, endRow)),
                                        clampCol(std::min(startCol, endCol)));
    const QModelIndex b = model_->index(clampRow(std::max(startRow, endRow)),
                                        clampCol(std::max(startCol, endCol)));
    selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
}

bool Grid::IsSelected(int row, int col) const {
    if (row < SelStartRow() || row > SelEndRow()) return false;
    // Column 0 lies outside the view's selection, so its cells go by the row alone.
    return col == 0 || (col >= SelStartCol() && col <= SelEndCol());
}

int Grid::TopRow() const {
    SyncView();
    const int v = rowAt(0);
    // rowAt gives -1 when no row lies at the top edge; the first scrolling row is then reported.
    return v < 0 ? 1 : model_->GridRow(v);
}

void Grid::SetTopRow(int row) {
    CheckRow(row);
    SyncView();
    if (row < 1 || Cols() < 2) return;
    scrollTo(model_->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

qint64 Grid::TextChars() const {
    return model_->LiveChars();
}

qint64 Grid::StoreBytes() const {
    return model_->Bytes();
}

bool Grid::eventFilter(QObject* watched, QEvent* event) {
    // The corner button stands for cell (0, 0): the header cell of the fixed column.
    if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton*>(watched)) {
        auto* corner = static_cast<QWidget*>(watched);
        QStylePainter p(corner);
        QStyleOptionHeader opt;
        opt.initFrom(corner);
        opt.rect = corner->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.orientation = Qt::Horizontal;
        opt.text = TextAt(0, 0);
        opt.textAlignment = AlignmentFor(FixedAlignment(0));
        p.drawControl(QStyle::CE_Header, opt);
        // Stops the event here, so the button's own painting does not cover the text.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void Grid::keyPressEvent(QKeyEvent* event) {
    // Listeners run first and still see the current cell as it was before an arrow key moves it.
    emit KeyDown(event->key(), event->modifiers());
    QTableView::keyPressEvent(event);
}

void Grid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit DblClick();
}
