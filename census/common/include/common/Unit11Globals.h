// The globals of the data chooser's unit (Unit11), held by the groups of the shared state:
// the file names (ItemNamePrefix, LevelCaption);
// the selection state (LevelSearchStart).
#pragma once
#include "common/FileNameState.h"
#include "common/SelectionState.h"
