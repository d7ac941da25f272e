/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit23Globals.h"

namespace census {

CENSUS_UNIT23_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit23Globals() { CENSUS_UNIT23_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
