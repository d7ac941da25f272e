// The globals of the local update window's unit (Unit23), held by the groups of the shared state:
// the folders (HomeDir).
#pragma once
#include "common/FolderState.h"
