// The globals of the start menu's unit (inicio), held by the groups of the shared state:
// the folders (StartDir);
// the run flags (ThemeChooserUsed).
#pragma once
#include "common/FolderState.h"
#include "common/SessionState.h"
