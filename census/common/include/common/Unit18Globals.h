// Globals of the ranges window's unit (Unit18).
#pragma once
#include "common/GlobalsSupport.h"

#include <cstdint>

namespace census {

#define CENSUS_UNIT18_GLOBALS(X)                                                                             \
    X(std::uint16_t, TextScanPos, 0)                                                                         \
    X(bool, KeepRangeEntries, false)                                                                         \
    X(bool, SkipNextRangeExit, false)                                                                        \
    X(int, FirstRangeRefused, 0)                                                                             \
    X(int, RangesWindowClosed, 0)

CENSUS_UNIT18_GLOBALS(CENSUS_DECLARE_GLOBAL)

// Restores the start values of this unit's globals.
void ResetUnit18Globals();

} // namespace census
