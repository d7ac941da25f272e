/*
 * Answers two narrow kinds of SELECT straight from a table's columns: plain columns in the order
 * of a numeric one, and aggregates over one numeric column. Words cuts the statement into tokens,
 * and orderedColumns or columnAggregates turns them into a small description, or gives nullopt
 * when a token does not fit. That description is then matched with a TableData: OrderedRows works
 * out cells on demand, while fillOrderedColumns and fillColumnAggregates append them to the
 * caller's array. Field names and types are checked only in this second step, so a statement that
 * parsed can still be refused there.
 */
#include "direct_query.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace bde::detail {

namespace {

// The translated text's words (it puts one blank between tokens).
class Words {
public:
    // Splits at blanks only, so a quoted name holding a blank falls into two words and takeName
    // refuses both. Doubled blanks give no empty words, and the last word ends at sql.size() when
    // find returns npos.
    explicit Words(const std::string& sql)
    {
        for (std::size_t i = 0; i < sql.size();) {
            const std::size_t end = std::min(sql.find(' ', i), sql.size());
            if (end > i) words_.push_back(sql.substr(i, end - i));
            i = end + 1;
        }
    }

    bool done() const { return at_ == words_.size(); }
    bool at(const char* word) const { return at_ < words_.size() && words_[at_] == word; }
    // Moves on only when the word matches, so a failed take can be followed by a try for another
    // word. Case counts: "select" is not "SELECT".
    bool take(const char* word)
    {
        if (!at(word)) return false;
        ++at_;
        return true;
    }
    // A quoted plain name ("v01"), without its quotes.
    bool takeName(std::string& name)
    {
        if (at_ >= words_.size()) return false;
        const std::string& w = words_[at_];
        // At least one character must stand between the quotes: "v01" with its quotes has 5
        // characters and gives v01, while an empty pair has 2 and is refused.
        if (w.size() < 3 || w.front() != '"' || w.back() != '"') return false;
        std::string n = w.substr(1, w.size() - 2);
        if (!std::all_of(n.begin(), n.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
            }))
            return false;
        name = std::move(n);
        ++at_;
        return true;
    }
    // The engine's name of a loaded table ("t12").
    bool takeTable(std::string& table)
    {
        if (at_ >= words_.size()) return false;
        const std::string& w = words_[at_];
        // The letter alone is refused, since at least one digit must follow it.
        if (w.size() < 2 || w[0] != 't' ||
            !std::all_of(w.begin() + 1, w.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        table = w;
        ++at_;
        return true;
    }
    // A whole number of at most 15 digits (exact as a double, as the
    // engine's comparison with the column's reals takes it).
    bool takeWholeNumber(double& value)
    {
        if (at_ >= words_.size()) return false;
        const std::string& w = words_[at_];
        // A sign or a decimal point fails the digit test, so -5 and 1.5 are refused. Fifteen
        // digits stay below 2^53 (about 9.007e15), and std::stoll cannot overflow on them.
        if (w.empty() || w.size() > 15 ||
            !std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        value = double(std::stoll(w));
        ++at_;
        return true;
    }

private:
    std::vector<std::string> words_;
    // Index of the next word. It only grows: a parser that fails halfway gives up the whole
    // statement instead of stepping back.
    std::size_t at_ = 0;
};

bool sameName(const std::string& a, const std::string& b)
{
    // The casts matter: std::tolower is undefined for a negative char other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Turns a value into a cell, copying text bytes to the end of the shared `text`. A null stays the
// default cell.
Cell cellOf(const ColumnValue& v, BigArray<char>& text)
{
    Cell cell;
    switch (v.kind) {
    case ColumnValue::Kind::Null: break;
    case ColumnValue::Kind::Integer: cell = integerCell(v.integer); break;
    case ColumnValue::Kind::Real: cell = realCell(v.real); break;
    case ColumnValue::Kind::Text:
        cell.kind = Cell::Text;
        // The offset has to be taken before the append. With 10 bytes already in `text`, a 4-byte
        // value gets bits 10 and length 4. An offset stays right when the array moves as it grows,
        // where a pointer would not.
        cell.bits = std::int64_t(text.size());
        cell.length = std::uint32_t(v.length);
        text.append(v.text, std::size_t(v.length));
        break;
    }
    return cell;
}

} // namespace

// ---- Columns in the order of a numeric column -----------------------------------

std::optional<OrderedColumns> orderedColumns(const std::string& sql)
{
    // Accepts SELECT "a" , "b" FROM t1 ORDER BY "c", with ASC or DESC or neither at the end.
    Words w(sql);
    OrderedColumns q;
    if (!w.take("SELECT")) return std::nullopt;
    do {
        std::string name;
        if (!w.takeName(name)) return std::nullopt;
        q.columns.push_back(name);
    } while (w.take(","));
    if (!w.take("FROM") || !w.takeTable(q.table) || !w.take("ORDER") || !w.take("BY") ||
        !w.takeName(q.orderBy))
        return std::nullopt;
    if (w.take("DESC"))
        q.descending = true;
    else
        w.take("ASC");
    // Words left over, such as a second order column or a LIMIT, would change the result, so they
    // refuse the statement.
    if (!w.done()) return std::nullopt;
    return q;
}

namespace {

// The fields `q` lists and the one it orders by; false when one is missing
// or the order is not numeric.
bool orderedFields(const OrderedColumns& q, const TableData& t, std::vector<int>& columns, int& orderBy)
{
    const std::vector<QString> names = columnNames(t);
    for (const std::string& name : q.columns) {
        // The index is stored before it is tested, so after a false return `columns` may end in a
        // negative entry and must not be used.
        columns.push_back(columnIndex(names, name));
        if (columns.back() < 0) return false;
    }
    orderBy = columnIndex(names, q.orderBy);
    return orderBy >= 0 && t.fields[std::size_t(orderBy)].numeric();
}

// The table's record at `step` of its order.
int recordAt(const std::vector<int>& order, bool descending, std::size_t step)
{
    // Descending walks the same list from its end: with 5 records, step 0 reads index 4 and step 4
    // reads index 0. Equal values therefore come in reverse file order. `step` must be below
    // order.size(), or the subtraction wraps.
    return order[descending ? order.size() - 1 - step : step];
}

// Refers to text left in the table instead of copying it: bits holds the record number and length
// the field's index, unlike a Cell::Text, where they are offset and byte count.
Cell recordTextCell(int row, int col)
{
    Cell cell;
    cell.kind = Cell::RecordText;
    cell.bits = row;
    cell.length = std::uint32_t(col);
    return cell;
}

} // namespace

// The rows keep pointers to the column and order data that the table hands out, so they can be
// used only while the table keeps that data. One column that is neither numeric nor plain text
// refuses the whole query.
std::optional<OrderedRows> OrderedRows::of(const OrderedColumns& q, TableData& t)
{
    std::vector<int> fields;
    int orderBy = 0;
    if (!orderedFields(q, t, fields, orderBy)) return std::nullopt;
    OrderedRows rows;
    for (const int field : fields) {
        const FieldInfo& f = t.fields[std::size_t(field)];
        if (f.numeric()) {
            rows.columns_.push_back({field, &t.numbers(field)});
        } else if (plainTextField(t, field)) {
            // Taken now: the file may change while the rows are read.
            rows.columns_.push_back({field, nullptr, &t.texts(field)});
        } else {
            return std::nullopt;
        }
    }
    rows.order_ = &t.ascending(orderBy);
    rows.descending_ = q.descending;
    return rows;
}

int OrderedRows::recordOf(std::size_t row) const { return recordAt(*order_, descending_, row); }

void OrderedRows::fetchAhead(const Column& c, std::size_t row) const
{
    // Far enough for a fetch to arrive before its row is read; a text's
    // place is fetched twice as far ahead as its bytes, which it locates.
    constexpr std::size_t kRowsAhead = 16;
    // At row 100 a text column fetches the place for row 132 and the bytes for row 116, whose
    // place was fetched back at row 84. The hints do not change results, but the size checks are
    // needed because recordOf reads the order list.
    const std::size_t near = row + kRowsAhead, far = row + 2 * kRowsAhead;
    if (c.numbers) {
        if (near >= size()) return;
        const auto record = std::size_t(recordOf(near));
        __builtin_prefetch(&c.numbers->values[record]);
        __builtin_prefetch(&c.numbers->present[record]);
        return;
    }
    if (far < size()) c.texts->fetchPlace(recordOf(far));
    if (near < size()) c.texts->fetchBytes(recordOf(near));
}

// `column` is the position in the SELECT list, not the field's index in the table. Neither
// argument is checked, so `row` must be below size().
Cell OrderedRows::cell(std::size_t row, int column) const
{
    const Column& c = columns_[std::size_t(column)];
    fetchAhead(c, row);
    const int record = recordOf(row);
    if (!c.numbers) return recordTextCell(record, c.field);
    // As columnValue gives a numeric field.
    return c.numbers->present[std::size_t(record)] ? realCell(c.numbers->values[std::size_t(record)])
                                                   : Cell();
}

// Returns false, with `cells` and `text` untouched, when the fields do not fit. Reaching the limit
// still returns true, so the caller must look at overLimit; it is only ever set here, never
// cleared.
bool fillOrderedColumns(const OrderedColumns& q, TableData& t, BigArray<Cell>& cells, BigArray<char>& text,
                        std::size_t limit, bool& overLimit)
{
    std::vector<int> columns;
    int orderBy = 0;
    if (!orderedFields(q, t, columns, orderBy)) return false;

    const std::vector<int>& order = t.ascending(orderBy);
    std::vector<const TableData::NumberColumn*> numbers(t.fields.size(), nullptr);
    std::vector<bool> inRecord;
    for (const int col : columns) {
        inRecord.push_back(plainTextField(t, col));
        if (inRecord.back()) t.texts(col); // taken now: the file may change while the rows are read
    }
    std::string buffer;
    const std::size_t rowBytes = columns.size() * sizeof(Cell);
    for (std::size_t step = 0; step < order.size(); ++step) {
        // Tested before a row is begun, so `cells` always ends with a whole row.
        if (cells.size() * sizeof(Cell) + rowBytes + text.size() > limit) {
            overLimit = true;
            break;
        }
        const int row = recordAt(order, q.descending, step);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int col = columns[i];
            // Plain text goes in as a reference and adds nothing to `text`; other fields pass
            // through columnValue, and cellOf copies their text before `buffer` is used for the
            // next cell.
            if (inRecord[i])
                cells.push_back(recordTextCell(row, col));
            else
                cells.push_back(cellOf(columnValue(t, numbers[std::size_t(col)], row, col, buffer), text));
        }
    }
    return true;
}

// ---- Aggregates of one numeric column ---------------------------------------------

std::optional<ColumnAggregates> columnAggregates(const std::string& sql)
{
    using Item = ColumnAggregates::Item;
    Words w(sql);
    ColumnAggregates q;
    // Every name is the one column.
    const auto column = [&] {
        std::string name;
        if (!w.takeName(name)) return false;
        if (q.column.empty()) q.column = name;
        return sameName(name, q.column);
    };
    const auto aggregate = [&](const char* function) {
        return w.take(function) && w.take("(") && column() && w.take(")");
    };
    // ( ( "c" ) - AVG ( "c" ) )
    const auto deviation = [&] {
        return w.take("(") && w.take("(") && column() && w.take(")") && w.take("-") && aggregate("AVG") &&
               w.take(")");
    };
    static const std::array<std::pair<const char*, Item>, 5> kFunctions = {{{"MIN", Item::Min},
                                                                            {"MAX", Item::Max},
                                                                            {"COUNT", Item::Count},
                                                                            {"SUM", Item::Sum},
                                                                            {"AVG", Item::Avg}}};

    if (!w.take("SELECT")) return std::nullopt;
    do {
        // Only peeks with at(), because aggregate() takes the function's word itself.
        const auto function =
            std::find_if(kFunctions.begin(), kFunctions.end(), [&](const auto& f) { return w.at(f.first); });
        if (function != kFunctions.end()) {
            if (!aggregate(function->first)) return std::nullopt;
            q.items.push_back(function->second);
        } else {
            if (!deviation() || !w.take("*") || !deviation()) return std::nullopt;
            q.items.push_back(Item::SquaredDeviation);
        }
        // The alias is checked for form and then dropped; the description does not carry it.
        std::string alias;
        if (w.take("AS") && !w.takeName(alias)) return std::nullopt;
    } while (w.take(","));
    if (!w.take("FROM") || !w.takeTable(q.table)) return std::nullopt;
    if (w.take("WHERE")) {
        do {
            double value = 0;
            if (!column() || !w.take("<>") || !w.takeWholeNumber(value)) return std::nullopt;
            q.excluded.push_back(value);
        } while (w.take("AND"));
    }
    if (!w.done()) return std::nullopt;

    // The engine answers a lone MIN or MAX from an order, and a repeated one
    // is one aggregate for it: such lists are left to it. The column outside
    // an aggregate needs the row that MIN or MAX keeps.
    const auto count = [&](Item i) { return std::count(q.items.begin(), q.items.end(), i); };
    const bool deviationShown = count(Item::SquaredDeviation) > 0;
    if (count(Item::Min) > 1 || count(Item::Max) > 1) return std::nullopt;
    // Counts different aggregates, not items. AVG and the deviation share one kind since both need
    // the mean: MIN with a deviation makes 2 and passes, AVG with a deviation makes 1 and is
    // refused, and so is SUM listed twice.
    const int kinds = (count(Item::Min) > 0) + (count(Item::Max) > 0) + (count(Item::Count) > 0) +
                      (count(Item::Sum) > 0) + (count(Item::Avg) > 0 || deviationShown);
    if (kinds < 2) return std::nullopt;
    if (deviationShown && count(Item::Min) + count(Item::Max) == 0) return std::nullopt;
    return q;
}

// Appends one row, a cell for each item in list order, or returns false and appends nothing when
// the column is missing or not numeric.
bool fillColumnAggregates(const ColumnAggregates& q, TableData& t, BigArray<Cell>& cells)
{
    using Item = ColumnAggregates::Item;
    const int col = columnIndex(columnNames(t), q.column);
    if (col < 0 || !t.fields[std::size_t(col)].numeric()) return false;
    const TableData::NumberColumn& n = t.numbers(col);

    // The values in record order, as the engine adds them.
    double lowExcluded = std::numeric_limits<double>::infinity(), highExcluded = -lowExcluded;
    for (const double x : q.excluded) {
        lowExcluded = std::min(lowExcluded, x);
        highExcluded = std::max(highExcluded, x);
    }
    bool any = false;
    double low = 0, high = 0, sum = 0;
    std::int64_t count = 0;
    for (int row = 0; row < t.recordCount; ++row) {
        if (!n.present[std::size_t(row)] || t.deleted(row)) continue;
        const double v = n.values[std::size_t(row)];
        if (v >= lowExcluded && v <= highExcluded &&
            std::find(q.excluded.begin(), q.excluded.end(), v) != q.excluded.end())
            continue;
        // The first value sets both extremes. Starting from 0 instead would give a wrong maximum
        // for a column of negative numbers.
        if (!any) {
            low = high = v;
            any = true;
        } else {
            // The first of equal extremes stays.
            if (v < low) low = v;
            if (v > high) high = v;
        }
        sum += v;
        ++count;
    }

    const auto lastExtreme = std::find_if(q.items.rbegin(), q.items.rend(),
                                          [](Item i) { return i == Item::Min || i == Item::Max; });
    // The last MIN or MAX in the list decides which value the deviation uses. For 2, 4 and 9 the
    // mean is 5: after MIN , MAX the kept value is 9 and the result 16, after MAX , MIN it is 2
    // and the result 9.
    const double kept = lastExtreme != q.items.rend() && *lastExtreme == Item::Max ? high : low;
    const double mean = count > 0 ? sum / double(count) : 0;
    // When no value is left, COUNT gives 0 and the other items stay null cells.
    for (const Item item : q.items) {
        Cell c;
        switch (item) {
        case Item::Min:
            if (any) c = realCell(low);
            break;
        case Item::Max:
            if (any) c = realCell(high);
            break;
        case Item::Count: c = integerCell(count); break;
        case Item::Sum:
            if (count > 0) c = realCell(sum);
            break;
        case Item::Avg:
            if (count > 0) c = realCell(mean);
            break;
        case Item::SquaredDeviation:
            if (count > 0) c = realCell((kept - mean) * (kept - mean));
            break;
        }
        cells.push_back(c);
    }
    return true;
}

} // namespace bde::detail
