/*
 * Holds the state of a grid control: cell texts, column and row sizes, the fixed part, the current
 * cell, the selection and the scroll position. Setters bring their own values into range or throw,
 * store them, and then notify the GridView, if there is one, or call Changed. Changes of count or
 * of the fixed part go through sizeChanged, which pulls the dependent positions back inside the
 * grid before the view hears of it. Moves of the current cell by code or by the user meet in
 * focusCell, where OnSelectCell can refuse them. Hit testing, cell rectangles and visible counts
 * share one layout: fixed cells first, then cells from leftCol_ or topRow_ on, each followed by a
 * grid line.
 */
#include "vcl/grids.h"

#include "vcl/forms.h"

#include <algorithm>

namespace vcl {

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 320, 120);
    color_ = clWindow;
}

TStringGrid::~TStringGrid()
{
    // The mirror's table model reads the cells: it leaves the screen while
    // they still exist, since hiding it lets the toolkit move the focus and
    // ask the model for its rows.
    if (TWinControl* p = Parent()) p->RemoveControl(this);
}

// Only negative indexes are refused. A cell beyond the current counts, or one never set, simply
// reads as an empty string.
QString TStringGrid::Cell(int col, int row) const
{
    if (col < 0) throw EListError(col);
    if (row < 0) throw EListError(row);
    auto it = cells_.find(key(col, row));
    return it == cells_.end() ? QString() : it->second;
}

void TStringGrid::SetCell(int col, int row, const QString& v)
{
    if (col < 0) throw EListError(col);
    if (row < 0) throw EListError(row);
    // An empty text removes the entry, so the map holds only cells with text. Entries outside the
    // counts are kept too: text in row 8 survives shrinking to 5 rows and is back when the grid
    // grows again.
    if (v.isEmpty())
        cells_.erase(key(col, row));
    else
        cells_[key(col, row)] = v;
    if (GridView* v = gridView()) v->cellChanged(col, row);
}

void TStringGrid::ClearCells()
{
    cells_.clear();
    if (GridView* v = gridView()) v->cellsCleared();
}

// Gives null when there is no view or when it is of another type, so callers test the result and
// the grid works without a view.
GridView* TStringGrid::gridView() const { return dynamic_cast<GridView*>(View()); }

void TStringGrid::layoutChanged()
{
    if (GridView* v = gridView()) v->layoutChanged();
    Changed();
}

