// The globals of the category chooser's unit (Unit30), held by the groups of the shared state:
// the thematic state (ChosenCategoryCount, CategoryClickIndex, CategoryHoverRow, CategoryHoverIndex,
// CategoryScratchList).
#pragma once
#include "common/ThematicState.h"
