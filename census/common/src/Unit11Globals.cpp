/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit11Globals.h"

namespace census {

CENSUS_UNIT11_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit11Globals() { CENSUS_UNIT11_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
