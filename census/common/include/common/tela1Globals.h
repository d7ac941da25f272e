// Globals of the splash window's unit (tela1).
#pragma once
#include "common/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_TELA1_GLOBALS(X)                                                                              \
    X(QString, AppDir, {})                                                                                   \
    X(int, IntroPlayed, 0)

CENSUS_TELA1_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void Resettela1Globals();

} // namespace census
