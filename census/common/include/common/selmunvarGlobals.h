// Globals of the municipality and variable selection's unit (selmunvar).
#pragma once
#include "common/GlobalsSupport.h"

namespace census {

#define CENSUS_SELMUNVAR_GLOBALS(X) X(int, SelectedUnitCount, 0)

CENSUS_SELMUNVAR_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetselmunvarGlobals();

} // namespace census
