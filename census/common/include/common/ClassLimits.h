// The numeric thematic map's rules, as functions of values: special values,
// the texts of statistics and limits, the query texts, the class limits, the
// counts per class and the colours of the class-breaks renderer.
#pragma once
#include <maplt/layer.h>
#include <maplt/symbol.h>

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace census {

using Colour = std::uint32_t;                  // Windows colour value $00BBGGRR
using ClassLimits = std::array<double, 7>;     // used 1..6
using CountLimitArray = std::array<double, 6>; // used 1..5

// The fifteen codes that stand in numeric fields instead of a value,
// 99999999999999 down to 99999999999985, and their hundredths forms
// "999999999999.99" .. "999999999999.85".
const QStringList& SentinelTexts();
// The code values as numbers, in the same order: what the painters' column
// statistics leave out (the category map only the first).
const QList<double>& SentinelValues();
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

// The user's ranges as numbers: index n is Form18.Edit<n> (1..9).
using RangeValues = std::array<double, 10>;

// The classes of a numeric map: how many, the renderer's limits (`breaks`,
// used from index 1 to 6) and the limits that count the units per class
// (`countLimits`, used from index 1 to 5).
struct ClassLimitSet {
    int classCount = 5;
    ClassLimits breaks{};
    CountLimitArray countLimits{};
};

// What the class limits follow besides the values.
struct ClassLimitOptions {
    int decimals = 0;         // the variable's decimals flag; 0: values stored in hundredths
    bool userRanges = false;  // the user's ranges give the limits
    bool specialRows = false; // code values are present: two more limits enclose them
    RangeValues ranges{};     // the user's ranges
};

// The class counts of a map of several classes: two to five. A table of
// that many units takes one class per unit when the classes are automatic
// (AutomaticClassCount), and the last of that many automatic classes takes
// every unit the others did not.
constexpr int kMostClasses = 5;
bool IsMultiClassCount(int n);
// The class count automatic classes take when `asked` are asked for on a
// table of `unitCount` units: one class per unit on a table of two to five
// units, the count asked for on any other. The class-count menus say where
// it differs from the count asked for, and the limits are made for it.
int AutomaticClassCount(int asked, int unitCount);

// The class limits from the ascending stored values `sorted`; `count` is the
// number of units with a value. `inForce` gives the class count asked for
// and the limits in force: a limit the classes do not reach stays as it is.
// With fewer than ten units, no code values and automatic classes the class
// count is AutomaticClassCount's.
ClassLimitSet ComputeClassLimits(const std::vector<double>& sorted, int count,
                                 const ClassLimitOptions& options, ClassLimitSet inForce);
// The counting limits made to grow from class to class (by 2, or by 200 in
// hundredths; other decimals flags leave them).
CountLimitArray AdjustCountLimits(CountLimitArray limits, int decimals);

// Units per class (index 1..5) and outside the classes.
struct ClassCounts {
    std::array<int, 6> perClass{};
    int others = 0;
};

// The stored values `sorted` counted per class by the counting limits; the
// code values count outside the classes. With automatic classes the last
// class takes every unit the others did not.
ClassCounts CountByLimits(const std::vector<double>& sorted, const CountLimitArray& limits, int classCount,
                          bool userRanges);
// Stored values counted into the user's ranges: each into the first class
// whose bounds hold it; past the ranges into the last class (code values
// outside the classes). One class counts only what its bounds hold.
ClassCounts CountIntoRanges(const std::vector<double>& values, const RangeValues& ranges, int classCount,
                            int decimals);

// The class colour of each swatch after the renderer is coloured.
struct Swatches {
    std::array<maplt::TColor, 6> colour{}; // index 1..5
    int shown = 0;                         // swatches written
};

// How the class-breaks renderer is coloured.
struct RendererStyle {
    int classCount = 5;
    ClassLimits breaks{};
    bool specialRows = false;
    bool outline = false;
    int diverging = 0; // 0: the ramp; 1 or 2: a diverging scheme
    Colour rampStart = 0;
    Colour rampEnd = 0;
    bool categorical = false; // the variable's type flag is "c"
};

// The renderer's number of breaks for a class count.
int RendererBreakCount(int classCount, bool specialRows);
// The break count, breaks, outlines and colours of a renderer, all from the
// one class count of the style (the count in force after the limits); returns
// the legend swatches.
Swatches ColourRenderer(maplt::ClassBreaksRenderer& renderer, const RendererStyle& style);

} // namespace census
