/*
 * Sets the map window's press handler to the map tools' function.
 */
#include "app/MapWindowBindings.h"

#include "maptools/MapTools.h"
#include "shell/Unit7.h"

namespace census {

void BindMapWindowCommands(TForm7& form) { form.MapPress = MapLT1MouseDown; }

} // namespace census
