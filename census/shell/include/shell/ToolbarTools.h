// The rules and shared steps of the toolbar's tools: the level refusals,
// the profile-window sweep, the map cursor and the distance read-out.
#pragma once
#include <QString>

namespace census {

// Map cursors of the tools (the program's own cursor numbers).
constexpr int kPanCursor = -31;
constexpr int kPointingCursor = -28;

// The profile and selected-items windows never stay open over a new tool:
// the selected items hidden, then the profile windows put away (the command
// table's hideSelectedItems and hideProfileWindows).
void ProfileWindowSweep();

// The message of the tools that do not apply to one unit, the country or
// the Federal District; empty when the tool may run.
QString LevelRefusal(int unitCount, const QString& geoFileName);
// Shows that message; true when the tool is refused.
bool RefusedForLevel();

// The map window's pointer set to `cursor`.
void SetMapCursor(int cursor);
// The distance read-out of the toolbar hidden.
void HideDistanceReadout();

// The sector tools, the globe viewer and the indicator, with their menu
// items, switched together (on when no layer is inserted).
void SetDataChooserEntries(bool enabled);
// The commands that need a painted map, off; the ones of the data chooser on.
void DisableMapCommandsEnableChooser();

} // namespace census
