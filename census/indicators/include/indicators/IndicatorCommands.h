// The toolbar's indicator commands, "Calcula Indicador" (and the
// "Ferramentas" menu's "Calcula indicador", which clicks the button) and
// "importa indicador", bound by census/app to their buttons of the toolbar
// window.
#pragma once

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// The level of the map's first layer checked, the indicator window's level
// and year lists filled, the level's main table made the current data set,
// the previous indicator and map put away, and the indicator window shown.
void SpeedButton5Click(TForm1& form, vcl::TObject* Sender);
// "importa indicador": the level's indicator sheet (`xls_<level>.xls`, in
// the data folder or else the application folder) read into the indicator
// window's sheet; a missing or unreadable sheet is reported.
void SpeedButton42Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
