// The globals of the map window's unit (Unit7), held by the groups of the shared state:
// the map window state (ClickedItemKey, ClickedItemText, ClickedItemCode, ... 10 names).
#pragma once
#include "common/MapViewState.h"
