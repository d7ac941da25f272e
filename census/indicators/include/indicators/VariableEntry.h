// The level entry over a window's four lists (the toolbar's "Seleciona
// Variável" and "Importar arquivo externo", bound by census/app to their
// controls of the toolbar window): the level and year lists filled
// and preselected, the level's main table made the map's only layer, the
// painted map's state cleared. Every refusal is found first and changes
// nothing.
#pragma once
#include "common/Commands.h"
#include "common/LevelCaptions.h"

#include <functional>

namespace vcl {
class TObject;
} // namespace vcl

namespace census {

class TForm1;

// Runs the level entry on `lists`. `beforeChanges` runs once the checks
// have passed, before the first change (the toolbar closes the previous
// map's windows there). False after the refusal's message.
bool RunLevelEntry(const LevelEntryLists& lists, CaptionVariant variant,
                   const std::function<void()>& beforeChanges = {});

// "Seleciona Variável": a new choice of variable for the level of the
// current data, in the variable query window.
void SpeedButton13Click(TForm1& form, vcl::TObject* Sender);
// "Importar arquivo externo": the level entry of the import window, then
// the data chooser and the import window.
void SpeedButton48Click(TForm1& form, vcl::TObject* Sender);

} // namespace census
