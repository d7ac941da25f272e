// Globals of the start menu's unit (inicio).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_INICIO_GLOBALS(X)                                                                             \
    X(QString, StartDir, {})                                                                                 \
    X(int, ThemeChooserUsed, 0)

CENSUS_INICIO_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetinicioGlobals();

} // namespace census
