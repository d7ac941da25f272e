// Rules of the item sheets' chart command without window code: the block
// and cell checks of `TForm4`/`TForm13` (the painted items and the selected
// items) and of `TForm8` (one item's variables), the points the chart takes
// (empty and "-" value cells give none), their labels, the value axis and
// the chart's title.
#pragma once
#include "common/IndicatorChartRules.h"
#include "common/ItemSheetRules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace census {

// Where a sheet keeps what the chart takes: the label and value columns,
// the first item row, the longest point label, and whether each value cell
// must begin with a digit or "-".
struct ItemChartLayout {
    int labelColumn = 2;
    int valueColumn = 3;
    int firstRow = 9;
    int labelChars = 199;
    bool numberTest = false;
};
ItemChartLayout ItemChartLayoutOf(ItemSheetKind kind);

// What the checks and labels read of the program's state.
struct ItemChartInputs {
    // `TForm4`/`TForm13`: the painted variable is categorized.
    bool categorized = false;
    // `TForm8`: the category chooser's lines (a category's name in
    // characters 7-106).
    QStringList categoryLines;
    // The lines of codigos.txt (a special value's label in characters 17-186).
    QStringList specialLines;
    // `TForm4`/`TForm13`: the labels come from the code column.
    bool codeLabels = false;
    QString title;
};

// Whether a level's item names repeat the municipality's name, so that the
// code labels the points: a code-named level key of 7 characters, or one
// whose 8th character is "R" or "A".
bool ItemChartLabelsFromCodes(const QString& geoFileName);

// The title of the painted items' chart: lines 1 to 5 of the map's variable
// caption joined, cut to 110 characters.
QString ItemsChartTitle(const QStringList& captionLines);
// The title of one item's chart: its name upper-cased and the level caption.
QString ItemInfoChartTitle(const QString& itemName, const QString& levelCaption);

// The first refusal of the block: its place on the sheet, then row by row
// each value cell (categorized variable, special code, a cell that is no
// number, an empty first cell). None: the block can be charted.
std::optional<QString> ItemChartRefusal(ItemSheetKind kind, const SheetBlock& block,
                                        const ChartCellReader& cell, const ItemChartInputs& in);

// The chart of an accepted block: one series with a point per value cell
// that is neither empty nor "-", in row order.
SelectionChart BuildItemChart(ItemSheetKind kind, const SheetBlock& block, const ChartCellReader& cell,
                              const ItemChartInputs& in);

} // namespace census
