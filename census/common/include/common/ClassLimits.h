// The numeric thematic map's business rules: special values, the texts of
// statistics and limits, the query texts, the class limits, the counts per
// class and the colours of the class-breaks renderer. They work on the
// program's shared state, as the painter does.
#pragma once
#include <f1book/tf1book.h>
#include <maplt/layer.h>
#include <maplt/symbol.h>

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace census {

using Colour = std::uint32_t;                  // Windows colour value $00BBGGRR
using ClassLimits = std::array<double, 7>;     // used 1..6
using CountLimitArray = std::array<double, 6>; // used 1..5

// The classes of a numeric map: how many, the renderer's limits (breaks,
// 1..6) and the limits that count the units per class (1..5).
struct ClassLimitSet {
    int classCount = 5;
    ClassLimits breaks{};
    CountLimitArray countLimits{};
};

// Units per class (index 1..5) and outside the classes.
struct ClassCounts {
    std::array<int, 6> perClass{};
    int others = 0;
};

// The fifteen codes that stand in numeric fields instead of a value,
// 99999999999999 down to 99999999999985, and their hundredths forms
// "999999999999.99" .. "999999999999.85".
const QStringList& SentinelTexts();
const QStringList& SentinelHundredthsTexts();
bool IsSentinelText(const QString& text);
constexpr double kSpecialLow = 99999999999985.0;
constexpr double kSpecialHigh = 100000000000000.0;

// A row that stands for no value: a code value, or an item code with "0000"
// in characters 3 to 6.
bool IsSpecialRow(const QString& code, const QString& valueText);

// A number cut (not rounded) to two decimals.
double CutTwoDecimals(double x);
// The two-decimal text of a limit, comma decimal separator, cut.
QString TwoDecimalText(double x);

// The statistics query: minimum, maximum and count (or, `withMean`, also sum,
// mean and the row's squared deviation) of `field` in `table`, without the
// code values.
QStringList StatisticsQueryLines(const QString& field, const QString& table, bool withMean);
// The rows of `table` in ascending order of `field`: code, name, value.
QStringList OrderedValueQueryLines(const QString& field, const QString& table);

// The user's ranges as numbers: index n is Form18.Edit<n> (1..9).
using RangeValues = std::array<double, 10>;

// The class limits (ClassBreaks) and the limits that count units per class
// (CountLimits) from SortedValueTexts. `count` is the number of units with a
// value. May change ClassCount (few units, automatic classes).
void ComputeClassLimits(int count, const RangeValues& ranges);
// Makes the counting limits grow from class to class.
void AdjustCountLimits();
// Counts the entries of SortedValueTexts per class and outside the classes.
void CountByLimits();
// Counts one row into the user's ranges (with UserRangesOn).
void CountIntoRanges(double value, const RangeValues& ranges);

// The class colour of each swatch after the renderer is coloured.
struct Swatches {
    std::array<maplt::TColor, 6> colour{}; // index 1..5
    int shown = 0;                         // swatches written
};

// Breaks, outlines and colours of a renderer whose BreakCount is set, from
// ClassBreaks, ClassCount, SpecialRowsPresent, OutlineOn, DivergingScheme,
// the ramp colours and VariableTypeFlag; returns the legend swatches.
Swatches ColourRenderer(maplt::ClassBreaksRenderer& renderer);
// The renderer's number of breaks for the class count in force.
int RendererBreakCount();
// The layer field the renderer classifies, by VariableSource; empty when the
// source names none. Raises EMapError when the layer lacks it.
QString RendererField(const maplt::MapLayer& layer);
// Empties a sheet the painters write (all rows and columns).
void ClearSheet(f1book::TF1Book* sheet);
// Makes room for `lastRow` rows: the sector levels have far more items than
// a sheet's usual 16,384 rows.
void FitSheetRows(f1book::TF1Book* sheet, int lastRow);

// The five colours of the diverging schemes.
const std::array<maplt::TColor, 5>& DivergingPalette();

} // namespace census
