// The spreadsheet control's state and operations, free of any window: the
// sheet, the current cell, the selection, the view settings, files and
// printing. The window control `TF1Book` and the Qt view are built on it.
#pragma once

#include "f1book/files.h"
#include "f1book/sheet.h"

#include <QString>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPrinter;

namespace f1book {

// What the interactive sort asks the user: up to three keys (block columns,
// negative for descending).
struct SortChoice {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    std::vector<int> keys;
};

// The printer FilePrint prints on; callers (the print dialog) configure it.
// Until one is set a default QPrinter is made on first use.
QPrinter& printer();
void setPrinter(QPrinter* p); // not owned; nullptr returns to the default

class Book {
public:
    Book();
    virtual ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    Sheet& sheet() { return sheet_; }
    const Sheet& sheet() const { return sheet_; }

    // ---- the current cell ----
    int Row() const { return row_; }
    int Col() const { return col_; }
    void SetRow(int r);
    void SetCol(int c);
    QString Text() const { return sheet_.text(row_, col_); }
    void SetText(const QString& s);
    double Number() const { return sheet_.number(row_, col_); }
    void SetNumber(double v);
    QString Entry() const { return sheet_.entry(row_, col_); }
    void SetEntry(const QString& s);
    QString Formula() const { return sheet_.formula(row_, col_); }
    void SetFormula(const QString& f);
    QString NumberFormat() const { return sheet_.numberFormat(row_, col_); }
    void SetNumberFormat(const QString& picture);
    QString FormattedText() const { return sheet_.text(row_, col_); }
    CellType Type() const { return sheet_.type(row_, col_); }
    // The preset "fixed, two decimals" format on the current cell.
    void FormatFixed2() { SetNumberFormat(kPresetDecimalFormat); }

    // ---- cells by address ----
    QString TextRC(int r, int c) const { return sheet_.text(r, c); }
    void SetTextRC(int r, int c, const QString& s);
    double NumberRC(int r, int c) const { return sheet_.number(r, c); }
    void SetNumberRC(int r, int c, double v);
    QString EntryRC(int r, int c) const { return sheet_.entry(r, c); }
    void SetEntryRC(int r, int c, const QString& s);
    QString FormulaRC(int r, int c) const { return sheet_.formula(r, c); }
    void SetFormulaRC(int r, int c, const QString& f);
    CellType TypeRC(int r, int c) const { return sheet_.type(r, c); }

    // Whole rows written in one pass (Sheet::fillRows); the change is told
    // once.
    void FillRows(int firstRow, int count, const std::function<void(int r, Sheet::RowFill& row)>& write);
    // Whole rows kept as the source that writes them
    // (Sheet::fillRowsOnDemand); the change is told once.
    void FillRowsOnDemand(int firstRow, int count, std::shared_ptr<const Sheet::RowSource> source);

    int MaxRow() const { return sheet_.maxRow(); }
    int MaxCol() const { return sheet_.maxCol(); }
    void SetMaxRow(int n);
    void SetMaxCol(int n);
    int LastRow() const { return sheet_.lastRow(); }
    int LastCol() const { return sheet_.lastCol(); }

    // ---- selection and active cell ----
    void SetSelection(int r1, int c1, int r2, int c2);
    int SelStartRow() const { return selR1_; }
    int SelStartCol() const { return selC1_; }
    int SelEndRow() const { return selR2_; }
    int SelEndCol() const { return selC2_; }
    void SetActiveCell(int r, int c);
    // Scrolls so that the active cell is in view.
    void ShowActiveCell();
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }
    void SetTopLeft(int topRow, int leftCol);
    // Rows and columns the view shows at once (the view keeps it current).
    void SetVisibleExtent(int rows, int cols);

