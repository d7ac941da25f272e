// The class rows of the painted map's legend, laid out for the number of
// classes from the stored limit texts and class colours: both legends (the
// legend window and the map window's legend box) show these rows.
#pragma once
#include "common/ClassLimits.h"

#include <QString>

#include <array>
#include <optional>

namespace census {

// The text of the last class's lower column.
inline constexpr const char* kLastClassText = "= ou >";

struct LegendRow {
    QString lower;
    QString upper;
    Colour colour = 0;
    bool shown = false;     // swatch and texts
    bool dashShown = false; // the "-" between them
};

struct LegendRows {
    std::array<LegendRow, 5> rows;
    bool lastClassTextShown = false; // row 5's "= ou >"
};

// `limits`: the nine limit texts (class 1 lower and upper .. class 4 lower
// and upper, class 5 lower); `colours`: the five class colours. The last
// class of `classCount` reads "= ou >" and its lower limit.
LegendRows LayOutLegendRows(const std::array<QString, 9>& limits, const std::array<Colour, 5>& colours,
                            int classCount);

// The selection colour for the ramp's first colour: `outlineStates` for the
// overlay of draw states 3 and 5, otherwise the legend swatch's (and states
// 1 and 2). Nothing for a ramp the table does not name: the colour stays.
std::optional<Colour> SelectionColour(Colour rampStart, bool outlineStates);

} // namespace census
