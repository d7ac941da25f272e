/*
 * Expands one list macro twice, to define globals and reset them.
 */
#include "common/faixasGlobals.h"

namespace census {

CENSUS_FAIXAS_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetfaixasGlobals() { CENSUS_FAIXAS_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
