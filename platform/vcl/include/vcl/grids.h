// The string grid.
//
// Cells are stored sparsely and may lie beyond ColCount and RowCount (the
// program keeps data in columns and rows it never shows); a negative index
// raises EListError. Cells[c][r] reads and writes like the class library:
//
//   grid->Cells[0][1] = "Goiás";
//   QString s = grid->Cells[0][1];
//
// Setting Col or Row moves the current cell as a click does: OnSelectCell
// (which may refuse), then OnClick. An index outside ColCount/RowCount
// raises EInvalidGridOperation ("Grid index out of range").
#pragma once

#include "vcl/controls.h"

#include <unordered_map>
#include <vector>

namespace vcl {

struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

enum TGridOption : unsigned {
    goFixedVertLine = 1,
    goFixedHorzLine = 2,
    goVertLine = 4,
    goHorzLine = 8,
    goRangeSelect = 16,
    goDrawFocusSelected = 32,
    goRowSizing = 64,
    goColSizing = 128,
    goRowMoving = 256,
    goColMoving = 512,
    goEditing = 1024,
    goTabs = 2048,
    goRowSelect = 4096,
    goAlwaysShowEditor = 8192,
    goThumbTracking = 16384
};
using TGridOptions = unsigned;

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& v);
    // Empties every cell (the grid's size stays).
    void ClearCells();

    class CellRef {
    public:
        CellRef(TStringGrid* g, int c, int r) : g_(g), c_(c), r_(r) {}
        CellRef& operator=(const QString& v)
        {
            g_->SetCell(c_, r_, v);
            return *this;
        }
        CellRef& operator=(const CellRef& o) { return *this = QString(o); }
        operator QString() const { return g_->Cell(c_, r_); }
        QString str() const { return g_->Cell(c_, r_); }
        bool isEmpty() const { return str().isEmpty(); }
        bool operator==(const QString& s) const { return str() == s; }

    private:
        TStringGrid* g_;
        int c_, r_;
    };
    class ColumnRef {
    public:
        ColumnRef(TStringGrid* g, int c) : g_(g), c_(c) {}
        CellRef operator[](int row) const { return CellRef(g_, c_, row); }

    private:
        TStringGrid* g_;
        int c_;
    };
    struct CellsAccess {
        TStringGrid* g;
        ColumnRef operator[](int col) const { return ColumnRef(g, col); }
    };
    CellsAccess Cells{this};

    int ColCount() const { return colCount_; }
    void SetColCount(int v);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int v);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int v);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int v);
    TColor FixedColor = clBtnFace;

    int Col() const { return col_; }
    void SetCol(int v);
    int Row() const { return row_; }
    void SetRow(int v);
    int TopRow() const { return topRow_; }
    void SetTopRow(int v);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int v);
    TGridRect Selection() const { return selection_; }
    void SetSelection(const TGridRect& r);
    int VisibleRowCount() const;
    int VisibleColCount() const;

    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int v);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int v);
    // Columns and rows past the grid's size have the default size; setting
    // one raises EInvalidGridOperation.
    int ColWidths(int col) const;
    void SetColWidths(int col, int w);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int h);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int v);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions v);

    // The cell under a point of the control (-1, -1 when none).
    void MouseToCell(int x, int y, int& ACol, int& ARow) const;
    TRect CellRect(int col, int row) const;

    TSelectCellEvent OnSelectCell;
    // The first scrollable row or column shown changed (a scroll by the
    // user, or TopRow, LeftCol or the current cell set by the program).
    TNotifyEvent OnTopLeftChanged;

    // A user's click on a cell: the current cell moves there (OnSelectCell,
    // then OnClick). Fixed cells are not selectable.
    void UserSelectCell(int col, int row);
    // The user scrolled the grid so that `topRow` is the first scrollable
    // row shown.
    void UserScroll(int topRow);

protected:
    bool WantsSyntheticClick() const override { return false; }

private:
    GridView* gridView() const;
    void layoutChanged();
    void focusCell(int col, int row);
    void checkIndex(int col, int row) const;
    void sizeChanged();
    void startAtTopLeft();
    // Runs OnTopLeftChanged when the top row or left column is no longer
    // `top` and `left`.
    void topLeftMoved(int top, int left);
    static std::uint64_t key(int c, int r)
    {
        return (std::uint64_t(std::uint32_t(c)) << 32) | std::uint32_t(r);
    }
    std::unordered_map<std::uint64_t, QString> cells_;
    int colCount_ = 5, rowCount_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int col_ = 1, row_ = 1, topRow_ = 1, leftCol_ = 1;
    TGridRect selection_{1, 1, 1, 1};
    int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
    std::vector<int> colWidths_, rowHeights_;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
};

} // namespace vcl
