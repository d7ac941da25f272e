// The globals of the variable consultation window's unit (variavel), held by the groups of the shared state:
// the indicator state (VariableUnavailable, SavedDtbTable, SavedXlsTable, ... 9 names).
#pragma once
#include "common/IndicatorState.h"
