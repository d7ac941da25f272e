// Globals of the class-limit store's unit (faixas).
#pragma once
#include "common/GlobalsSupport.h"

namespace census {

#define CENSUS_FAIXAS_GLOBALS(X) X(int, ChosenVariableIndex, 0)

CENSUS_FAIXAS_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetfaixasGlobals();

} // namespace census
