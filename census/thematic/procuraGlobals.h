// Globals of the variable window's unit (procura).
#pragma once
#include "shell/GlobalsSupport.h"

#include <QString>

namespace census {

#define CENSUS_PROCURA_GLOBALS(X) \
    X(QString, VariableTypeFlag, {}) \
    X(QString, MappedTypeFlag, {}) \
    X(int, CategoryMapPainted, 0) \
    X(int, HintGridRow, 0)

CENSUS_PROCURA_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetprocuraGlobals();

}  // namespace census
