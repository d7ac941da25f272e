#pragma once
// Rules of the COLLADA material import, as functions of values.
#include <array>
#include <optional>
#include <string>

namespace collada {

using Rgba = std::array<float, 4>;

// The opacity of a common-profile effect: 1 - (t.r + t.g + t.b) / 3 x a for
// the "transparent" colour t and the "transparency" value a, clamped to 0..1.
float opacityOf(const Rgba& transparent, float transparency);

// A boolean written as text: a decimal integer (non-zero is true), else
// "true" or "false" in any case, blanks around ignored; none for other text.
std::optional<bool> booleanText(const std::string& text);

// The colours primitives without a usable material get, in turn.
constexpr int kPaletteSize = 8;
Rgba paletteColour(int index);
// The next palette colour of the process: the counter moves first, so the
// first colour handed out is blue; it is never reset.
Rgba nextPaletteColour();

} // namespace collada
