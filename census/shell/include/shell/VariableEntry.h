// The level entry over a window's four lists (the toolbar's "Seleciona
// Variável" and the outside-file import): the level and year lists filled
// and preselected, the level's main table made the map's only layer, the
// painted map's state cleared. Every refusal is found first and changes
// nothing.
#pragma once
#include "common/Commands.h"
#include "common/LevelCaptions.h"

#include <functional>

namespace census {

// Runs the level entry on `lists`. `beforeChanges` runs once the checks
// have passed, before the first change (the toolbar closes the previous
// map's windows there). False after the refusal's message.
bool RunLevelEntry(const LevelEntryLists& lists, CaptionVariant variant,
                   const std::function<void()>& beforeChanges = {});

} // namespace census
