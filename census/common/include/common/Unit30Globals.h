// Globals of the category chooser's unit (Unit30).
#pragma once
#include "common/GlobalsSupport.h"

#include <QStringList>

namespace census {

#define CENSUS_UNIT30_GLOBALS(X)                                                                             \
    X(int, ChosenCategoryCount, 0)                                                                           \
    X(int, CategoryClickIndex, -1)                                                                           \
    X(int, CategoryHoverRow, 0)                                                                              \
    X(int, CategoryHoverIndex, 0)                                                                            \
    X(QStringList, CategoryScratchList, {})

CENSUS_UNIT30_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit30Globals();

} // namespace census
