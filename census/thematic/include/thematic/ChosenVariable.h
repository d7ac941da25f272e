// The paint of the variable chosen in the variable window (`rea`), which its
// "Seleciona Variável" and the windows below the thematic layer run through
// the command table (`paintChosenVariable`, `paintCategoryMap`).
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

// The chosen row of the visible list checked and painted: a selection in
// view is painted instead; a numeric variable in the colour scheme in force,
// a categorical one by its categories.
void PaintChosenVariable(vcl::TObject* Sender);
// The current categorized variable painted, all categories or the chosen
// ones.
void PaintCategoryMap();

} // namespace census
