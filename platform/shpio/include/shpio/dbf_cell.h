#pragma once
// The cells of a dBASE record read by one rule, for every reader of the
// tables (the database layer and the map layers): blanks trimmed the same
// way and numbers read by one parser, so that one cell has one value
// wherever it is shown.
#include <string_view>

namespace shpio {

// A cell's bytes without the blanks (and the NULs some writers pad with) at
// its end.
std::string_view trimCellEnd(std::string_view cell);
// The same at both ends.
std::string_view trimCell(std::string_view cell);

// The number a cell holds. Blanks and NULs around it are padding; what is
// left is an optional sign, digits with at most one decimal separator, a
// point or a comma ("1,5" is 1.5), and an optional exponent ("1.5E+03").
// The value must be finite. Anything else holds no number and gives false
// with `out` unchanged: an empty cell, blanks inside ("1 234"), the
// overflow mark "*****", "inf", "nan", two separators, a number too large
// for a double.
bool parseCellNumber(std::string_view cell, double& out);

} // namespace shpio
