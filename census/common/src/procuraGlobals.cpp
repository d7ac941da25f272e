/*
 * Defines and resets a group of globals from one list.
 */
#include "common/procuraGlobals.h"

namespace census {

CENSUS_PROCURA_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetprocuraGlobals() { CENSUS_PROCURA_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
