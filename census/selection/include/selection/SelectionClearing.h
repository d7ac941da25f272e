// Clearing a selection, which the toolbar's selection commands and the
// code-key window run: everything cleared, or the read-back of a selection
// file that matched no item of the map.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

// "Limpa seleção": the group choice, the lists, counts and marks emptied,
// the map drawn again without the selection.
void ClearSelection(vcl::TObject* Sender);
// A read-back no code of which is on the map: the lists and counts
// emptied, the selection tools off, the message.
void ClearUnmatchedSelection();

} // namespace census
