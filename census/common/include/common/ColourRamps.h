// The colour schemes of the thematic map as values: four two-colour ramps
// and two diverging schemes, each with or without an outline, and the
// colours they give the classes and the categories.
#pragma once
#include <maplt/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace census {

struct ColourScheme {
    int outline;         // OutlineOn
    int diverging;       // DivergingScheme (0 a ramp)
    std::uint32_t start; // ramp colours (ramps only)
    std::uint32_t end;

    bool operator==(const ColourScheme&) const = default;
};

// The number of two-colour ramps; ramps are numbered 1..kRampCount.
constexpr int kRampCount = 4;
// Ramp `number` (1..kRampCount), with or without an outline.
ColourScheme RampScheme(int number, int outline);
// Diverging scheme `number` (1 or 2), with or without an outline.
ColourScheme PaletteScheme(int number, int outline);
// The scheme in force from its stored parts (DivergingScheme, OutlineOn,
// RampStartColor): the diverging one, or the ramp that starts at
// `rampStart`; none when that colour starts no ramp. An outline other than 1
// is none.
std::optional<ColourScheme> SchemeInForce(int diverging, int outline, std::uint32_t rampStart);

// The five colours of the diverging schemes.
const std::array<maplt::TColor, 5>& DivergingPalette();
// The category palette: 81 colours, repeated for further categories.
const std::vector<maplt::TColor>& CategoryPalette();
// Colour `i` of `n` on the straight ramp from `start` to `end` (channels cut,
// not rounded).
maplt::TColor RampColour(maplt::TColor start, maplt::TColor end, int i, int n);
// The colours of `n` categories: the category palette with a diverging
// scheme, else the ramp from `start` to `end`.
std::vector<maplt::TColor> CategoryColours(int n, int diverging, maplt::TColor start, maplt::TColor end);

} // namespace census
