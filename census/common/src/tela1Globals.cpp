/*
 * The same list defines the globals here and resets them.
 */
#include "common/tela1Globals.h"

namespace census {

CENSUS_TELA1_GLOBALS(CENSUS_DEFINE_GLOBAL)

void Resettela1Globals() { CENSUS_TELA1_GLOBALS(CENSUS_RESET_GLOBAL) }

} // namespace census
