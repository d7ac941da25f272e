// The sheet model behind the spreadsheet control: sparse cells addressed
// 1-based by (row, column), with numbers, texts, formulas and per-cell number
// formats. Operations cost in proportion to the cells present, not to the
// size of the block they name.
#pragma once

#include "f1book/cell_format.h"
#include "f1book/formula.h"
#include "f1book/node_pool.h"
#include "f1book/value.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace f1book {

// What a cell holds, as the control reports it.
enum class CellType : std::uint8_t {
    Empty,
    Number,
    Text,
    Logical,
    Error,
    FormulaNumber,
    FormulaText,
    FormulaLogical,
    FormulaError,
};

// ClearRange kinds.
enum ClearKind : int { ClearFormats = 1, ClearValues = 2, ClearAll = 3 };

// The format of the "fixed, two decimals" command of the control.
inline const QString kPresetDecimalFormat = QStringLiteral("0,00");

// Formats `v` with a number format picture; an empty picture (or "General")
// gives the general form (up to 15 significant digits, comma decimal).
QString formatNumber(const QString& picture, double v);
// The text a cell shows for a value under a picture.
QString formatValue(const Value& v, const QString& picture);

// A formula cell's last result, valid while `generation` equals the sheet's.
struct FormulaResult {
    Value value;
    std::uint64_t generation = 0;
    bool evaluating = false;
};

// A cell's formula and its formula's last result behind one pointer, so that
// cells of numbers and texts carry only that pointer. Copies share the
// formula; a copied cell starts without a result (it is computed again).
class FormulaSlot {
public:
    FormulaSlot() = default;
    FormulaSlot(const FormulaSlot& other) { *this = other.d_ ? other.d_->formula : nullptr; }
    FormulaSlot& operator=(const FormulaSlot& other)
    {
        return *this = other.d_ ? other.d_->formula : nullptr;
    }
    FormulaSlot(FormulaSlot&&) noexcept = default;
    FormulaSlot& operator=(FormulaSlot&&) noexcept = default;

    // A new formula (null: none), without a result yet.
    FormulaSlot& operator=(std::shared_ptr<const Formula> formula)
    {
        if (formula)
            d_ = std::make_unique<Data>(Data{std::move(formula), {}});
        else
            d_.reset();
        return *this;
    }
    void reset() { d_.reset(); }

    explicit operator bool() const { return d_ != nullptr; }
    const Formula& operator*() const { return *d_->formula; }
    const Formula* operator->() const { return d_->formula.get(); }

    // The last result; only while the slot holds a formula.
    FormulaResult& result() const { return d_->result; }
    // The generation of the result kept, 0 when none.
    std::uint64_t generation() const { return d_ ? d_->result.generation : 0; }
    bool evaluating() const { return d_ && d_->result.evaluating; }

private:
    struct Data {
        std::shared_ptr<const Formula> formula;
        mutable FormulaResult result;
    };
    std::unique_ptr<Data> d_;
};

struct Cell {
    enum class Kind : std::uint8_t { Empty, Number, Text, Formula };
    QString text;
    double number = 0;
    FormulaSlot formula; // with the formula's last result
    CellFormat format;   // number format picture; empty = general
    Kind kind = Kind::Empty;
};

class Sheet {
public:
    static constexpr int kDefaultMaxRow = 16384;
    static constexpr int kDefaultMaxCol = 256;
    static constexpr int kLimitRow = 1048576;
    static constexpr int kLimitCol = 16384;
    static constexpr int kDefaultColWidth = 2304; // 1/256 of a character: 9 characters

    Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    int maxRow() const { return maxRow_; }
    int maxCol() const { return maxCol_; }
    void setMaxRow(int n);
    void setMaxCol(int n);

    // ---- content (all throw EF1BookError for a cell outside the sheet) ----
    void setNumber(int r, int c, double v);
    // Stores the text as it is (never converted to a number); "" empties the
    // cell.
    void setText(int r, int c, const QString& s);
    // Stores a formula ("=" optional); throws when it does not parse.
    void setFormula(int r, int c, const QString& f);
    // As the user types: "=..." a formula, a number in the comma form a
    // number, anything else text; "" empties the cell.
    void setEntry(int r, int c, const QString& s);
    void setValue(int r, int c,
                  const Value& v); // Empty/Number/Text/Bool/Error as constants

