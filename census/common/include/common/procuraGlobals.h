// The globals of the variable window's unit (procura), held by the groups of the shared state:
// the thematic state (VariableTypeFlag, MappedTypeFlag, CategoryMapPainted, ... 8 names).
#pragma once
#include "common/ThematicState.h"
