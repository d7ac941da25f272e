// The toolbar's census-sector tools (the sector map and the sector
// description, by a map click or by the sector's code) and the municipality
// profile tool: free functions of the map tools, bound to the toolbar's
// buttons and menu items by census/app.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// The sector description's pop-up under its button ("Seleção pelo mapa",
// "Seleção pelo código"), made on the toolbar window as its PopupMenu5.
void BuildSectorMenu(TForm1& form);

// Both sector-description windows closed when shown.
void CloseSectorWindows();

void SpeedButton31Click(TForm1& form, vcl::TObject* Sender); // sector map
void SpeedButton33Click(TForm1& form, vcl::TObject* Sender); // sector description
void mapa1Click(TForm1& form, vcl::TObject* Sender);         // the description by a map click
void cdigo1Click(TForm1& form, vcl::TObject* Sender);        // the description by the sector's code
void SpeedButton34Click(TForm1& form, vcl::TObject* Sender); // municipality profile

} // namespace census