    Value value(int r, int c) const;
    CellType type(int r, int c) const;
    QString text(int r, int c) const;    // formatted, as shown
    QString entry(int r, int c) const;   // as typed; formulas with "="
    QString formula(int r, int c) const; // formula without "=", or "" when none
    double number(int r,
                  int c) const; // texts read with the comma decimal; 0 otherwise

    void setNumberFormat(int r, int c, const QString& picture);
    QString numberFormat(int r, int c) const;

    // ---- rows written in one pass ---------------------------------------------
    class RowFill;
    // Rows firstRow..firstRow+count-1, one after the other, written by
    // `write(r, row)`: the same cells as the same writes made cell by cell,
    // without a search per cell. Throws EF1BookError, before anything is
    // written, when a row of the block is outside the sheet, and when a
    // write names a column outside it (the rows before stay written).
    void fillRows(int firstRow, int count, const std::function<void(int r, RowFill& row)>& write);

    // ---- rows made when read ----------------------------------------------------
    // What writes a block of rows on demand: `write(r, row)` makes row r's
    // cells as a fillRows writer would. It is called again whenever the row
    // is read, so it writes the same cells every time.
    class RowSource {
    public:
        virtual ~RowSource() = default;
        virtual void write(int r, RowFill& row) const = 0;
        // True when writing these rows over rows that `earlier` wrote gives
        // the same cells as writing them on empty rows.
        virtual bool replaces(const RowSource& earlier) const
        {
            (void)earlier;
            return false;
        }
    };
    // The same cells as fillRows(firstRow, count, source->write), kept as
    // the source rather than as stored cells: a row is made each time it is
    // read and stored only once it is changed, so that a large block costs
    // the memory of its source. Rows of the block that hold cells already
    // are written over as fillRows does (unless they are rows of a source
    // that this one replaces). Throws as fillRows does.
    void fillRowsOnDemand(int firstRow, int count, std::shared_ptr<const RowSource> source);

    // ---- blocks -------------------------------------------------------------
    void clearRange(int r1, int c1, int r2, int c2, int kind);
    void clear();
    void fillDown(int r1, int c1, int r2, int c2);
    // Sorts rows r1..r2 (byRows) or columns c1..c2 of the block; only the
    // block's cells move. Each key is a column (row when !byRows) of the
    // block, negative for descending order. Blanks go last.
    void sort(int r1, int c1, int r2, int c2, bool byRows, const std::vector<int>& keys);

    int lastRow() const; // 0 when the sheet is empty
    int lastCol() const;
    std::size_t cellCount() const { return count_; }

    int colWidth(int c) const;
    void setColWidth(int c, int width);
    const std::map<int, int>& colWidths() const { return colWidths_; }
    void resetColWidths() { colWidths_.clear(); }

    // Visits every present cell in row order.
    void forEachCell(const std::function<void(int r, int c, const Cell&)>& fn) const;
    const Cell* find(int r, int c) const;

private:
    class Source;
    friend class Source;

    // The cells of one row by column, in column order. Up to kInline cells
    // live inside the row itself, so that a short row costs no allocation of
    // its own; a longer row keeps all its cells in one vector.
    class Row {
    public:
        using value_type = std::pair<int, Cell>;
        using iterator = value_type*;
        using const_iterator = const value_type*;
        static constexpr std::size_t kInline = 3;

        iterator begin() { return spill_ ? spill_->data() : inline_.data(); }
        iterator end() { return begin() + size(); }
        const_iterator begin() const { return spill_ ? spill_->data() : inline_.data(); }
        const_iterator end() const { return begin() + size(); }
        bool empty() const { return size() == 0; }
        std::size_t size() const { return spill_ ? spill_->size() : inlineSize_; }

        // The first cell at column `c` or after it.
        iterator lower_bound(int c);
        const_iterator lower_bound(int c) const;
        iterator find(int c);
        const_iterator find(int c) const;
        // The cell of column `c`; an empty one is made when there is none
        // (true).
        std::pair<iterator, bool> try_emplace(int c);
        iterator erase(iterator cell);

    private:
        std::array<value_type, kInline> inline_{};
        // Every cell, once the row outgrew inline_ (a pointer, so that short
        // rows stay small).
        std::unique_ptr<std::vector<value_type>> spill_;
        std::uint8_t inlineSize_ = 0;
    };

