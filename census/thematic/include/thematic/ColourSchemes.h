// The colour schemes of the thematic map: four two-colour ramps and two
// diverging schemes, each with or without an outline.
#pragma once
#include <vcl/classes.h>

#include <cstdint>

namespace census {

struct ColourScheme {
    int outline;         // OutlineOn
    int diverging;       // DivergingScheme (0 a ramp)
    std::uint32_t start; // ramp colours (ramps only)
    std::uint32_t end;
};

// Stores the scheme and repaints the current variable in it: checks the
// user's ranges first, then resets the inserted layers, removes every layer
// and runs the numeric or the categorical painter.
void PaintInScheme(const ColourScheme& scheme, vcl::TObject* Sender);
// Repaints in the scheme now in force (the select-variable command's road);
// false when the remembered ramp is none of the four.
bool PaintInCurrentScheme(vcl::TObject* Sender);

// The colour menus of the toolbar window: the pop-up of "Altera Cor do
// Cartograma " (PopupMenu1) and the group "Altera cor do cartograma " of the
// main menu, six groups of "com contorno" / "sem contorno" each, bound to
// the twelve schemes. Made once.
void BuildColourMenus();

} // namespace census
