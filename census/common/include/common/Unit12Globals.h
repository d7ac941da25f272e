// The globals of the selection sheet's unit (Unit12), held by the groups of the shared state:
// the selection state (SelectedItemCount, SelectionRowCount, SelectionTotalsDone).
#pragma once
#include "common/SelectionState.h"
