// The globals of the municipality and variable selection's unit (selmunvar), held by the groups of the shared
// state: the selection state (SelectedUnitCount).
#pragma once
#include "common/SelectionState.h"
