#include "widgets/gridcells.h"
#include "widgets/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextLayout>

namespace {
// Whether the text lays out as one line of its own glyphs (no breaks, no controls).
bool OneLine(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

QStaticText Prepared(const QString& text, const QFont& font) {
    QStaticText s(text);
    s.setTextFormat(Qt::PlainText);
    s.setTextWidth(-1);
    s.prepare(QTransform(), font);
    return s;
}
} // namespace

const GridCellDelegate::Layout& GridCellDelegate::LayoutOf(const QString& text) const {
    auto it = layouts_.find(text);
    if (it != layouts_.end()) return *it;
    if (layouts_.size() >= MaxLayouts) layouts_.clear();
    Layout l;
    l.full = Prepared(text, font_);
    l.width = l.full.size().width(); // the line's natural width, as the style lays it out
    return *layouts_.insert(text, l);
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const QWidget* widget = option.widget;
    if ((option.state & QStyle::State_HasFocus) || option.direction != Qt::LeftToRight ||
        (option.features & QStyleOptionViewItem::WrapText) || !OneLine(text)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QPalette::ColorGroup cg = (widget ? widget->isEnabled() : bool(option.state & QStyle::State_Enabled))
                                  ? QPalette::Normal
                                  : QPalette::Disabled;
    if (cg == QPalette::Normal && !(option.state & QStyle::State_Active)) cg = QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) painter->fillRect(option.rect, option.palette.brush(cg, QPalette::Highlight));
    if (text.isEmpty()) return;

    if (lineHeight_ <= 0 || option.font != font_) {
        layouts_.clear();
        font_ = option.font;
        QTextLayout probe(QStringLiteral("x"), font_);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(1e6);
        lineHeight_ = line.height();
        probe.endLayout();
    }
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = option.rect.adjusted(margin, 0, -margin, 0);
    Layout& l = const_cast<Layout&>(LayoutOf(text));
    const QStaticText* shown = &l.full;
    qreal width = l.width;
    if (width > room.width() && option.textElideMode != Qt::ElideNone) {
        if (l.elidedFor != room.width()) {
            const QString elided =
                QFontMetrics(font_).elidedText(text, option.textElideMode, room.width());
            l.elidedFor = room.width();
            l.elided = Prepared(elided, font_);
            l.elidedWidth = l.elided.size().width();
        }
        shown = &l.elided;
        width = l.elidedWidth;
    }
    const QVariant a = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment align = !a.isValid() ? option.displayAlignment
                                : a.metaType() == QMetaType::fromType<Qt::Alignment>()
                                    ? a.value<Qt::Alignment>()
                                    : Qt::Alignment(a.toInt());
    // As the style's layout places it: the line in the room, the block of its height
    // centred (or set) vertically in whole pixels.
    const QRect block = QStyle::alignedRect(Qt::LeftToRight, align & Qt::AlignVertical_Mask,
                                            QSizeF(width, lineHeight_).toSize(), room);
    qreal x = room.x();
    if (align & Qt::AlignRight)
        x += room.width() - width;
    else if (align & Qt::AlignHCenter)
        x += (room.width() - width) / 2;
    // The style clips to the cell; a line that fits in it needs no clip (changing the
    // clip is most of a cell's cost).
    const bool clip = lineHeight_ > option.rect.height() || width > room.width();
    const QPen pen = painter->pen();
    if (clip) {
        painter->save();
        painter->setClipRect(option.rect);
    }
    if (painter->font() != font_) painter->setFont(font_);
    painter->setPen(option.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(QPointF(x, block.top()), *shown);
    if (clip)
        painter->restore();
    else
        painter->setPen(pen);
}

void Grid::scrollContentsBy(int dx, int dy) {
    // Qt moves the picture of the view only while no other window covers any of it, and
    // otherwise repaints all of it that shows. While the view is covered in part (the image
    // window over the results while stepping through them), each uncovered part is moved
    // on its own, and only what scrolls into it is painted.
    QWidget* view = viewport();
    const QRegion shown = view->visibleRegion();
    if (dx != 0 || dy == 0 || shown.isEmpty() || shown == QRegion(view->rect()) ||
        verticalScrollMode() != QAbstractItemView::ScrollPerItem) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    // As the table view does: the row header follows the scroll bar by whole rows.
    QHeaderView* rowHeader = verticalHeader();
    const QScrollBar* bar = verticalScrollBar();
    const int old = rowHeader->offset();
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        rowHeader->setOffsetToLastSection();
    else
        rowHeader->setOffsetToSectionPosition(bar->value());
    dy = old - rowHeader->offset();
    for (const QRect& part : shown)
        view->scroll(0, dy, part);
    if (showGrid() && dy > 0 && horizontalHeader()->isHidden()) view->update(0, dy, view->width(), dy);
}

GridScrollBar::Look GridScrollBar::Current() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void GridScrollBar::sliderChange(SliderChange change) {
    if (change == SliderValueChange && paintedValid_ && Current() == painted_) return;
    QScrollBar::sliderChange(change);
}

void GridScrollBar::paintEvent(QPaintEvent* e) {
    painted_ = Current();
    paintedValid_ = true;
    QScrollBar::paintEvent(e);
}
