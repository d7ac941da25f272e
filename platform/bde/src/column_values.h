// What the engine sees of a dBASE table: the names of its columns and the
// value of one column of one record; and the cells of a query's result.
#pragma once

#include "dbf_file.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bde::detail {

// One result value: a number or a slice of the text arena.
struct Cell {
    enum Kind : std::uint8_t { Null = 0, Integer = 1, Real = 2, Text = 3 };
    std::int64_t bits = 0;    // double, integer or text offset
    std::uint32_t length = 0; // text length
    std::uint8_t kind = Null;

    bool isText() const { return kind == Text; }
};

inline Cell integerCell(std::int64_t v)
{
    Cell c;
    c.kind = Cell::Integer;
    c.bits = v;
    return c;
}

// A real result as the engine gives it: not-a-number is null.
inline Cell realCell(double v)
{
    Cell c;
    if (std::isnan(v)) return c;
    c.kind = Cell::Real;
    std::memcpy(&c.bits, &v, sizeof v);
    return c;
}

// The engine's names of a table's columns: the fields' names; names a query
// could never reach (empty, repeated, odd characters) still get a column, so
// that positions stay right.
std::vector<QString> columnNames(const TableData& data);

// The column the engine calls `name` (in any case); -1 when none.
int columnIndex(const std::vector<QString>& names, const std::string& name);

// One column of one record as the engine sees it: null, an integer, a real
// or a text (UTF-8, in the record itself when `stable`, else in `buffer`).
struct ColumnValue {
    enum class Kind { Null, Integer, Real, Text } kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    const char* text = nullptr;
    int length = 0;
    bool stable = false;
};

// True when `col` is a text field whose value columnValue takes from the
// record as it stands (neither number, logical nor date).
bool plainTextField(const TableData& t, int col);

// `numbers` caches the column's parsed numbers (set on first use). A record
// of a file cut short since raises EDatabaseError.
ColumnValue columnValue(TableData& t, const double*& numbers, int row, int col, std::string& buffer);

} // namespace bde::detail
