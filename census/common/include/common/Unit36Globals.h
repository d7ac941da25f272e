// The globals of the level-group window's unit (Unit36), held by the groups of the shared state:
// the file names (GroupTableName); the selection state (GroupCaption, GroupMemberTable,
// SelectedGroupNames, SelectedGroupCount, GroupMemberCount, GroupRowCount).
#pragma once
#include "common/FileNameState.h"
#include "common/SelectionState.h"
