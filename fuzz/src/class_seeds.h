// A seed of every class a ZUB file can hold: one record of the class as the
// class makes it, each of its number fields (and the first numbers of each
// block of numbers) at the largest value the class keeps through a read
// within the fuzz load's bound, so that what a class's read hook builds
// from its fields is within a few changed bytes of the fuzzer. Made, not
// kept: fuzz_make_seeds writes them for a run beside the walk's seeds, the
// replay test makes them itself.
#pragma once

#include "walk_seeds.h"

#include <vector>

namespace vfuzz {

// One seed ("class_<name>.zub", reader "zub") per concrete class registered
// now; the scene graph's and the optimizer's classes must be registered.
std::vector<WalkSeed> classSeeds();

} // namespace vfuzz
