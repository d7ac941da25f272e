/*
 * One list macro both defines these globals and resets them.
 */
#include "common/StarterMapGlobals.h"

namespace census {

CENSUS_STARTERMAP_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetStarterMapGlobals() { CENSUS_STARTERMAP_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
