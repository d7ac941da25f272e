// Globals of the local update window's unit (Unit23).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_UNIT23_GLOBALS(X) X(QString, HomeDir, {})

CENSUS_UNIT23_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit23Globals();

} // namespace census
