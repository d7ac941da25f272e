// The globals of the ranges window's unit (Unit18), held by the groups of the shared state:
// the thematic state (TextScanPos, KeepRangeEntries, SkipNextRangeExit, FirstRangeRefused,
// RangesWindowClosed).
#pragma once
#include "common/ThematicState.h"
