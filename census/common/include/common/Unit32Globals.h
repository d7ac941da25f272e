// The globals of the identify-layer window's unit (Unit32), held by the groups of the shared state:
// the map window state (CoordinateLayerActive).
#pragma once
#include "common/MapViewState.h"
