// Rules of the indicator sheet's chart command without window code: the
// checks of the selected block, the chart window's text table, the series'
// values (a "-" cell leaves its point without a value), the value axis as
// the command computes it, the point keys and labels and the series'
// legends taken from the variable descriptions and the indicator names.
#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace f1book {
class TF1Book;
} // namespace f1book

namespace census {

// The selected block: columns c1..c2, rows r1..r2 of the sheet.
struct SheetBlock {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    int series() const { return c2 - c1 + 1; }
    int points() const { return r2 - r1 + 1; }
};

// What the command reads of one sheet cell: its text as shown and its
// number when it holds one (a number or a formula giving a number).
struct ChartSheetCell {
    QString text;
    std::optional<double> number;
};
using ChartCellReader = std::function<ChartSheetCell(int row, int col)>;
// The cells of a spreadsheet as the chart commands read them.
ChartCellReader SheetChartCells(const f1book::TF1Book* sheet);

// The number a cell stands for: its own number, else its text read with the
// comma as decimal separator (blanks between digit groups ignored).
std::optional<double> ChartCellNumber(const ChartSheetCell& cell);
// The label of the special-code line (codigos.txt: characters 17-186,
// trimmed) that equals `text`; none for an empty label.
std::optional<QString> SpecialCodeLabel(const QString& text, const QStringList& specialLines);

// The right-most column a chart may take (L) and the left-most (C).
constexpr int kChartFirstColumn = 3;
constexpr int kChartLastColumn = 12;
// The chart's title slot the command sets, and the text it gets.
constexpr int kChartTitleSlot = 3;
inline const QString kChartTitleText = QStringLiteral(" ");

// The refusals checked before the chart window's memo is shown: a block
// ending in column 1, and a "-" in column 9 or 10 when the block ends there.
std::optional<QString> ChartColumnRefusal(const SheetBlock& block, const ChartCellReader& cell);

// The refusals of the block itself: its place on the sheet, then cell by
// cell (row by row) a categorized variable, a special code's label, an
// empty cell, or a text that is no number.
std::optional<QString> ChartBlockRefusal(const SheetBlock& block, const ChartCellReader& cell,
                                         bool categorized, const QStringList& specialLines);

// The value axis as the command computes it: the largest value + 10 at the
// top, 0 at the bottom (the smallest - 1 when it is negative), a step of the
// largest / 10 (the chart control replaces a step it cannot draw).
struct ChartAxis {
    double min = 0, max = 0, step = 0;
};
ChartAxis SelectionChartAxis(double largest, double smallest);

// The chart as the command builds it from an accepted block.
struct SelectionChart {
    // The chart window's text table: P + 1 rows of C + 2 columns; column 1
    // the item labels, columns 2.. the selected columns, row 0 the headings.
    std::vector<QStringList> grid;
    // [series][point]; NaN where the cell holds nothing to chart ("-").
    std::vector<std::vector<double>> values;
    ChartAxis axis;
    QStringList keyTexts;            // per point: "1", "2", ...
    QStringList pointLabels;         // per point: the item's label (may be empty)
    QStringList seriesLegend;        // per series; empty: no legend
    QString title = kChartTitleText; // the chart's title slot 3
};

// The variable descriptions (`Tfind.Label8`-`Label12`) and the indicator
// names of the legend window, by slot 1..5 (index 0..4).
struct ChartLegendSources {
    std::array<QString, 5> variableDescriptions;
    std::array<QString, 5> indicatorNames;
};

// A series' legend from its trimmed heading: "Variável k" takes variable
// description k, "Resultk" indicator name k (the heading itself when that
// is empty); any other heading gets none.
QString ChartSeriesLegend(const QString& heading, const ChartLegendSources& sources);

SelectionChart BuildSelectionChart(const SheetBlock& block, const ChartCellReader& cell,
                                   const ChartLegendSources& sources);

} // namespace census
