#pragma once
// A grid of text cells in the classic style: row 0 is the fixed header row and column 0
// the fixed first column, and both count in Rows() and Cols(). The current cell (Row,
// Col) may be any cell, a fixed one too, when set from code; the user's clicks set it to
// a cell of the scrolling part. Rows are kept as tab-separated texts in a compact store,
// and rows added one after another reach the view in batches when events run (at most
// every ViewBatchMs, and at once when anything goes through the view), so that a grid of
// 100,000 rows fills quickly and costs little more than its texts.
//
// Widths are in twips; alignments are the classic codes 0 left, 1 right, 2 centre.
// Invalid arguments throw Error: 30009 "Invalid Row value", 30010 "Invalid Column value",
// 30015 "Cannot remove last non-fixed row".
#include <QTableView>
#include <memory>

class GridModel;

class Grid : public QTableView {
    Q_OBJECT
public:
    static constexpr int DefaultColWidth = 960; // twips
    static constexpr int ViewBatchMs = 250;

    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    int FixedRows() const { return 1; }
    int FixedCols() const { return 1; }

    int Rows() const;
    void SetRows(int n); // at least 2; new rows are empty, cut rows are gone
    int Cols() const;
    void SetCols(int n); // at least 1; cut cells are gone

    // The current cell. Setting either makes the current cell the selection.
    int Row() const { return row_; }
    void SetRow(int r);
    int Col() const { return col_; }
    void SetCol(int c);
    // The current cell's text.
    QString Text() const;
    void SetText(const QString& text);
    // Any cell's text ("" outside the grid).
    QString TextAt(int row, int col) const;
    void SetTextAt(int row, int col, const QString& text);
    // A row's cells joined by tabs (as AddItem takes them): Cols() - 1 tabs.
    QString RowText(int row) const;

    double ColWidth(int col) const;
    void SetColWidth(int col, double twips);
    // Alignment of a column's scrolling cells, and of its fixed (header) cell.
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int code);
    int FixedAlignment(int col) const;
    void SetFixedAlignment(int col, int code);

    // Inserts a row whose cells are the tab-separated parts of text at index (1 to
    // Rows(); Rows() appends); the rows from index on move down by one. Parts beyond the
    // last column are not shown. data is the row's data (RowData), never shown.
    void AddItem(const QString& text, int index, const QString& data = QString());
    // Removes a scrolling row; the rows below move up. The current cell stays at its row
    // number when its row is removed, and follows its row otherwise.
    void RemoveItem(int index);
    // Removes count scrolling rows from first on in one change of the view (time linear
    // in the rows kept and removed), as count RemoveItem(first) would: when they are all
    // the scrolling rows, the last of them stays and 30015 is thrown.
    void RemoveItems(int first, int count);
    // A text kept with the row for its owner (what the row stands for), moving with it;
    // "" outside the grid and for rows added without one.
    QString RowData(int row) const;
    void SetRowData(int row, const QString& data);

    // The selection: one rectangle of cells; with nothing selected, the current cell.
    int SelStartRow() const;
    int SelEndRow() const;
    int SelStartCol() const;
    int SelEndCol() const;
    void SetSelection(int startRow, int startCol, int endRow, int endCol);
    // Whether a cell lies in the selection (a fixed-column cell when its row does).
    bool IsSelected(int row, int col) const;

    // The first scrolling row shown.
    int TopRow() const;
    void SetTopRow(int row);

    // The characters of all cell texts, and the bytes the grid's store holds for them.
    qint64 TextChars() const;
    qint64 StoreBytes() const;

signals:
    void DblClick();
    // A key pressed while the grid has the focus (before the grid's own handling).
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Rows first to first + count - 1 were removed (the rows below moved up by count).
    void RowsRemoved(int first, int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void CheckRow(int r) const;
    void CheckCol(int c) const;
    void ApplyWidths();
    void SyncView() const; // shows rows added since the last event processing
    void SelectCurrent();
    void ViewCurrentChanged(const QModelIndex& current);

    std::unique_ptr<GridModel> model_;
    QVector<double> widths_;
    QVector<int> alignments_;
    QVector<int> fixedAlignments_;
    int row_ = 1;
    int col_ = 0;
    bool settingCurrent_ = false;
};
