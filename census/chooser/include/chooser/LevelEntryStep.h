// The level entry over a window's four lists (the variable query's and the
// import window's, from the toolbar's "Seleciona Variável" and "Importar
// arquivo externo"): the level and year lists filled and preselected, the
// level's main table made the map's only layer, the painted map's state
// cleared. Every refusal is found first and changes nothing.
#pragma once
#include "common/LevelCaptions.h"

#include <functional>

namespace vcl {
class TComboBox;
class TFileListBox;
} // namespace vcl

namespace census {

// The four lists of a window that the level entry fills: the catalogue
// files, the level captions, their level keys and the year codes.
struct LevelEntryLists {
    vcl::TFileListBox* files = nullptr;
    vcl::TComboBox* levels = nullptr;
    vcl::TComboBox* keys = nullptr;
    vcl::TComboBox* years = nullptr;
};

// Runs the level entry on `lists`. `beforeChanges` runs once the checks
// have passed, before the first change (the toolbar closes the previous
// map's windows there). False after the refusal's message.
bool RunLevelEntry(const LevelEntryLists& lists, CaptionVariant variant,
                   const std::function<void()>& beforeChanges = {});

} // namespace census
