/*
 * One list macro both defines these globals and resets them.
 */
#include "common/inicioGlobals.h"

namespace census {

CENSUS_INICIO_GLOBALS(CENSUS_DEFINE_GLOBAL)

void ResetinicioGlobals() { CENSUS_INICIO_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
