/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit32Globals.h"

namespace census {

CENSUS_UNIT32_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit32Globals() { CENSUS_UNIT32_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
