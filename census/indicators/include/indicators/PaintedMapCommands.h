// The toolbar's commands that need a painted map, which the indicator
// window and the indicator sheet turn off when they leave the map behind.
#pragma once

namespace census {

// The toolbar's commands that need a painted map or a selection turned
// off, the selection emptied and the map's selection panel hidden.
void DisablePaintedMapCommands();

} // namespace census
