/*
 * A single list macro drives both definition and reset of globals.
 */
#include "common/selmunvarGlobals.h"

namespace census {

CENSUS_SELMUNVAR_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetselmunvarGlobals() { CENSUS_SELMUNVAR_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