    // The running totals of a fillRows: cells added or removed per column.
    struct FillTally {
        std::vector<std::pair<int, int>> columns; // (column, change in cells)
        std::ptrdiff_t cells = 0;
        void add(int c, int delta);
    };
    // Adds the tally to the sheet's counts (`sign` -1: takes it away).
    void applyTally(const FillTally& tally, int sign = 1);

    // A block of fillRowsOnDemand. Its rows that are not settled are made
    // from the source when read and are not in rows_; a settled row is
    // stored in rows_ (or gone) like any other. The sheet's counts hold the
    // cells of the rows not settled too.
    struct DemandBlock {
        int first = 0, count = 0;
        std::shared_ptr<const RowSource> source;
        std::vector<bool> filled;  // the row holds a cell
        std::vector<bool> settled; // by row of the block
        int unsettled = 0;
        int last = 0;    // the last row neither settled nor empty, 0 none
        FillTally tally; // the cells of the rows not settled

        int end() const { return first + count; }
        bool holds(int r) const { return r >= first && r < end() && !settled[std::size_t(r - first)]; }
    };
    // The block holding row `r` not settled; null when none.
    const DemandBlock* demandBlockOf(int r) const;
    // Row `r` made by its block's source into `row` (empty before); its
    // cells counted into `tally`.
    void makeRow(const DemandBlock& block, int r, Row& row, FillTally& tally) const;
    // Row `r` as a block's source makes it, for reading (valid until the
    // next row is made); null when no block holds it.
    const Row* madeRow(int r) const;
    // Settles the rows of rows r1..r2 that blocks hold: stored in rows_
    // (`keep`) or gone, their cells then no longer counted.
    void settleRows(int r1, int r2, bool keep);
    void settleRow(int r) { settleRows(r, r, true); }
    // Visits rows r1..r2 that hold cells, stored or made, in row order.
    void forEachRow(int r1, int r2, const std::function<void(int r, const Row& row)>& fn) const;

    void check(int r, int c) const;
    Cell& at(int r, int c);
    // Removes a cell of `row` (its row stays, even when empty); the next.
    Row::iterator eraseCell(Row& row, Row::iterator cell);
    void dropIfEmpty(int r, int c);
    void changed() { ++gen_; }
    Value cellValue(const Cell& cell) const;
    // The picture as cells keep it: the copy the last cell was given when
    // it is the same picture.
    CellFormat sharedFormat(const QString& picture) const;
    Value evaluate(const Cell& cell) const;
    void formulaInputs(const Cell& cell, std::vector<const Cell*>& out) const;
    void evaluateInOrder(const Cell& top) const;

    using RowMap = std::map<int, Row, std::less<int>, NodePoolAllocator<std::pair<const int, Row>>>;
    NodePool rowNodes_; // before rows_: their nodes live in it
    RowMap rows_{RowMap::allocator_type(rowNodes_)};
    std::vector<DemandBlock> demand_; // in row order, disjoint
    mutable Row madeRow_;             // the row madeRow made last
    mutable int madeRowAt_ = 0;       // its row, 0 none
    std::map<int, int> colUse_;       // column -> number of present cells
    std::map<int, int> colWidths_;
    std::size_t count_ = 0;
    int maxRow_ = kDefaultMaxRow;
    int maxCol_ = kDefaultMaxCol;
    std::uint64_t gen_ = 1;
    mutable int depth_ = 0;
    mutable CellFormat lastFormat_; // the picture given last
};

// The writes of one row during Sheet::fillRows, with the effect of the
// sheet's setters of the same names on that row.
class Sheet::RowFill {
public:
    void setText(int c, const QString& s);
    void setNumber(int c, double v);
    void setNumberFormat(int c, const QString& picture);

private:
    friend class Sheet;
    RowFill(const Sheet& sheet, FillTally& tally) : sheet_(sheet), tally_(tally) {}
    Cell& cell(int c);
    // Removes the cell of column `c` when it holds nothing.
    void dropIfEmpty(int c);

    const Sheet& sheet_;
    FillTally& tally_;
    Row* row_ = nullptr;
    int r_ = 0;
};

} // namespace f1book
