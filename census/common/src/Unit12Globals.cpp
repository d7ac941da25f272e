/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit12Globals.h"

namespace census {

CENSUS_UNIT12_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit12Globals() { CENSUS_UNIT12_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
