// The rules and shared steps of the toolbar's map tools: the level refusals,
// the profile-window sweep, the Zoom- step and the place-name layers.
#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace census {

// Map cursors of the tools (the program's own cursor numbers).
constexpr int kPanCursor = -31;
constexpr int kPointingCursor = -28;

// The profile and selected-items windows never stay open over a new tool:
// Form47 hidden, then the profile windows put away (the command table's
// hideProfileWindows).
void ProfileWindowSweep();

// The message of the tools that do not apply to one unit, the country or
// the Federal District; empty when the tool may run.
QString LevelRefusal(int unitCount, const QString& geoFileName);
// Shows that message; true when the tool is refused.
bool RefusedForLevel();

// One Zoom- from `zoomLevel`: level 0 shows the full extent; above it the
// level drops by one and the last zoom rectangle grows 1.5 times.
struct ZoomOutStep {
    double level;
    bool enlarge; // false: the full extent
};
ZoomOutStep NextZoomOut(double zoomLevel);

// A place-name layer: an inserted file whose name without its extension
// ends in "toponimia".
bool IsToponymLayerPath(const QString& path);
// The insertion indexes of the place-name layers among `insertedPaths`.
std::vector<int> ToponymLayerIndexes(const QStringList& insertedPaths);

// The sector tools, the globe viewer and the indicator, with their menu
// items, switched together (on when no layer is inserted).
void SetDataChooserEntries(bool enabled);

} // namespace census
