// How a sheet view draws its cells: as the spreadsheet control does, a text
// that is wider than its cell runs on over the empty cells to its right
// (numbers and texts beside a filled cell stay in their cell, ended with an
// ellipsis). Each cell draws its own part of such a text, so that a cell
// drawn again alone shows the text that passes over it; the grid lines are
// drawn here too, so that none crosses a text that runs over it.
#pragma once

#include <QStyledItemDelegate>

#include <optional>

class QTableView;

namespace f1book {

class OverflowDelegate : public QStyledItemDelegate {
public:
    // Draws the cells of `view`, which shows no grid of its own from now on.
    explicit OverflowDelegate(QTableView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // A text and the columns it covers: from `first` to `last`, its left
    // edge at `left` in the viewport, `width` pixels of room.
    struct Run {
        QString text;
        int first = 0;
        int last = 0;
        int left = 0;
        int width = 0;
    };
    // The run of the text that starts in column `column` of `row`, when that
    // cell holds a text that may run on; its font gives the width it needs.
    std::optional<Run> runFrom(int row, int column, const QFont& font) const;
    // The run that covers the cell `index`: its own, or that of a text
    // further left in its row that runs over it.
    std::optional<Run> runOver(const QModelIndex& index, const QFont& font) const;
    bool empty(int row, int column) const;
    void drawGrid(QPainter* painter, const QRect& cell, bool rightEdge) const;

    QTableView* view_;
};

} // namespace f1book
