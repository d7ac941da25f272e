// The globals of the class-limit store's unit (faixas), held by the groups of the shared state:
// the thematic state (ChosenVariableIndex).
#pragma once
#include "common/ThematicState.h"
