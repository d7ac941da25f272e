// The map window's events whose work belongs to a feature layer, bound here
// so the shell never names it: a press on the map runs the map tools.
#pragma once

namespace census {

class TForm7;

// Binds the map window's press on the map to the map tools.
void BindMapWindowCommands(TForm7& form);

} // namespace census
