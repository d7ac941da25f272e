/*
 * One list macro both defines these globals and resets them.
 */
#include "common/Unit7Globals.h"

namespace census {

CENSUS_UNIT7_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetUnit7Globals() { CENSUS_UNIT7_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
