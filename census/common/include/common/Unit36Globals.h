// Globals of the level-group window's unit (Unit36).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_UNIT36_GLOBALS(X) X(QString, GroupTableName, {})

CENSUS_UNIT36_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit36Globals();

} // namespace census
