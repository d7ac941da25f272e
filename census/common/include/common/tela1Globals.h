// The globals of the splash window's unit (tela1), held by the groups of the shared state:
// the folders (AppDir);
// the run flags (IntroPlayed).
#pragma once
#include "common/FolderState.h"
#include "common/SessionState.h"
