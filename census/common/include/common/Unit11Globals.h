// Globals of the data chooser's unit (Unit11).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_UNIT11_GLOBALS(X)                                                                             \
    X(QString, ItemNamePrefix, {})                                                                           \
    X(QString, LevelCaption, {})                                                                             \
    X(int, LevelSearchStart, 0)

CENSUS_UNIT11_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit11Globals();

} // namespace census
