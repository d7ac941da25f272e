// Globals of the identify-layer window's unit (Unit32).
#pragma once
#include "common/GlobalsSupport.h"

namespace census {

#define CENSUS_UNIT32_GLOBALS(X) X(int, CoordinateLayerActive, 0)

CENSUS_UNIT32_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit32Globals();

} // namespace census
