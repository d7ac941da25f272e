/*
 * Keeps a sheet's cells sparsely, as rows sorted by column, and works out displayed texts and
 * formula results when they are read. A row is either stored in rows_ or belongs to a block in
 * demand_, whose source writes it again whenever it is read. Writes turn a demanded row into a
 * stored one first, so a row number never has both. Reads go through find and cellValue, which
 * reuses a formula's result while its generation equals gen_. count_ and colUse_ cover stored and
 * demanded cells alike, so code that adds or removes cells must keep both in step.
 */
#include "f1book/sheet.h"

#include "win/text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <tuple>
#include <utility>

namespace f1book {

// An empty picture and "General", in any letter case, both mean the plain number text.
QString formatNumber(const QString& picture, double v)
{
    if (picture.isEmpty() || picture.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return win::FloatToStr(v);
    return win::FormatFloat(picture, v);
}

// The picture applies to numbers only. A logical value is held in the number field, where nonzero
// means TRUE.
QString formatValue(const Value& v, const QString& picture)
{
    switch (v.type) {
    case Value::Type::Empty: return {};
    case Value::Type::Number: return formatNumber(picture, v.number);
    case Value::Type::Text: return v.text;
    case Value::Type::Bool: return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Value::Type::Error: return errorText(v.error);
    }
    return {};
}

// The sheet as formulas see it.
class Sheet::Source : public CellSource {
public:
    // Keeps a reference only, so the sheet must outlive this object; evaluate makes one on the
    // stack for a single formula.
    explicit Source(const Sheet& s) : s_(s) {}
    int maxRow() const override { return s_.maxRow_; }
    int maxCol() const override { return s_.maxCol_; }
    Value cellValue(int row, int col) override
    {
        const Cell* c = s_.find(row, col);
        // A place without a cell reads as an empty value, not as an error.
        return c ? s_.cellValue(*c) : Value::empty();
    }
    // Visits cells row by row and left to right, and skips places that hold no cell. A cell kept
    // only for its format does reach fn, as an empty value.
    void forEachInRange(int r1, int c1, int r2, int c2, const std::function<void(const Value&)>& fn) override
    {
        s_.forEachRow(r1, r2, [&](int, const Row& row) {
            for (auto ct = row.lower_bound(c1); ct != row.end() && ct->first <= c2; ++ct)
                fn(s_.cellValue(ct->second));
        });
    }

private:
    const Sheet& s_;
};

Sheet::Sheet() = default;

void Sheet::setMaxRow(int n)
{
    if (n < 1 || n > kLimitRow) throw EF1BookError(QStringLiteral("Número de linhas inválido: %1").arg(n));
    // Must run while maxRow_ still has its old value, since that is the end of the block to clear.
    // With 100 rows, data down to row 80 and n = 50, rows 51 to 100 are cleared; with n = 90
    // nothing needs clearing.
    if (n < lastRow()) clearRange(n + 1, 1, maxRow_, maxCol_, ClearAll);
    maxRow_ = n;
    changed();
}

void Sheet::setMaxCol(int n)
{
    if (n < 1 || n > kLimitCol) throw EF1BookError(QStringLiteral("Número de colunas inválido: %1").arg(n));
    // This block starts past column 1, so clearRange does not treat the rows as cleared whole:
    // demanded rows it meets become stored rows and then lose their cells from column n + 1 on.
    if (n < lastCol()) clearRange(1, n + 1, maxRow_, maxCol_, ClearAll);
    maxCol_ = n;
    changed();
}

// Rows and columns count from 1, and the bounds are the sheet's current size, not the fixed
// limits.
void Sheet::check(int r, int c) const
{
    if (r < 1 || r > maxRow_ || c < 1 || c > maxCol_)
        throw EF1BookError(QStringLiteral("Célula fora da planilha: linha %1, coluna %2").arg(r).arg(c));
}

// Binary search, which relies on the cells staying sorted by column. Gives the first cell at
// column c or after it, or end().
Sheet::Row::iterator Sheet::Row::lower_bound(int c)
{
    return std::lower_bound(begin(), end(), c, [](const value_type& v, int col) { return v.first < col; });
}

Sheet::Row::const_iterator Sheet::Row::lower_bound(int c) const
{
    return std::lower_bound(begin(), end(), c, [](const value_type& v, int col) { return v.first < col; });
}

Sheet::Row::iterator Sheet::Row::find(int c)
{
    const auto it = lower_bound(c);
    return it != end() && it->first == c ? it : end();
}

Sheet::Row::const_iterator Sheet::Row::find(int c) const
{
    const auto it = lower_bound(c);
    return it != end() && it->first == c ? it : end();
}

// Finds the cell of column c or inserts an empty one in sorted place; the flag tells whether it is
// new. Cells lie either in inline_ or, once spill_ exists, in the vector. Inserting can move the
// row's other cells, so earlier iterators and references into the row must not be used afterwards.
std::pair<Sheet::Row::iterator, bool> Sheet::Row::try_emplace(int c)
{
    if (spill_) {
        std::vector<value_type>& spill = *spill_;
        // Rows are mostly filled left to right: a cell past the last one is
        // added at the end without a search.
        if (spill.empty() || spill.back().first < c) {
            spill.emplace_back(c, Cell());
            return {&spill.back(), true};
        }
        const auto it = lower_bound(c);
        if (it != end() && it->first == c) return {it, false};
        // The row's own iterators are plain pointers, so the place is turned into an index and
        // back into a vector iterator for emplace.
        const auto at = spill.begin() + (it - begin());
        return {&*spill.emplace(at, c, Cell()), true};
    }
    if (inlineSize_ < kInline && (inlineSize_ == 0 || inline_[inlineSize_ - 1].first < c)) {
        // A cell past the last one takes the next place as it is: unused
        // places hold empty cells (erase and the move to the vector leave
        // them so).
        value_type& cell = inline_[inlineSize_++];
        cell.first = c;
        return {&cell, true};
    }
    const auto it = lower_bound(c);
    if (it != end() && it->first == c) return {it, false};
    const std::size_t index = std::size_t(it - begin());
    if (inlineSize_ < kInline) {
        // Opens a gap by moving the later cells one place right. Writing at end() stays inside the
        // array because inlineSize_ is below kInline here.
        std::move_backward(it, end(), end() + 1);
        *it = value_type(c, Cell());
        ++inlineSize_;
        return {it, true};
    }
    // The row outgrows its own room: every cell moves to the vector.
    auto spill = std::make_unique<std::vector<value_type>>();
    spill->reserve(2 * kInline + 2);
    for (std::size_t i = 0; i < inlineSize_; ++i) {
        // The new cell goes in just before the old cell at its index. If the row ends with columns
        // 4 and 6 and c is 5, index points at 6, so the vector ends 4, 5, 6.
        if (i == index) spill->emplace_back(c, Cell());
        spill->push_back(std::exchange(inline_[i], value_type()));
    }
    // Covers a column past the last one, which the loop never reaches.
    if (index == inlineSize_) spill->emplace_back(c, Cell());
    inlineSize_ = 0;
    spill_ = std::move(spill);
    return {&(*spill_)[index], true};
}

// Returns the place of the cell that followed the erased one, so a loop can go on from it. A row
// that has moved to the vector stays there, however few cells remain.
Sheet::Row::iterator Sheet::Row::erase(iterator cell)
{
    const std::ptrdiff_t index = cell - begin();
    if (spill_) {
        spill_->erase(spill_->begin() + index);
        return begin() + index;
    }
    std::move(cell + 1, end(), cell);
    // Resetting the freed place releases its contents and keeps the unused places empty, as the
    // append path in try_emplace expects.
    inline_[--inlineSize_] = value_type();
    return begin() + index;
}

// Gives the cell for writing and makes it if missing. A new cell is counted at once though it is
// still empty, so a caller that leaves it with neither value nor format has to drop it again. The
// reference holds only until the row next gains or loses a cell.
Cell& Sheet::at(int r, int c)
{
    check(r, c);
    // A demanded row must be stored before it is written; otherwise the new stored row would hide
    // the cells its source makes.
    settleRow(r);
    // Sheets are mostly filled row after row: a row past the last one is
    // added at the end without a search.
    Row* row;
    if (rows_.empty() || rows_.rbegin()->first < r)
        row = &rows_.emplace_hint(rows_.end(), r, Row())->second;
    else if (rows_.rbegin()->first == r)
        row = &rows_.rbegin()->second;
    else
        row = &rows_[r];
    const auto [it, inserted] = row->try_emplace(c);
    if (inserted) {
        ++count_;
        ++colUse_[c];
    }
    return it->second;
}

// Looks among stored rows first, then among demanded ones. A pointer into a demanded row aims at
// the single row madeRow keeps, so it is good only until another demanded row is read.
const Cell* Sheet::find(int r, int c) const
{
    const auto it = rows_.find(r);
    const Row* row = it != rows_.end() ? &it->second : madeRow(r);
    if (!row) return nullptr;
    const auto ct = row->find(c);
    return ct == row->end() ? nullptr : &ct->second;
}

// Removes a cell together with its counts. The row itself stays even when it becomes empty; the
// caller erases it.
Sheet::Row::iterator Sheet::eraseCell(Row& row, Row::iterator cell)
{
    const int c = cell->first;
    --count_;
    auto u = colUse_.find(c);
    // A column's entry goes with its last cell, because lastCol takes the highest key as the last
    // used column.
    if (--u->second == 0) colUse_.erase(u);
    return row.erase(cell);
}

// A cell is kept while it has a value or a format; with neither it goes, and so does a row left
// without cells. Only stored rows are looked at.
void Sheet::dropIfEmpty(int r, int c)
{
    const auto it = rows_.find(r);
    if (it == rows_.end()) return;
    const auto ct = it->second.find(c);
    if (ct != it->second.end() && ct->second.kind == Cell::Kind::Empty && ct->second.format.isEmpty()) {
        eraseCell(it->second, ct);
        if (it->second.empty()) rows_.erase(it);
    }
}

// Sums the net change for each column, so a cell added and dropped again in one fill cancels to 0.
void Sheet::FillTally::add(int c, int delta)
{
    cells += delta;
    for (auto& [column, change] : columns)
        if (column == c) {
            change += delta;
            return;
        }
    columns.emplace_back(c, delta);
}

// Adds a tally to the sheet's counts with sign 1 and takes it away with sign -1. If column 3 has 4
// cells and the tally holds 4, sign -1 brings it to 0 and its entry disappears.
void Sheet::applyTally(const FillTally& tally, int sign)
{
    // Signed arithmetic, since a fill that drops more cells than it adds has a negative total.
    count_ = std::size_t(std::ptrdiff_t(count_) + sign * tally.cells);
    for (const auto& [c, change] : tally.columns) {
        if (change == 0) continue;
        const auto u = colUse_.try_emplace(c, 0).first;
        if ((u->second += sign * change) == 0) colUse_.erase(u);
    }
}

Cell& Sheet::RowFill::cell(int c)
{
    // The row was checked with its block.
    if (c < 1 || c > sheet_.maxCol_) sheet_.check(r_, c);
    const auto [it, inserted] = row_->try_emplace(c);
    if (inserted) tally_.add(c, 1);
    return it->second;
}

// Works like the sheet's own dropIfEmpty, but records the loss in the tally and leaves an emptied
// row for fillRows to erase.
void Sheet::RowFill::dropIfEmpty(int c)
{
    const auto it = row_->find(c);
    if (it != row_->end() && it->second.kind == Cell::Kind::Empty && it->second.format.isEmpty()) {
        row_->erase(it);
        tally_.add(c, -1);
    }
}

void Sheet::RowFill::setText(int c, const QString& s)
{
    if (s.isEmpty()) {
        // This branch does not go through cell(), so the column has to be checked here.
        sheet_.check(r_, c);
        const auto it = row_->find(c);
        if (it == row_->end()) return;
        // Only the value goes. A cell with a format stays, as an empty one.
        it->second.kind = Cell::Kind::Empty;
        it->second.text.clear();
        it->second.formula.reset();
        dropIfEmpty(c);
        return;
    }
    Cell& x = cell(c);
    x.kind = Cell::Kind::Text;
    x.text = s;
    x.formula.reset();
}

void Sheet::RowFill::setNumber(int c, double v)
{
    Cell& x = cell(c);
    x.kind = Cell::Kind::Number;
    x.number = v;
    x.text.clear();
    x.formula.reset();
}

void Sheet::RowFill::setNumberFormat(int c, const QString& picture)
{
    if (picture.isEmpty()) {
        sheet_.check(r_, c);
        const auto it = row_->find(c);
        if (it == row_->end()) return;
        it->second.format.clear();
        dropIfEmpty(c);
        return;
    }
    cell(c).format = sheet_.sharedFormat(picture);
}

// Calls write once for each row in ascending order and collects the count changes in one tally.
// Until that tally is applied at the end, count_ and colUse_ lag behind the rows, so write must
// not depend on them.
void Sheet::fillRows(int firstRow, int count, const std::function<void(int r, RowFill& row)>& write)
{
    if (count <= 0) return;
    check(firstRow, 1);
    check(firstRow + count - 1, 1);
    // Demanded rows in the block become stored ones first, so write finds the cells they already
    // have.
    settleRows(firstRow, firstRow + count - 1, true);
    FillTally tally;
    RowFill fill(*this, tally);
    // Rows are visited in order: each is found or made (in place) next to the
    // one before; a row made past the last one is followed by the end.
    auto it = rows_.lower_bound(firstRow);
    try {
        for (int r = firstRow; r < firstRow + count; ++r) {
            // With the iterator at the end, the new row is the last one and the next step stays at
            // the end. This makes filling below existing data a plain append.
            const bool appended = it == rows_.end();
            if (appended || it->first != r)
                it = rows_.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(r),
                                        std::forward_as_tuple());
            fill.row_ = &it->second;
            fill.r_ = r;
            write(r, fill);
            if (it->second.empty())
                it = rows_.erase(it);
            else
                it = appended ? rows_.end() : std::next(it);
        }
    } catch (...) {
        // If write throws, rows already finished and the cells of the current row stay; only a
        // current row without cells is removed. The tally is still applied so that the counts
        // match what was stored.
        if (it != rows_.end() && it->second.empty()) rows_.erase(it);
        applyTally(tally);
        changed();
        throw;
    }
    applyTally(tally);
    changed();
}

void Sheet::setNumber(int r, int c, double v)
{
    Cell& cell = at(r, c);
    cell.kind = Cell::Kind::Number;
    cell.number = v;
    cell.text.clear();
    cell.formula.reset();
    changed();
}

void Sheet::setText(int r, int c, const QString& s)
{
    if (s.isEmpty()) {
        check(r, c);
        // The row must be stored before find: the cell is changed through the pointer, and a
        // change to madeRow's temporary copy would be lost when that row is made again.
        settleRow(r);
        if (Cell* cell = const_cast<Cell*>(find(r, c))) {
            cell->kind = Cell::Kind::Empty;
            cell->text.clear();
            cell->formula.reset();
            dropIfEmpty(r, c);
            changed();
        }
        return;
    }
    Cell& cell = at(r, c);
    cell.kind = Cell::Kind::Text;
    cell.text = s;
    cell.formula.reset();
    changed();
}

void Sheet::setFormula(int r, int c, const QString& f)
{
    check(r, c);
    // Parsing comes before at(), so an exception here leaves the cell as it was and adds no empty
    // one.
    auto parsed = std::make_shared<const Formula>(parseFormula(f, maxRow_, maxCol_));
    Cell& cell = at(r, c);
    cell.kind = Cell::Kind::Formula;
    cell.formula = std::move(parsed);
    cell.text.clear();
    changed();
}

// Decides what typed text means: "=A1+1" is a formula, a lone "=" is text, and what TryStrToFloat
// accepts is a number. A string of blanks is stored as text, while an empty string clears the
// value.
void Sheet::setEntry(int r, int c, const QString& s)
{
    if (s.startsWith('=') && s.size() > 1) return setFormula(r, c, s);
    double v;
    if (!s.trimmed().isEmpty() && win::TryStrToFloat(s, v)) return setNumber(r, c, v);
    setText(r, c, s);
}

void Sheet::setValue(int r, int c, const Value& v)
{
    switch (v.type) {
    case Value::Type::Empty: setText(r, c, {}); break;
    case Value::Type::Number: setNumber(r, c, v.number); break;
    case Value::Type::Text: setText(r, c, v.text); break;
    // There is no cell kind for logical values or errors, so both are stored as formulas made of
    // that constant.
    case Value::Type::Bool: setFormula(r, c, v.number != 0 ? "TRUE" : "FALSE"); break;
    case Value::Type::Error: setFormula(r, c, errorText(v.error)); break;
    }
}

// Returns the formula's stored result if it is current, otherwise works it out and stores it.
// Reading other cells leads back here through Source, and the evaluating flag stops a formula that
// reaches itself.
Value Sheet::evaluate(const Cell& cell) const
{
    FormulaResult& result = cell.formula.result();
    if (result.generation == gen_) return result.value;
    if (result.evaluating) return Value::err(ErrorCode::Ref); // circular reference
    // Restores the flag and the depth even if evaluation throws. While depth_ is above 0,
    // cellValue does not start another ordered pass.
    struct Guard {
        FormulaResult& r;
        int& depth;
        Guard(FormulaResult& result, int& d) : r(result), depth(d)
        {
            r.evaluating = true;
            ++depth;
        }
        ~Guard()
        {
            r.evaluating = false;
            --depth;
        }
    } guard(result, depth_);
    Source src(*this);
    result.value = evaluateFormula(*cell.formula, src);
    // Marked current only after evaluation succeeded, so a result cut short by an exception is not
    // reused.
    result.generation = gen_;
    return result.value;
}

// Collects the formula cells this formula refers to, directly or through ranges; constants need no
// evaluation and are left out. An input missed here still gets its value, through the recursion in
// evaluate.
void Sheet::formulaInputs(const Cell& cell, std::vector<const Cell*>& out) const
{
    for (const FormulaNode& n : cell.formula->nodes) {
        if (n.kind == FormulaNode::Kind::Ref) {
            const Cell* c = find(n.a.row, n.a.col);
            if (c && c->kind == Cell::Kind::Formula) out.push_back(c);
        } else if (n.kind == FormulaNode::Kind::Range) {
            // A range may name its corners in any order, so B5:A1 is walked as A1:B5.
            const int r1 = std::min(n.a.row, n.b.row), r2 = std::max(n.a.row, n.b.row);
            const int c1 = std::min(n.a.col, n.b.col), c2 = std::max(n.a.col, n.b.col);
            for (auto it = rows_.lower_bound(r1); it != rows_.end() && it->first <= r2; ++it)
                for (auto ct = it->second.lower_bound(c1); ct != it->second.end() && ct->first <= c2; ++ct)
                    if (ct->second.kind == Cell::Kind::Formula) out.push_back(&ct->second);
        }
    }
}

void Sheet::evaluateInOrder(const Cell& top) const
{
    // Depth-first over the formulas a cell reads, with an explicit stack, so
    // that long chains of formulas need no deep recursion: each formula is
    // evaluated once everything it reads has its value.
    struct Frame {
        const Cell* cell;
        bool expanded;
    };
    std::vector<Frame> stack{{&top, false}};
    std::vector<const Cell*> inputs;
    while (!stack.empty()) {
        Frame& f = stack.back();
        // Copied out because pushing inputs below may move the stack and leave f dangling; f is
        // not used after that.
        const Cell* cell = f.cell;
        // A formula read by several others can be on the stack more than once; the later visits
        // end here.
        if (cell->formula.generation() == gen_) {
            if (f.expanded) cell->formula.result().evaluating = false;
            stack.pop_back();
            continue;
        }
        if (!f.expanded) {
            if (cell->formula.evaluating()) { // reached again through a cycle
                stack.pop_back();
                continue;
            }
            f.expanded = true;
            // Marks the formula as waiting for its inputs, which exposes cycles. If A1 reads B1
            // and B1 reads A1, B1 finds A1 marked and does not push it; evaluating B1 then reads
            // A1 as a Ref error, and A1 uses B1's result.
            cell->formula.result().evaluating = true;
            inputs.clear();
            formulaInputs(*cell, inputs);
            for (const Cell* in : inputs)
                if (in->formula.generation() != gen_ && !in->formula.evaluating())
                    stack.push_back({in, false});
            continue;
        }
        // The mark must be cleared first, or evaluate would take this very formula for a circular
        // reference.
        cell->formula.result().evaluating = false;
        evaluate(*cell);
        stack.pop_back();
    }
}

Value Sheet::cellValue(const Cell& cell) const
{
    switch (cell.kind) {
    case Cell::Kind::Empty: return Value::empty();
    case Cell::Kind::Number: return Value::num(cell.number);
    case Cell::Kind::Text: return Value::str(cell.text);
    case Cell::Kind::Formula:
        // Only the outermost read starts the ordered pass. In a column where each cell reads the
        // one above, reading the last cell evaluates from the top down, and each formula finds its
        // input ready.
        if (cell.formula.generation() != gen_ && depth_ == 0) evaluateInOrder(cell);
        return evaluate(cell);
    }
    return Value::empty();
}

Value Sheet::value(int r, int c) const
{
    check(r, c);
    const Cell* cell = find(r, c);
    return cell ? cellValue(*cell) : Value::empty();
}

CellType Sheet::type(int r, int c) const
{
    check(r, c);
    const Cell* cell = find(r, c);
    if (!cell) return CellType::Empty;
    switch (cell->kind) {
    case Cell::Kind::Empty: return CellType::Empty;
    case Cell::Kind::Number: return CellType::Number;
    case Cell::Kind::Text: return CellType::Text;
    case Cell::Kind::Formula: break;
    }
    // A formula's type is that of its result, so asking for it may evaluate the formula.
    switch (cellValue(*cell).type) {
    case Value::Type::Text: return CellType::FormulaText;
    case Value::Type::Bool: return CellType::FormulaLogical;
    case Value::Type::Error: return CellType::FormulaError;
    // An empty result counts as a number too.
    default: return CellType::FormulaNumber;
    }
}

QString Sheet::text(int r, int c) const
{
    check(r, c);
    const Cell* cell = find(r, c);
    return cell ? formatValue(cellValue(*cell), cell->format.text()) : QString();
}

// The cell's content for editing: numbers without their picture and formulas with a leading "=",
// the form setEntry accepts.
QString Sheet::entry(int r, int c) const
{
    check(r, c);
    const Cell* cell = find(r, c);
    if (!cell) return {};
    switch (cell->kind) {
    case Cell::Kind::Empty: return {};
    case Cell::Kind::Number: return win::FloatToStr(cell->number);
    case Cell::Kind::Text: return cell->text;
    case Cell::Kind::Formula: return '=' + formulaText(*cell->formula);
    }
    return {};
}

QString Sheet::formula(int r, int c) const
{
    check(r, c);
    const Cell* cell = find(r, c);
    return cell && cell->kind == Cell::Kind::Formula ? formulaText(*cell->formula) : QString();
}

// Text that reads as a number gives that number; other text, errors and empty cells give 0.
double Sheet::number(int r, int c) const
{
    const Value v = value(r, c);
    switch (v.type) {
    case Value::Type::Number:
    case Value::Type::Bool: return v.number;
    case Value::Type::Text: {
        double x;
        return win::TryStrToFloat(v.text, x) ? x : 0;
    }
    default: return 0;
    }
}

void Sheet::setNumberFormat(int r, int c, const QString& picture)
{
    if (picture.isEmpty()) {
        check(r, c);
        // As in setText, the row is stored before its cell is changed through find.
        settleRow(r);
        if (Cell* cell = const_cast<Cell*>(find(r, c))) {
            cell->format.clear();
            dropIfEmpty(r, c);
        }
        return;
    }
    at(r, c).format = sharedFormat(picture);
}

// Remembers the last picture, so a run of cells with the same one copies a single CellFormat
// instead of building one each time.
CellFormat Sheet::sharedFormat(const QString& picture) const
{
    if (lastFormat_.text() != picture) lastFormat_ = CellFormat(picture);
    return lastFormat_;
}

QString Sheet::numberFormat(int r, int c) const
{
    check(r, c);
    const Cell* cell = find(r, c);
    return cell ? cell->format.text() : QString();
}

// kind is a set of bits: ClearValues and ClearFormats can be cleared apart or together. Corners
// may come in any order and may lie outside the sheet, since only existing cells are visited.
void Sheet::clearRange(int r1, int c1, int r2, int c2, int kind)
{
    if (kind < ClearFormats || kind > ClearAll)
        throw EF1BookError(QStringLiteral("Tipo de limpeza inválido: %1").arg(kind));
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(r1, 1);
    c1 = std::max(c1, 1);
    // Rows made on demand that the block clears whole go without being
    // made; others are stored first and cleared as stored rows are.
    const bool wholeRows = kind == ClearAll && c1 == 1 && (c2 >= maxCol_ || c2 >= lastCol());
    settleRows(r1, r2, !wholeRows);
    for (auto it = rows_.lower_bound(r1); it != rows_.end() && it->first <= r2;) {
        Row& row = it->second;
        for (auto ct = row.lower_bound(c1); ct != row.end() && ct->first <= c2;) {
            Cell& cell = ct->second;
            if (kind & ClearValues) {
                cell.kind = Cell::Kind::Empty;
                cell.text.clear();
                cell.formula.reset();
            }
            if (kind & ClearFormats) cell.format.clear();
            // A cell left with neither value nor format is erased, and eraseCell returns the next
            // one to visit.
            if (cell.kind == Cell::Kind::Empty && cell.format.isEmpty())
                ct = eraseCell(row, ct);
            else
                ++ct;
        }
        it = row.empty() ? rows_.erase(it) : std::next(it);
    }
    if (rows_.empty()) rowNodes_.releaseIfUnused();
    changed();
}

// Sets the counts to zero directly instead of undoing them cell by cell, which is right because
// stored and demanded rows go together. Column widths stay.
void Sheet::clear()
{
    demand_.clear();
    madeRowAt_ = 0;
    rows_.clear();
    rowNodes_.releaseIfUnused();
    colUse_.clear();
    count_ = 0;
    changed();
}

void Sheet::fillDown(int r1, int c1, int r2, int c2)
{
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    check(r1, c1);
    check(r2, c2);
    for (int c = c1; c <= c2; ++c) {
        const Cell* src = find(r1, c);
        if (!src) {
            clearRange(r1 + 1, c, r2, c, ClearAll);
            continue;
        }
        // The source can lie in the single row that madeRow keeps, which a later read of another
        // demanded row replaces.
        const Cell source = *src; // copy: inserting may move nothing, but stay safe
        for (int r = r1 + 1; r <= r2; ++r) {
            Cell& dst = at(r, c);
            dst.kind = source.kind;
            dst.number = source.number;
            dst.text = source.text;
            dst.format = source.format;
            // Each target gets its own formula, shifted by its distance from the source row:
            // copied from row 1 to row 4, a relative reference to A1 becomes A4.
            dst.formula = source.kind == Cell::Kind::Formula
                              ? std::make_shared<const Formula>(
                                    shiftFormula(*source.formula, r - r1, 0, maxRow_, maxCol_))
                              : nullptr;
            if (dst.kind == Cell::Kind::Empty && dst.format.isEmpty()) dropIfEmpty(r, c);
        }
    }
    changed();
}

namespace {

// Sort order of values: numbers, texts, logical values, errors; blanks last
// in either direction (handled by the caller).
int compareValues(const Value& a, const Value& b, const QCollator& coll)
{
    // Values of different kinds are ordered by kind alone, so the number 100 comes before the text
    // "5".
    auto rank = [](const Value& v) {
        switch (v.type) {
        case Value::Type::Number: return 0;
        case Value::Type::Text: return 1;
        case Value::Type::Bool: return 2;
        default: return 3;
        }
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (a.type) {
    case Value::Type::Number:
    case Value::Type::Bool: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case Value::Type::Text: return coll.compare(a.text, b.text);
    case Value::Type::Error: return int(a.error) - int(b.error);
    default: return 0;
    }
}

} // namespace

// Sorts the block's rows or columns by one or more keys. A key is a position in the sheet, not in
// the block; a negative key sorts downwards and 0 is ignored. Without keys the first column or row
// decides.
void Sheet::sort(int r1, int c1, int r2, int c2, bool byRows, const std::vector<int>& keysIn)
{
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    check(r1, c1);
    check(r2, c2);
    // The items are rows (byRows) or columns; `lo`..`hi` the key range.
    const int lo = byRows ? c1 : r1, hi = byRows ? c2 : r2;
    std::vector<int> keys;
    for (int k : keysIn) {
        if (k == 0) continue;
        const int pos = k < 0 ? -k : k;
        if (pos < lo || pos > hi)
            throw EF1BookError(QStringLiteral("Chave de ordenação fora do bloco: %1").arg(pos));
        keys.push_back(k);
    }
    if (keys.empty()) keys.push_back(lo);
    // The loops below collect cells from rows_ directly, so demanded rows in the block must be
    // stored first.
    settleRows(r1, r2, true);

    struct Item {
        int pos;                                 // original row (or column)
        std::vector<std::pair<int, Cell>> cells; // (column or row, cell)
        std::vector<Value> keyValues;
    };
    // Rows or columns without cells in the block get no item. The others are put back without
    // gaps, so these end up last.
    std::map<int, Item> items;
    for (auto it = rows_.lower_bound(r1); it != rows_.end() && it->first <= r2; ++it) {
        for (auto ct = it->second.lower_bound(c1); ct != it->second.end() && ct->first <= c2; ++ct) {
            const int item = byRows ? it->first : ct->first;
            const int other = byRows ? ct->first : it->first;
            Item& e = items[item];
            e.pos = item;
            e.cells.emplace_back(other, ct->second);
        }
    }
    // Key values are read while the block is still in place, because formulas among the keys may
    // depend on cells that are about to move.
    for (auto& [pos, item] : items) {
        for (int k : keys) {
            const int key = k < 0 ? -k : k;
            const Cell* cell = byRows ? find(pos, key) : find(key, pos);
            item.keyValues.push_back(cell ? cellValue(*cell) : Value::empty());
        }
    }
    std::vector<Item*> order;
    order.reserve(items.size());
    for (auto& [pos, item] : items) order.push_back(&item);

    QCollator coll{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits in texts compare as characters, so the text "10" comes before "9".
    coll.setNumericMode(false);
    // Items start in sheet order and the sort is stable, so items with equal keys keep their
    // order.
    std::stable_sort(order.begin(), order.end(), [&](const Item* a, const Item* b) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const Value& va = a->keyValues[i];
            const Value& vb = b->keyValues[i];
            const bool ea = va.type == Value::Type::Empty, eb = vb.type == Value::Type::Empty;
            if (ea || eb) {
                // Decided before the sign of the key is applied, which is why blanks come last in
                // a descending sort too.
                if (ea != eb) return eb; // blanks last
                continue;
            }
            int c = compareValues(va, vb, coll);
            if (keys[i] < 0) c = -c;
            if (c != 0) return c < 0;
        }
        return false;
    });

