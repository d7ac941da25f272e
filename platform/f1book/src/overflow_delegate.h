// How a sheet view draws its cells: as the spreadsheet control does, a text
// that is wider than its cell runs on over the empty cells to its right
// (numbers, and texts that meet a filled cell, stay in their room, ended with
// an ellipsis). Each cell draws its own part of such a text, so that a cell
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
    // A text and the room it takes: from its cell, whose left edge is at
    // `left` in the viewport, to column `last`, `width` pixels in all.
    struct Run {
        QString text;
        int last = 0;
        int left = 0;
        int width = 0;
    };
    // The run of the text in column `column` of `row` when that cell holds a
    // text written from its left edge (nothing for a number or another
    // alignment); its font gives the width the text needs.
    std::optional<Run> runFrom(int row, int column, const QFont& font) const;
    // The run that covers the cell `index`: its own, or that of a text
    // further left in its row that runs over it.
    std::optional<Run> runOver(const QModelIndex& index, const QFont& font) const;
    bool empty(int row, int column) const;
    void drawGrid(QPainter* painter, const QRect& cell, bool rightEdge) const;

    QTableView* view_;
};

} // namespace f1book
