// What the two painters and the select-variable command share: the field
// the renderer classifies, the sheets they fill, and the commands that
// follow the kind of the mapped variable.
#pragma once
#include <f1book/tf1book.h>
#include <maplt/layer.h>

#include <QString>

namespace census {

// The items sheet both painters fill: its items from this row on, the value
// in this column.
constexpr int kFirstItemRow = 9;
constexpr int kItemValueColumn = 3;

// The layer field the renderer classifies, by VariableSource; empty when the
// source names none. Raises EMapError when the layer lacks it.
QString RendererField(const maplt::MapLayer& layer);
// Empties a sheet the painters write (all rows and columns).
void ClearSheet(f1book::TF1Book* sheet);
// Makes room for `lastRow` rows: the sector levels have far more items than
// a sheet's usual 16,384 rows.
void FitSheetRows(f1book::TF1Book* sheet, int lastRow);

// The value sheet of the variable window (`rea`) filled with the painted
// items' codes and value texts from the items sheet, one row per item from
// row 1 (the globe viewer's export reads it).
void FillValueSheet(int rows);

// The toolbar's commands for a numeric variable (statistics, percentiles,
// ranges, unit value) on with `numeric`, those for a categorical one
// (choosing categories) on without it.
void EnableVariableKindCommands(bool numeric);

} // namespace census
