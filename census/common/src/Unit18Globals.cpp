/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit18Globals.h"

namespace census {

CENSUS_UNIT18_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit18Globals() { CENSUS_UNIT18_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
