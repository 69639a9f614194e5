#pragma once
// Paints a grid's text cells as the style's item delegate does, but keeps each text laid
// out (QStaticText, for the view's font), so that repainting a cell draws its glyphs
// without shaping and eliding the text again. A scroll of a grid that another window
// covers repaints every visible cell; with the layouts kept that costs little more than
// the glyphs. It reads only the display text and the alignment of a cell, which is all
// the grid's model gives; the focused cell and texts it cannot lay out on one
// left-to-right line go to the style's delegate, whose drawing it matches.
// (Grid::scrollContentsBy, which scrolls a covered grid by its uncovered parts, is
// defined with it: both keep a scroll of the grid from repainting what did not change.)
#include <QHash>
#include <QRect>
#include <QScrollBar>
#include <QStaticText>
#include <QStyledItemDelegate>

class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Layouts kept at most; the store starts afresh when it is full.
    static constexpr int MaxLayouts = 4096;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    struct Layout {
        QStaticText full;
        qreal width = 0;
        int elidedFor = -1; // the room the elided form was made for
        QStaticText elided;
        qreal elidedWidth = 0;
    };
    const Layout& LayoutOf(const QString& text) const;

    mutable QHash<QString, Layout> layouts_;
    mutable QFont font_;
    mutable qreal lineHeight_ = 0;
};

// The grid's vertical scroll bar: a new value repaints it only when its picture changes
// (the handle moves a pixel, or an end is reached or left). On a long result a step to
// the next row rarely moves the handle at all.
class GridScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Look {
        QRect handle;
        bool atMinimum = false, atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const;
    Look painted_;
    bool paintedValid_ = false;
};
