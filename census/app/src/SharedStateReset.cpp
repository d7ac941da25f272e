#include "app/Program.h"

#include "common/StarterMapGlobals.h"
#include "common/Unit11Globals.h"
#include "common/Unit12Globals.h"
#include "common/Unit18Globals.h"
#include "common/Unit23Globals.h"
#include "common/Unit30Globals.h"
#include "common/Unit32Globals.h"
#include "common/Unit36Globals.h"
#include "common/Unit7Globals.h"
#include "common/faixasGlobals.h"
#include "common/inicioGlobals.h"
#include "common/procuraGlobals.h"
#include "common/selmunvarGlobals.h"
#include "common/tela1Globals.h"
#include "common/variavelGlobals.h"

namespace census {

void ResetSharedState()
{
    ResetStarterMapGlobals();
    Resettela1Globals();
    ResetinicioGlobals();
    ResetUnit23Globals();
    ResetUnit7Globals();
    ResetUnit32Globals();
    ResetprocuraGlobals();
    ResetfaixasGlobals();
    ResetUnit30Globals();
    ResetUnit18Globals();
    ResetUnit11Globals();
    ResetUnit12Globals();
    ResetUnit36Globals();
    ResetselmunvarGlobals();
    ResetvariavelGlobals();
}

} // namespace census
