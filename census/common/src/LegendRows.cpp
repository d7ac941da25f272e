/*
 * Fills the five legend rows from class limits and colours, and picks a selection colour to go
 * with a ramp's start colour.
 */
#include "common/LegendRows.h"

#include <algorithm>

namespace census {

LegendRows LayOutLegendRows(const std::array<QString, 9>& limits, const std::array<Colour, 5>& colours,
                            int classCount)
{
    LegendRows l;
    const int n = std::clamp(classCount, 1, 5);
    for (int r = 0; r < 5; ++r) {
        LegendRow& row = l.rows[size_t(r)];
        row.lower = r < 4 ? limits[size_t(2 * r)] : QString::fromLatin1(kLastClassText);
        row.upper = r < 4 ? limits[size_t(2 * r + 1)] : limits[8];
        row.colour = colours[size_t(r)];
        row.shown = r < n;
        row.dashShown = r == 0 || r < n;
    }
    // The last class runs from its lower limit up.
    if (n >= 2 && n <= 4) {
        // With n = 3, row 2 holds limits[4] and limits[5]. Its lower limit must move to the upper
        // text before the fixed text overwrites it.
        LegendRow& last = l.rows[size_t(n - 1)];
        last.upper = last.lower;
        last.lower = QString::fromLatin1(kLastClassText);
    }
    l.lastClassTextShown = n == 5;
    return l;
}

// Empty for a start colour not listed; the flag matters for 0xE3E3FF only.
std::optional<Colour> SelectionColour(Colour rampStart, bool outlineStates)
{
    switch (rampStart) {
    case 0xFFFF00: return Colour(0x00FFFF);
    case 0x80FFFF: return Colour(0xFF0000);
    case 0x80FF80: return Colour(0x0000FF);
    case 0xE3E3FF: return Colour(outlineStates ? 0x0000FF : 0xFF0000);
    default: return std::nullopt;
    }
}

} // namespace census
