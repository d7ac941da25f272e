/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit30Globals.h"

namespace census {

CENSUS_UNIT30_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit30Globals() { CENSUS_UNIT30_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
