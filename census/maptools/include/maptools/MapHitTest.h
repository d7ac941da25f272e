// The hit test of the map window's click tools: the item of a layer under a
// press on the map.
#pragma once
#include <maplt/map.h>

#include <memory>
#include <optional>

namespace census {

class TForm7;

// How near a press must fall to an item, in pixels of the map.
constexpr int kMapHitTolerancePixels = 10;

// The values of the feature of `layer` under (X, Y), flashed, with
// ClickedItemCode set; no value when `layer` is null, an empty list when
// nothing is there. `hit`, when given, receives the feature (invalid when
// nothing is there).
std::optional<maplt::Strings> MapHitTest(TForm7& form, const std::shared_ptr<maplt::MapLayer>& layer, int X,
                                         int Y, maplt::Feature* hit = nullptr);

} // namespace census
