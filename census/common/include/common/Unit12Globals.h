// Globals of the selection sheet's unit (Unit12).
#pragma once
#include "common/GlobalsSupport.h"

namespace census {

#define CENSUS_UNIT12_GLOBALS(X)                                                                             \
    X(int, SelectedItemCount, 0)                                                                             \
    X(int, SelectionRowCount, 0)                                                                             \
    X(int, SelectionTotalsDone, 0)

CENSUS_UNIT12_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit12Globals();

} // namespace census
