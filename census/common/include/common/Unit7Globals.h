// Globals of the map window's unit (Unit7).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>
#include <maplt/types.h>

namespace census {

#define CENSUS_UNIT7_GLOBALS(X)                                                                              \
    X(QString, ClickedItemKey, {})                                                                           \
    X(QString, ClickedItemText, {})                                                                          \
    X(QString, ClickedItemCode, {})                                                                          \
    X(QString, HoverLabel, {})                                                                               \
    X(QString, DistanceLabel1, {})                                                                           \
    X(QString, DistanceLabel2, {})                                                                           \
    X(QString, ProfileKey, {})                                                                               \
    X(int, MapIdle, 0)                                                                                       \
    X(maplt::Rectangle, ZoomRectangle, {})                                                                   \
    X(QString, ShownKmlFile, {})

CENSUS_UNIT7_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit7Globals();

} // namespace census
