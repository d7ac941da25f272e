// The steps of the selection that its windows and the toolbar's selection
// commands share, below both: the list of the selected-items window, which
// the marking and the clearing of a selection empty with the selection
// sheet's, and the selection table shown.
#pragma once

namespace vcl {
class TStringGrid;
} // namespace vcl

namespace census {

// The list of the selected-items window (`Form47`'s StringGrid7): made
// known by the window while it exists (null otherwise).
vcl::TStringGrid* SelectedItemsList();
void SetSelectedItemsList(vcl::TStringGrid* list);

// The selection table: the table of the chosen categories on a category
// map, else the table of the selected items; in help mode its topic only.
void ShowSelectionTable();

} // namespace census
