/*
 * Carries out the operations of a spreadsheet on one sheet and keeps the state around it: current
 * cell, selection, scroll position, fixed rows and columns, print settings. Rows and columns count
 * from 1. An edit goes to sheet_, which does the work, and then to notifyChange(), which reports
 * it at once or, inside a ChangeBurst, when the outermost burst closes. Read() picks a loader by
 * the file's first bytes and rebuilds the sheet, while Write() goes by the type number it is
 * given. Printing takes its settings from the shared printer(), and a PDF is made in memory before
 * it reaches the disk.
 */
#include "f1book/book.h"

#include "f1book/files.h"
#include "win/path.h"

#include <vcl/printers.h>

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <memory>

namespace f1book {

namespace {
// Not owned: whoever calls setPrinter() must keep the printer alive until another one, or null,
// replaces it.
QPrinter* customPrinter = nullptr;
}

QPrinter& printer()
{
    if (customPrinter) return *customPrinter;
    // Built on the first call that finds no custom printer, then kept until the program ends, so
    // settings made on it carry over to later prints.
    static std::unique_ptr<QPrinter> def = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *def;
}

void setPrinter(QPrinter* p) { customPrinter = p; }

Book::Book() = default;
Book::~Book() = default;

void Book::contentChanged()
{
    if (OnChange) OnChange();
}

// Changes reach contentChanged() through here. Within a burst only the flag is set, so a loop of
// 500 cell writes costs one report instead of 500.
void Book::notifyChange()
{
    if (burstDepth_ > 0)
        burstChanged_ = true;
    else
        contentChanged();
}

Book::ChangeBurst::ChangeBurst(Book& book) : book_(book) { ++book_.burstDepth_; }

// Bursts may nest; only the outermost one reports, and only if something changed. The flag is
// cleared before the call so that a handler which opens a burst of its own starts clean.
Book::ChangeBurst::~ChangeBurst()
{
    if (--book_.burstDepth_ > 0 || !book_.burstChanged_) return;
    book_.burstChanged_ = false;
    book_.contentChanged();
}

void Book::checkCell(int r, int c) const
{
    if (r < 1 || r > sheet_.maxRow() || c < 1 || c > sheet_.maxCol())
        throw EF1BookError(QStringLiteral("Célula fora da planilha: linha %1, coluna %2").arg(r).arg(c));
}

// Checked against the current column, and the row stays as it was when the check throws. Unlike
// SetActiveCell(), this reports no change.
void Book::SetRow(int r)
{
    checkCell(r, col_);
    row_ = r;
}

void Book::SetCol(int c)
{
    checkCell(row_, c);
    col_ = c;
}

void Book::SetText(const QString& s) { SetTextRC(row_, col_, s); }
void Book::SetNumber(double v) { SetNumberRC(row_, col_, v); }
void Book::SetEntry(const QString& s) { SetEntryRC(row_, col_, s); }
void Book::SetFormula(const QString& f) { SetFormulaRC(row_, col_, f); }

void Book::SetNumberFormat(const QString& picture)
{
    sheet_.setNumberFormat(row_, col_, picture);
    notifyChange();
}

void Book::SetTextRC(int r, int c, const QString& s)
{
    sheet_.setText(r, c, s);
    notifyChange();
}
void Book::SetNumberRC(int r, int c, double v)
{
    sheet_.setNumber(r, c, v);
    notifyChange();
}
void Book::SetEntryRC(int r, int c, const QString& s)
{
    sheet_.setEntry(r, c, s);
    notifyChange();
}
void Book::SetFormulaRC(int r, int c, const QString& f)
{
    sheet_.setFormula(r, c, f);
    notifyChange();
}

// A failure can leave some rows already written, so the change is reported on that path too before
// the exception goes on to the caller.
void Book::FillRows(int firstRow, int count, const std::function<void(int r, Sheet::RowFill& row)>& write)
{
    try {
        sheet_.fillRows(firstRow, count, write);
    } catch (...) {
        notifyChange();
        throw;
    }
    notifyChange();
}

void Book::FillRowsOnDemand(int firstRow, int count, std::shared_ptr<const Sheet::RowSource> source)
{
    try {
        sheet_.fillRowsOnDemand(firstRow, count, std::move(source));
    } catch (...) {
        notifyChange();
        throw;
    }
    notifyChange();
}

// The sheet is resized first: if it throws, the current cell and selection are untouched.
// Afterwards they are pulled inside the new limit, so with n = 20 a current row of 50 becomes 20.
void Book::SetMaxRow(int n)
{
    sheet_.setMaxRow(n);
    row_ = std::min(row_, n);
    selR1_ = std::min(selR1_, n);
    selR2_ = std::min(selR2_, n);
    notifyChange();
}

void Book::SetMaxCol(int n)
{
    sheet_.setMaxCol(n);
    col_ = std::min(col_, n);
    selC1_ = std::min(selC1_, n);
    selC2_ = std::min(selC2_, n);
    notifyChange();
}

// The corners may come in any order and are stored as top left and bottom right. Both are checked
// before anything is assigned, so a bad corner leaves the old selection whole.
void Book::SetSelection(int r1, int c1, int r2, int c2)
{
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    checkCell(r1, c1);
    checkCell(r2, c2);
    selR1_ = r1;
    selC1_ = c1;
    selR2_ = r2;
    selC2_ = c2;
    notifyChange();
}

void Book::SetActiveCell(int r, int c)
{
    checkCell(r, c);
    row_ = r;
    col_ = c;
    notifyChange();
}

// Scrolls as little as needed to bring the current cell into the visible extent. With topRow_ 1
// and 20 visible rows, row 25 gives 25 - 20 + 1 = 6, so rows 6 to 25 show. A cell in the fixed
// rows or columns needs no scrolling in that direction.
void Book::ShowActiveCell()
{
    const int firstRow = fixedRows_ + 1, firstCol = fixedCols_ + 1;
    if (row_ > fixedRows_) {
        if (row_ < topRow_)
            topRow_ = row_;
        else if (row_ >= topRow_ + visibleRows_)
            topRow_ = row_ - visibleRows_ + 1;
    }
    if (col_ > fixedCols_) {
        if (col_ < leftCol_)
            leftCol_ = col_;
        else if (col_ >= leftCol_ + visibleCols_)
            leftCol_ = col_ - visibleCols_ + 1;
    }
    // The scrolling part must start past the fixed rows and columns, or they would appear twice.
    topRow_ = std::max(topRow_, firstRow);
    leftCol_ = std::max(leftCol_, firstCol);
    notifyChange();
}

void Book::SetTopLeft(int topRow, int leftCol)
{
    topRow_ = std::clamp(topRow, 1, sheet_.maxRow());
    leftCol_ = std::clamp(leftCol, 1, sheet_.maxCol());
}

// At least 1 each way: with an extent of 0, ShowActiveCell() would scroll to the row just after
// the current one.
void Book::SetVisibleExtent(int rows, int cols)
{
    visibleRows_ = std::max(1, rows);
    visibleCols_ = std::max(1, cols);
}

void Book::ClearRange(int r1, int c1, int r2, int c2, int kind)
{
    // Four times -1 stands for the current selection; a -1 in only some of the places is passed on
    // to the sheet as it is.
    if (r1 == -1 && c1 == -1 && r2 == -1 && c2 == -1) {
        r1 = selR1_;
        c1 = selC1_;
        r2 = selR2_;
        c2 = selC2_;
    }
    sheet_.clearRange(r1, c1, r2, c2, kind);
    notifyChange();
}

void Book::ClearAll()
{
    sheet_.clear();
    row_ = col_ = 1;
    selR1_ = selC1_ = selR2_ = selC2_ = 1;
    topRow_ = leftCol_ = 1;
    notifyChange();
}

void Book::FillDown()
{
    sheet_.fillDown(selR1_, selC1_, selR2_, selC2_);
    notifyChange();
}

void Book::Sort(int r1, int c1, int r2, int c2, bool byRows, const std::vector<int>& keys)
{
    sheet_.sort(r1, c1, r2, c2, byRows, keys);
    notifyChange();
}

// Sorts the selected rows, by the first selected column unless the prompt picks other keys. Only
// the keys are read back from the choice; the rectangle stays the selection. Returns false, with
// nothing sorted, when the prompt declines.
bool Book::SortSelection()
{
    SortChoice choice;
    choice.r1 = selR1_;
    choice.c1 = selC1_;
    choice.r2 = selR2_;
    choice.c2 = selC2_;
    choice.keys = {selC1_};
    if (SortPrompt && !SortPrompt(choice)) return false;
    Sort(selR1_, selC1_, selR2_, selC2_, true, choice.keys);
    return true;
}

// Leaves at least one row to scroll: a sheet of 10 rows takes 9 fixed ones at most.
void Book::SetFixedRows(int n)
{
    fixedRows_ = std::clamp(n, 0, sheet_.maxRow() - 1);
    notifyChange();
}
void Book::SetFixedCols(int n)
{
    fixedCols_ = std::clamp(n, 0, sheet_.maxCol() - 1);
    notifyChange();
}
void Book::SetShowVScrollBar(int v)
{
    showV_ = std::clamp(v, 0, 2);
    notifyChange();
}
void Book::SetShowHScrollBar(int v)
{
    showH_ = std::clamp(v, 0, 2);
    notifyChange();
}
void Book::SetShowEditBar(bool v)
{
    showEditBar_ = v;
    notifyChange();
}
void Book::SetViewScale(int percent)
{
    viewScale_ = std::clamp(percent, 10, 400);
    notifyChange();
}
void Book::SetColWidth(int c, int width)
{
    sheet_.setColWidth(c, width);
    notifyChange();
}

// Replaces the sheet with the file's content and hands the type found back in fileType. Opening
// and loading come before the first change to the sheet, so an exception there leaves the old
// content, FileName and fileType as they were.
void Book::Read(const QString& path, int& fileType)
{
    const QString local = win::resolvePath(path);
    QFile f(local);
    if (!f.open(QIODevice::ReadOnly))
        throw EF1BookError(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    // The content decides the loader, not the file extension: a compound file signature or the
    // start of an older bare workbook stream goes to readXls(), anything else is read as text.
    const QByteArray head = f.read(8);
    f.close();
    static const QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const bool oldBiff = head.size() >= 2 && head[0] == 0x09 &&
                         (quint8(head[1]) == 0x00 || quint8(head[1]) == 0x02 || quint8(head[1]) == 0x04 ||
                          quint8(head[1]) == 0x08);
    const LoadedSheet loaded = head == compound || oldBiff ? readXls(local) : readText(local);

    // Only a file read whole replaces the sheet.
    int rows = 1, cols = 1;
    for (const auto& c : loaded.cells) {
        rows = std::max(rows, c.row);
        cols = std::max(cols, c.col);
    }
    sheet_.clear();
    // The limits only grow to fit the file; a small file does not shrink a large sheet.
    if (rows > sheet_.maxRow()) sheet_.setMaxRow(rows);
    if (cols > sheet_.maxCol()) sheet_.setMaxCol(cols);
    for (const auto& c : loaded.cells) {
        // A formula the sheet refuses falls through to the value stored with it, so one
        // unsupported formula does not stop the load.
        if (!c.formula.isEmpty()) {
            try {
                sheet_.setFormula(c.row, c.col, c.formula);
                continue;
            } catch (const EF1BookError&) {
                // keep the stored result
            }
        }
        sheet_.setValue(c.row, c.col, c.value);
    }
    for (const auto& c : loaded.cells)
        if (!c.format.isEmpty()) sheet_.setNumberFormat(c.row, c.col, c.format);
    sheet_.resetColWidths();
    // Widths may be given for columns beyond the last one kept, since only cells made the sheet
    // grow; those are skipped.
    for (const auto& [col, width] : loaded.colWidths)
        if (col <= sheet_.maxCol()) sheet_.setColWidth(col, width);
    FileName = path;
    fileType = loaded.fileType;
    row_ = col_ = 1;
    selR1_ = selC1_ = selR2_ = selC2_ = 1;
    topRow_ = leftCol_ = 1;
    notifyChange();
}

// Leaves the book itself as it was, FileName included. An unsupported type throws before any
// writer is called.
void Book::Write(const QString& path, int fileType) const
{
    const QString local = win::resolvePath(path);
    switch (fileType) {
    case FileExcel97: writeXls(sheet_, local); break;
    case FileTabbedText: saveBytes(local, textBytes(sheet_)); break;
    default:
        throw EF1BookError(QStringLiteral("Tipo de arquivo não suportado na gravação: %1").arg(fileType));
    }
}

void Book::SetPrintScale(int scale, bool fitToPage, int pagesWide, int pagesTall)
{
    printScale_ = std::clamp(scale, 10, 400);
    printFit_ = fitToPage;
    pagesWide_ = std::max(1, pagesWide);
    pagesTall_ = std::max(1, pagesTall);
}

void Book::FilePrint(bool showDialog)
{
    QPrinter& p = printer();
    if (showDialog && PrintPrompt && !PrintPrompt(p)) return;
    // A real printer, or PDF output without a file name, is drawn on directly.
    if (p.outputFormat() != QPrinter::PdfFormat || p.outputFileName().isEmpty()) {
        PrintTo(p);
        return;
    }
    // A print to a file: made in memory on the printer's pages, then
    // written whole.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the writer completes the PDF when it is destroyed, so
        // buffer.data() is read only after that. If PrintTo() throws, the output file is not
        // touched.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(p.docName());
        pdf.setResolution(p.resolution());
        pdf.setPageLayout(p.pageLayout());
        PrintTo(pdf, p.resolution());
    }
    vcl::WritePrintFile(p.outputFileName(), buffer.data());
}

} // namespace f1book
