/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit36Globals.h"

namespace census {

CENSUS_UNIT36_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit36Globals() { CENSUS_UNIT36_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