    // Take the block's cells out and put them back in the new order. A moved
    // formula behaves as if copied: its relative references move with it.
    clearRange(r1, c1, r2, c2, ClearAll);
    int next = byRows ? r1 : c1;
    for (Item* item : order) {
        // An item from row 7 that lands in row 3 has delta -4, so its relative reference to B7
        // becomes B3.
        const int delta = next - item->pos;
        for (auto& [other, cell] : item->cells) {
            Cell& dst = byRows ? at(next, other) : at(other, next);
            dst = cell;
            if (cell.kind == Cell::Kind::Formula)
                dst.formula = std::make_shared<const Formula>(
                    shiftFormula(*cell.formula, byRows ? delta : 0, byRows ? 0 : delta, maxRow_, maxCol_));
        }
        ++next;
    }
    changed();
}

// Demanded rows count as well, through the last filled row of their block; a sheet without cells
// gives 0.
int Sheet::lastRow() const
{
    int last = rows_.empty() ? 0 : rows_.rbegin()->first;
    for (const DemandBlock& b : demand_) last = std::max(last, b.last);
    return last;
}
// Demanded cells need no extra step here, since their tally is already in colUse_.
int Sheet::lastCol() const { return colUse_.empty() ? 0 : colUse_.rbegin()->first; }

int Sheet::colWidth(int c) const
{
    check(1, c);
    const auto it = colWidths_.find(c);
    return it == colWidths_.end() ? kDefaultColWidth : it->second;
}

void Sheet::setColWidth(int c, int width)
{
    check(1, c);
    if (width < 0 || width > 65535)
        throw EF1BookError(QStringLiteral("Largura de coluna inválida: %1").arg(width));
    colWidths_[c] = width;
}

// Passes demanded rows too. Their cells exist only during the call, so fn must not keep references
// to them.
void Sheet::forEachCell(const std::function<void(int, int, const Cell&)>& fn) const
{
    forEachRow(1, kLimitRow, [&](int r, const Row& row) {
        for (const auto& [c, cell] : row) fn(r, c, cell);
    });
}

// ---- Rows made when read ---------------------------------------------------------

const Sheet::DemandBlock* Sheet::demandBlockOf(int r) const
{
    for (const DemandBlock& b : demand_) {
        // Blocks are kept in order of their first row, so none of the later ones can hold r.
        if (r < b.first) return nullptr;
        if (b.holds(r)) return &b;
    }
    return nullptr;
}

// Lets the source write one row into `row`, with its counts going to `tally` and not to the sheet.
// The source must give the same cells each time, because settleRows takes a row's counts back out
// by making it again.
void Sheet::makeRow(const DemandBlock& block, int r, Row& row, FillTally& tally) const
{
    RowFill fill(*this, tally);
    fill.row_ = &row;
    fill.r_ = r;
    block.source->write(r, fill);
}

const Sheet::Row* Sheet::madeRow(int r) const
{
    const DemandBlock* block = demandBlockOf(r);
    if (!block || !block->filled[std::size_t(r - block->first)]) return nullptr;
    if (madeRowAt_ != r) {
        // Cleared before the row is replaced, so that an exception from the source cannot leave a
        // half-made row marked as valid.
        madeRowAt_ = 0;
        madeRow_ = Row();
        // Not applied: the cells were counted when the block was added.
        FillTally unused;
        makeRow(*block, r, madeRow_, unused);
        madeRowAt_ = r;
    }
    return &madeRow_;
}

// Takes rows r1 to r2 out of the demanded blocks. With keep they become stored rows; without it
// their cells vanish and leave the counts.
void Sheet::settleRows(int r1, int r2, bool keep)
{
    if (demand_.empty()) return;
    // The kept row may be one that is now stored or dropped, so it must not be served again.
    madeRowAt_ = 0;
    for (auto b = demand_.begin(); b != demand_.end();) {
        if (b->end() <= r1 || b->first > r2) {
            ++b;
            continue;
        }
        if (!keep && r1 <= b->first && b->end() - 1 <= r2) {
            // The whole block goes: its cells with it.
            applyTally(b->tally, -1);
            b = demand_.erase(b);
            continue;
        }
        // Only the overlap is touched: for a block of rows 10 to 19 and a call for 15 to 30, rows
        // 15 to 19.
        const int from = std::max(r1, b->first), to = std::min(r2, b->end() - 1);
        for (int r = from; r <= to; ++r) {
            const std::size_t i = std::size_t(r - b->first);
            if (b->settled[i]) continue;
            b->settled[i] = true;
            --b->unsettled;
            if (!b->filled[i]) continue;
            Row row;
            FillTally cells;
            makeRow(*b, r, row, cells);
            // The row's cells leave the block's tally either way. If a block of 10 rows with 3
            // cells each stores one row, its tally falls from 30 to 27 while the sheet still
            // counts 30.
            for (const auto& [c, n] : cells.columns) b->tally.add(c, -n);
            if (!keep)
                applyTally(cells, -1);
            else if (!row.empty())
                rows_.emplace(r, std::move(row)); // counted already
        }
        // Moves `last` back to the last filled row still held, or to 0 if there is none, because
        // lastRow reads it.
        while (b->last >= b->first && !(b->holds(b->last) && b->filled[std::size_t(b->last - b->first)]))
            --b->last;
        if (b->last < b->first) b->last = 0;
        b = b->unsettled == 0 ? demand_.erase(b) : std::next(b);
    }
}

// Merges stored and demanded rows into one ascending walk. With rows 3 and 8 stored and a block
// filled at 5 and 6, fn sees 3, 5, 6, 8. fn must not erase the stored row it is given, as the walk
// steps on from it afterwards.
void Sheet::forEachRow(int r1, int r2, const std::function<void(int r, const Row& row)>& fn) const
{
    auto stored = rows_.lower_bound(r1);
    auto block = demand_.begin();
    int next = r1; // the first row of the blocks not visited yet
    for (;;) {
        // The next row a block holds, from `next` on.
        int made = 0;
        while (block != demand_.end() && !made) {
            next = std::max(next, block->first);
            while (next < block->end() &&
                   !(block->holds(next) && block->filled[std::size_t(next - block->first)]))
                ++next;
            if (next < block->end())
                made = next;
            else
                ++block;
        }
        // Rows count from 1, so 0 can stand for "none" on either side.
        const int storedAt = stored != rows_.end() ? stored->first : 0;
        const int r = made && (!storedAt || made < storedAt) ? made : storedAt;
        if (!r || r > r2) return;
        if (r == storedAt) {
            fn(r, stored->second);
            ++stored;
        } else {
            // A row of its own: `fn` may read other rows.
            Row row;
            FillTally unused;
            makeRow(*block, r, row, unused);
            fn(r, row);
            ++next;
        }
    }
}

// Adds a block whose rows the source writes when they are read, where nothing in the way has to be
// kept. Otherwise the rows are written and stored at once, so callers get the same cells either
// way.
void Sheet::fillRowsOnDemand(int firstRow, int count, std::shared_ptr<const RowSource> source)
{
    if (count <= 0) return;
    check(firstRow, 1);
    check(firstRow + count - 1, 1);
    const int lastRow = firstRow + count - 1;
    const auto writeAll = [&] {
        fillRows(firstRow, count, [&](int r, RowFill& row) { source->write(r, row); });
    };
    // Rows stored in the block, or made by a source this one does not
    // replace, are written over.
    const auto stored = rows_.lower_bound(firstRow);
    if (stored != rows_.end() && stored->first <= lastRow) return writeAll();
    // A block that overlaps may be dropped only if it lies wholly inside the new one and the new
    // source says it replaces the old.
    for (const DemandBlock& b : demand_)
        if (b.end() > firstRow && b.first <= lastRow &&
            (b.first < firstRow || b.end() - 1 > lastRow || !source->replaces(*b.source)))
            return writeAll();

    DemandBlock block;
    block.first = firstRow;
    block.count = count;
    block.source = source;
    block.filled.assign(std::size_t(count), false);
    block.settled.assign(std::size_t(count), false);
    block.unsettled = count;
    try {
        // Each row made once to count its cells (and to find a column
        // outside the sheet before anything changes).
        for (int r = firstRow; r <= lastRow; ++r) {
            Row row;
            makeRow(block, r, row, block.tally);
            if (row.empty()) continue;
            block.filled[std::size_t(r - firstRow)] = true;
            // Ends as the last row that has cells, or keeps its initial value if none has.
            block.last = r;
        }
    } catch (const EF1BookError&) {
        return writeAll(); // throws where the source writes outside the sheet
    }
    // The checks above left only blocks that lie wholly inside, so they are dropped with their
    // counts before the new tally is added.
    settleRows(firstRow, lastRow, false); // the blocks it replaces
    applyTally(block.tally);
    // Inserted before the first block that starts later: demandBlockOf and forEachRow rely on this
    // order.
    const auto at = std::find_if(demand_.begin(), demand_.end(),
                                 [&](const DemandBlock& b) { return b.first > firstRow; });
    demand_.insert(at, std::move(block));
    changed();
}

} // namespace f1book
