// The globals of the level-group window's unit (Unit36), held by the groups of the shared state:
// the file names (GroupTableName).
#pragma once
#include "common/FileNameState.h"
