#include "overflow_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTableView>

namespace f1book {

namespace {

// The room an item view leaves between a cell's edge and its text.
int textMargin(const QWidget* w)
{
    const QStyle* style = w ? w->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
}

// A text as an item view measures it: the blanks at its end take no room.
QString withoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// The grid line at a cell's right and bottom edges.
constexpr int kGridLine = 1;

} // namespace

OverflowDelegate::OverflowDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view)
{
    view_->setShowGrid(false);
}

bool OverflowDelegate::empty(int row, int column) const
{
    return view_->model()->index(row, column).data(Qt::DisplayRole).toString().isEmpty();
}

std::optional<OverflowDelegate::Run> OverflowDelegate::runFrom(int row, int column, const QFont& font) const
{
    const QModelIndex index = view_->model()->index(row, column);
    Run run;
    run.text = withoutTrailingBlanks(index.data(Qt::DisplayRole).toString());
    if (run.text.isEmpty()) return std::nullopt;
    // Only a text written from the cell's left edge runs on; the others are
    // drawn in their cell as an item view draws them.
    const int alignment = index.data(Qt::TextAlignmentRole).toInt();
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) return std::nullopt;
    run.last = column;
    run.left = view_->columnViewportPosition(column);
    run.width = view_->columnWidth(column);
    const int needed = QFontMetrics(font).horizontalAdvance(run.text) + 2 * textMargin(view_) + kGridLine;
    const int columns = view_->model()->columnCount();
    while (run.width < needed && run.last + 1 < columns && empty(row, run.last + 1)) {
        ++run.last;
        run.width += view_->columnWidth(run.last);
    }
    return run;
}

std::optional<OverflowDelegate::Run> OverflowDelegate::runOver(const QModelIndex& index,
                                                               const QFont& font) const
{
    const int row = index.row(), column = index.column();
    if (!empty(row, column)) return runFrom(row, column, font);
    // The nearest filled cell to the left, as far back as a text could come
    // from and still reach the view's width.
    int walked = 0;
    for (int c = column - 1; c >= 0 && walked <= view_->viewport()->width(); --c) {
        if (!empty(row, c)) {
            const std::optional<Run> run = runFrom(row, c, font);
            if (run && run->last >= column) return run;
            return std::nullopt;
        }
        walked += view_->columnWidth(c);
    }
    return std::nullopt;
}

void OverflowDelegate::drawGrid(QPainter* painter, const QRect& cell, bool rightEdge) const
{
    QStyleOptionViewItem option;
    option.initFrom(view_);
    const QColor colour =
        QColor::fromRgba(QRgb(view_->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, view_)));
    painter->save();
    painter->setPen(QPen(colour, 0, view_->gridStyle()));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (rightEdge) painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->restore();
}

void OverflowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const std::optional<Run> run = runOver(index, opt.font);
    if (!run) {
        // A number, a text that is not written from the left or none, within
        // the grid lines.
        QStyleOptionViewItem inside = option;
        inside.rect.adjust(0, 0, -kGridLine, -kGridLine);
        QStyledItemDelegate::paint(painter, inside, index);
        drawGrid(painter, option.rect, true);
        return;
    }
    // A cell that holds or that a text runs over: its ground, then its part
    // of the text (cut with an ellipsis where the run ends before the text
    // does), with no grid line where the text goes on into the next cell.
    const bool rightEdge = index.column() == run->last;
    opt.text.clear();
    opt.rect.adjust(0, 0, rightEdge ? -kGridLine : 0, -kGridLine);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const int margin = textMargin(view_);
    const QRect textRect(run->left + margin, opt.rect.top(), run->width - 2 * margin - kGridLine,
                         opt.rect.height());
    const QString shown = QFontMetrics(opt.font).elidedText(run->text, Qt::ElideRight, textRect.width());
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setClipRect(opt.rect);
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                : QPalette::Text));
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    painter->restore();
    drawGrid(painter, option.rect, rightEdge);
}

} // namespace f1book
