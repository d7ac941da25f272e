/*
 * Globals are defined, and later reset, through one shared list.
 */
#include "common/variavelGlobals.h"

namespace census {

CENSUS_VARIAVEL_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetvariavelGlobals() { CENSUS_VARIAVEL_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
