// Two query shapes that the painters run on large tables, answered from the
// table's parsed columns instead of the engine's row-by-row walk. The engine
// still prepares every query (its column names and errors stay its own);
// the recognisers read its translated text, and a fill gives exactly the
// cells the engine's walk would give, or false (nothing added) when the query
// turns out not to be such a one.
#pragma once

#include "column_values.h"
#include "dbf_file.h"

#include <optional>
#include <string>
#include <vector>

namespace bde::detail {

// A query that only lists columns of one table in the order of one of them
// ("SELECT "a" , "b" FROM t1 ORDER BY "c" DESC", as translated): no
// conditions, expressions, grouping or limits.
struct OrderedColumns {
    std::string table;
    std::vector<std::string> columns;
    std::string orderBy;
    bool descending = false;
};

std::optional<OrderedColumns> orderedColumns(const std::string& sql);

// The rows of `q` straight from the table's sorted list, as the engine would
// step them, each cell made when it is read: numeric fields from the
// table's parsed column, plain text fields from its text column
// (Cell::RecordText), both taken when the rows are made, so the rows must
// keep the table. Queries that list other fields (logical, date) have their
// texts written out instead (fillOrderedColumns).
class OrderedRows {
public:
    // None when `q` names a field the table lacks, does not order by a
    // numeric one, or lists a field that is neither numeric nor plain text.
    static std::optional<OrderedRows> of(const OrderedColumns& q, TableData& t);

    std::size_t size() const { return order_->size(); }
    int columnCount() const { return int(columns_.size()); }
    Cell cell(std::size_t row, int column) const;

private:
    OrderedRows() = default;

    const std::vector<int>* order_ = nullptr; // kept by the table
    bool descending_ = false;
    struct Column {
        int field = 0;
        const TableData::NumberColumn* numbers = nullptr; // numeric fields
        const TableData::TextColumn* texts = nullptr;     // text fields
    };
    std::vector<Column> columns_;

    int recordOf(std::size_t row) const;
    // Rows are read in order, their records in no order: the column's
    // values of the records some rows ahead of `row` are fetched now, so
    // that reading them does not wait on memory.
    void fetchAhead(const Column& c, std::size_t row) const;
};

// The rows of `q` written out as OrderedRows gives them, texts of logical
// and date fields into `text`; false (nothing added) when the query names
// a field the table lacks or does not order by a numeric one. `overLimit`
// when the rows would pass `limit` bytes.
bool fillOrderedColumns(const OrderedColumns& q, TableData& t, BigArray<Cell>& cells, BigArray<char>& text,
                        std::size_t limit, bool& overLimit);

// A query of aggregates over one numeric column of one table, as the
// statistics texts write it: MIN, MAX, COUNT, SUM and AVG of the column and
// the squared deviation "(("c") - AVG("c")) * (("c") - AVG("c"))", each with
// an optional name, and optionally conditions "c" <> integer joined by AND.
struct ColumnAggregates {
    enum class Item { Min, Max, Count, Sum, Avg, SquaredDeviation };
    std::string table, column;
    std::vector<Item> items;
    std::vector<double> excluded; // the numbers of the conditions
};

std::optional<ColumnAggregates> columnAggregates(const std::string& sql);

// The one row of `q`. The engine's aggregates: the values in record order
// (deleted records, blanks and excluded values left out), sum and mean as
// it adds them, null for not-a-number; the column outside an aggregate takes
// the value of the row the last of MIN and MAX in the list took.
bool fillColumnAggregates(const ColumnAggregates& q, TableData& t, BigArray<Cell>& cells);

} // namespace bde::detail