    // ---- blocks ----
    // Clears a block; all four bounds -1 mean the selection. Kinds:
    // ClearFormats, ClearValues, ClearAll.
    void ClearRange(int r1, int c1, int r2, int c2, int kind);
    // Resets the sheet to its empty state (cells, formats, selection at A1).
    void ClearAll();
    // Copies the first row of the selection into the rows below it.
    void FillDown();
    void Sort(int r1, int c1, int r2, int c2, bool byRows, const std::vector<int>& keys);
    // The control's own sort command over the selection: asks SortPrompt for
    // the keys (no prompt: the first column ascending); false when cancelled.
    bool SortSelection();
    std::function<bool(SortChoice&)> SortPrompt;

    // ---- view ----
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);
    int ShowVScrollBar() const { return showV_; } // 0 off, 1 on, 2 automatic
    void SetShowVScrollBar(int v);
    int ShowHScrollBar() const { return showH_; }
    void SetShowHScrollBar(int v);
    bool ShowEditBar() const { return showEditBar_; }
    void SetShowEditBar(bool v);
    int ViewScale() const { return viewScale_; } // per cent
    void SetViewScale(int percent);
    int ColWidth(int c) const { return sheet_.colWidth(c); } // 1/256 of a character
    void SetColWidth(int c, int width);

    // ---- files ----
    QString FileName;
    // Reads a workbook or text file into the sheet (replacing its content)
    // and reports its FileType. Paths may be Windows style. Throws
    // EF1BookError when the file is missing, damaged or of another kind.
    void Read(const QString& path, int& fileType);
    void Read(int& fileType) { Read(FileName, fileType); }
    // Writes the sheet as FileExcel97 or FileTabbedText.
    void Write(const QString& path, int fileType) const;

    // ---- printing ----
    QString PrintHeader;
    bool PrintHCenter = false;
    bool PrintGridLines = true;
    void SetPrintScale(int scale, bool fitToPage, int pagesWide, int pagesTall);
    int PrintScale() const { return printScale_; }
    bool PrintFitToPage() const { return printFit_; }
    int PrintPagesWide() const { return pagesWide_; }
    int PrintPagesTall() const { return pagesTall_; }
    // Prints the used part of the sheet on printer(); with showDialog the
    // print prompt is asked first through PrintPrompt (none: print). A
    // print to a PDF file is made in memory and written whole
    // (vcl::WritePrintFile, which raises EFCreateError when it cannot be).
    void FilePrint(bool showDialog);
    void PrintTo(QPrinter& p) const;
    // The same on any paged device of `resolution` dots per inch.
    void PrintTo(QPagedPaintDevice& device, double resolution) const;
    std::function<bool(QPrinter&)> PrintPrompt;

    // Called after every change that the screen should show.
    std::function<void()> OnChange;

    // Many writes in a row (a sheet filled row by row): while a burst lives
    // the changes are told once, when the outermost burst ends.
    class ChangeBurst {
    public:
        explicit ChangeBurst(Book& book);
        ~ChangeBurst();
        ChangeBurst(const ChangeBurst&) = delete;
        ChangeBurst& operator=(const ChangeBurst&) = delete;

    private:
        Book& book_;
    };

protected:
    virtual void contentChanged();

private:
    void checkCell(int r, int c) const;
    // contentChanged now, or at the end of the burst.
    void notifyChange();

    Sheet sheet_;
    int row_ = 1, col_ = 1;
    int selR1_ = 1, selC1_ = 1, selR2_ = 1, selC2_ = 1;
    int topRow_ = 1, leftCol_ = 1;
    int visibleRows_ = 20, visibleCols_ = 8;
    int fixedRows_ = 0, fixedCols_ = 0;
    int showV_ = 1, showH_ = 1;
    bool showEditBar_ = false;
    int viewScale_ = 100;
    int printScale_ = 100;
    bool printFit_ = false;
    int pagesWide_ = 1, pagesTall_ = 1;
    int burstDepth_ = 0;
    bool burstChanged_ = false;
};

} // namespace f1book
