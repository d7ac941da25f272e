// Find an item by name and the selected items: the toolbar's entries
// ("Seleciona Unidade Geográfico", the pop-up of the multiple selections,
// the level-group selection) and the painting of the selected units on the
// map. census/app binds the buttons.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// "Seleciona Unidade Geográfico": pending selections painted first, then
// the find-by-name window (refused for the levels without units to find).
void SpeedButton4Click(TForm1& form, vcl::TObject* Sender);
// "Seleciona Várias Unidades Geográficos": the pop-up of the multiple
// selections, refused on maps with inserted layers.
void SpeedButton6Click(TForm1& form, vcl::TObject* Sender);
// The level-group window.
void SpeedButton14Click(TForm1& form, vcl::TObject* Sender);
// The selected units marked on the map; a list no code of which is on the
// map is cleared with a message.
void SpeedButton7Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