void TStringGrid::sizeChanged()
{
    // The current cell and the scroll position stay inside the grid.
    col_ = std::clamp(col_, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
    row_ = std::clamp(row_, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
    topRow_ = std::clamp(topRow_, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
    leftCol_ = std::clamp(leftCol_, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
    // A change of size collapses the selection to the current cell, as the old rectangle may reach
    // outside the new grid.
    selection_ = {col_, row_, col_, row_};
    layoutChanged();
}

void TStringGrid::SetColCount(int v)
{
    v = std::max(1, v);
    if (v == colCount_) return;
    colCount_ = v;
    // At least one scrolling column must remain. With 2 fixed columns, a new count of 2 leaves 1
    // fixed, and a count of 1 leaves none.
    if (fixedCols_ >= v) fixedCols_ = v - 1;
    sizeChanged();
}

void TStringGrid::SetRowCount(int v)
{
    v = std::max(1, v);
    if (v == rowCount_) return;
    rowCount_ = v;
    if (fixedRows_ >= v) fixedRows_ = v - 1;
    sizeChanged();
}

void TStringGrid::startAtTopLeft()
{
    // As the class library does when the fixed part changes: the view starts
    // at the first scrolling cell, which becomes the current cell.
    leftCol_ = col_ = fixedCols_;
    topRow_ = row_ = fixedRows_;
}

void TStringGrid::SetFixedCols(int v)
{
    // Checked before anything is stored, so a refused value leaves the grid as it was.
    if (v < 0 || v >= colCount_)
        throw EInvalidGridOperation(QStringLiteral("Fixed column count must be less than column count"));
    fixedCols_ = v;
    // Both directions are reset: changing the fixed columns also moves the current row and the top
    // row back to the first scrolling row.
    startAtTopLeft();
    sizeChanged();
}

void TStringGrid::SetFixedRows(int v)
{
    if (v < 0 || v >= rowCount_)
        throw EInvalidGridOperation(QStringLiteral("Fixed row count must be less than row count"));
    fixedRows_ = v;
    startAtTopLeft();
    sizeChanged();
}

void TStringGrid::checkIndex(int col, int row) const
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
}

// Moves the current cell after asking OnSelectCell. A refusal leaves cell, selection and scroll
// position alone, yet Click still follows. An index out of range throws before any event is
// raised.
void TStringGrid::focusCell(int col, int row)
{
    checkIndex(col, row);
    bool can = true;
    if (OnSelectCell) OnSelectCell(this, col, row, can);
    if (can) {
        // The old top row is remembered so that topLeftMoved can tell whether the scrolling below
        // changed anything.
        const int top = topRow_;
        col_ = col;
        row_ = row;
        selection_ = {col, row, col, row};
        // Scroll so that the current row is in view.
        const int visible = std::max(1, VisibleRowCount());
        // A fixed row is on screen whatever topRow_ is, so moving to one does not scroll.
        // Otherwise the view scrolls just far enough: with top row 1 and 3 visible rows, row 6
        // gives 6 - 3 + 1 = 4, showing rows 4 to 6. Counting at least one visible row keeps
        // topRow_ from passing the current row.
        if (row_ >= fixedRows_ && row_ < topRow_)
            topRow_ = row_;
        else if (row_ >= topRow_ + visible)
            topRow_ = std::max(fixedRows_, row_ - visible + 1);
        Changed();
        topLeftMoved(top, leftCol_);
    }
    Click();
}

void TStringGrid::SetCol(int v)
{
    // Setting the column it already has raises no event, unlike a user's click on the current
    // cell, which goes through UserSelectCell.
    if (v != col_) focusCell(v, row_);
}

void TStringGrid::SetRow(int v)
{
    if (v != row_) focusCell(col_, v);
}

void TStringGrid::SetTopRow(int v)
{
    const int top = topRow_;
    topRow_ = std::clamp(v, std::min(fixedRows_, rowCount_ - 1), rowCount_ - 1);
    Changed();
    topLeftMoved(top, leftCol_);
}

void TStringGrid::SetLeftCol(int v)
{
    const int left = leftCol_;
    leftCol_ = std::clamp(v, std::min(fixedCols_, colCount_ - 1), colCount_ - 1);
    Changed();
    topLeftMoved(topRow_, left);
}

// Both corners are checked before anything is stored. The left top corner becomes the current
// cell, without asking OnSelectCell and without scrolling.
void TStringGrid::SetSelection(const TGridRect& r)
{
    checkIndex(r.Left, r.Top);
    checkIndex(r.Right, r.Bottom);
    selection_ = r;
    col_ = r.Left;
    row_ = r.Top;
    Changed();
}

// Counts the scrolling rows that fit completely; fixed rows take up height but are not counted.
// With rows of 24, a line of 1, one fixed row, top row 1 and a height of 120, the bottoms lie at
// 50, 75, 100 and 125, so the result is 3.
int TStringGrid::VisibleRowCount() const
{
    int y = 0;
    for (int r = 0; r < fixedRows_; ++r) y += RowHeights(r) + gridLineWidth_;
    // On screen the rows share the client area with borders and scroll bars.
    const GridView* v = gridView();
    // A negative height from the view means it has none to offer, and the client height is used,
    // as it is without a view.
    const int shown = v ? v->rowAreaHeight() : -1;
    const int height = shown >= 0 ? shown : ClientHeight();
    int n = 0;
    for (int r = topRow_; r < rowCount_; ++r) {
        y += RowHeights(r) + gridLineWidth_;
        if (y > height) break;
        ++n;
    }
    return n;
}

int TStringGrid::VisibleColCount() const
{
    int x = 0;
    for (int c = 0; c < fixedCols_; ++c) x += ColWidths(c) + gridLineWidth_;
    int n = 0;
    for (int c = leftCol_; c < colCount_; ++c) {
        x += ColWidths(c) + gridLineWidth_;
        if (x > ClientWidth()) break;
        ++n;
    }
    return n;
}

void TStringGrid::SetDefaultColWidth(int v)
{
    defaultColWidth_ = std::max(0, v);
    // A new default discards the widths set for single columns, so they all take the new value.
    colWidths_.clear();
    layoutChanged();
}

void TStringGrid::SetDefaultRowHeight(int v)
{
    defaultRowHeight_ = std::max(0, v);
    rowHeights_.clear();
    layoutChanged();
}

int TStringGrid::ColWidths(int col) const
{
    if (col < 0) throw EListError(col);
    // The vector reaches only as far as the highest column ever set, so columns past its end have
    // the default width.
    return col < colCount_ && size_t(col) < colWidths_.size() ? colWidths_[size_t(col)] : defaultColWidth_;
}

void TStringGrid::SetColWidths(int col, int w)
{
    if (col < 0) throw EListError(col);
    if (col >= colCount_) throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    // The gap is filled with the current default: with a default of 64 and no widths yet, setting
    // column 3 to 100 stores 64, 64, 64, 100.
    if (size_t(col) >= colWidths_.size()) colWidths_.resize(size_t(col) + 1, defaultColWidth_);
    colWidths_[size_t(col)] = std::max(0, w);
    layoutChanged();
}

int TStringGrid::RowHeights(int row) const
{
    if (row < 0) throw EListError(row);
    return row < rowCount_ && size_t(row) < rowHeights_.size() ? rowHeights_[size_t(row)] : defaultRowHeight_;
}

void TStringGrid::SetRowHeights(int row, int h)
{
    if (row < 0) throw EListError(row);
    if (row >= rowCount_) throw EInvalidGridOperation(QStringLiteral("Grid index out of range"));
    if (size_t(row) >= rowHeights_.size()) rowHeights_.resize(size_t(row) + 1, defaultRowHeight_);
    rowHeights_[size_t(row)] = std::max(0, h);
    layoutChanged();
}

void TStringGrid::SetGridLineWidth(int v)
{
    gridLineWidth_ = std::max(0, v);
    Changed();
}

void TStringGrid::SetOptions(TGridOptions v)
{
    options_ = v;
    Changed();
}

// Both results are -1 unless the point hits a column and a row, so a caller never gets half a
// cell.
void TStringGrid::MouseToCell(int x, int y, int& ACol, int& ARow) const
{
    ACol = ARow = -1;
    if (x < 0 || y < 0) return;
    // Walks the cells in screen order, skipping those scrolled away between the fixed part and the
    // first shown one. With widths of 64, a line of 1, one fixed column and leftCol_ 3, x = 70 is
    // past the fixed edge at 65 and before 130, giving column 3. A grid line belongs to the cell
    // before it.
    auto find = [this](int pos, int fixed, int first, int count, auto size) {
        int edge = 0;
        for (int i = 0; i < fixed; ++i) {
            edge += size(i) + gridLineWidth_;
            if (pos < edge) return i;
        }
        for (int i = first; i < count; ++i) {
            edge += size(i) + gridLineWidth_;
            if (pos < edge) return i;
        }
        return -1;
    };
    const int c = find(x, fixedCols_, leftCol_, colCount_, [this](int i) { return ColWidths(i); });
    const int r = find(y, fixedRows_, topRow_, rowCount_, [this](int i) { return RowHeights(i); });
    if (c < 0 || r < 0) return;
    ACol = c;
    ARow = r;
}

TRect TStringGrid::CellRect(int col, int row) const
{
    // The reverse of the walk in MouseToCell: in the same grid, column 4 starts at 65 + 65 = 130.
    // A cell scrolled out of view gives -1, which makes the whole rectangle empty.
    auto start = [this](int index, int fixed, int first, auto size) {
        if (index < fixed) {
            int p = 0;
            for (int i = 0; i < index; ++i) p += size(i) + gridLineWidth_;
            return p;
        }
        if (index < first) return -1;
        int p = 0;
        for (int i = 0; i < fixed; ++i) p += size(i) + gridLineWidth_;
        for (int i = first; i < index; ++i) p += size(i) + gridLineWidth_;
        return p;
    };
    const int x = start(col, fixedCols_, leftCol_, [this](int i) { return ColWidths(i); });
    const int y = start(row, fixedRows_, topRow_, [this](int i) { return RowHeights(i); });
    if (x < 0 || y < 0 || col >= colCount_ || row >= rowCount_) return {};
    return Bounds(x, y, ColWidths(col), RowHeights(row));
}

// Input from the user is ignored where code would get an exception, and fixed cells cannot become
// current this way.
void TStringGrid::UserSelectCell(int col, int row)
{
    if (!Enabled() || col < fixedCols_ || row < fixedRows_ || col >= colCount_ || row >= rowCount_) return;
    if (!Application->CommandAllowed(this)) return;
    focusCell(col, row);
}

void TStringGrid::UserScroll(int topRow)
{
    const int top = topRow_;
    // The bounds are in order because the setters keep fixedRows_ below rowCount_.
    topRow_ = std::clamp(topRow, fixedRows_, rowCount_ - 1);
    topLeftMoved(top, leftCol_);
}

// Takes the position from before the change, so callers must save it first; the event is raised
// only when the corner really moved.
void TStringGrid::topLeftMoved(int top, int left)
{
    if ((top != topRow_ || left != leftCol_) && OnTopLeftChanged) OnTopLeftChanged(this);
}

} // namespace vcl
