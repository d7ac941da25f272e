// Seeds of every class a ZUB file can hold, records of each class as the
// class makes it: one with each of its number fields (and the first
// numbers of each block of numbers) at the largest value the class keeps
// through a read within the fuzz load's bound, and one with them at the
// largest value the reader takes at all (kept, or counted against the
// load's budget and refused by it), so that what a class's read hook
// builds from its fields is within a few changed bytes of the fuzzer, and
// what it builds at their largest is met without a change; one with every
// reference of its fields null and one with every reference null but
// those the class cannot be without (zuMetaField::kNeeded), as a file may
// give them, which its read hooks and its release meet; and one with its
// signed numbers and enums at -1. Made, not kept: fuzz_make_seeds writes
// them for a run beside the walk's seeds, the replay test makes them
// itself.
#pragma once

#include "walk_seeds.h"

#include <string_view>
#include <vector>

namespace vfuzz {

// Per concrete class registered now, "class_<name>.zub" (reader "zub"),
// "class_<name>_largest.zub" where the second record differs from the
// first, "class_<name>_null_references.zub" and
// "class_<name>_null_optional_references.zub" where the class holds
// references (the second where it differs from both the first and the
// record as made), and "class_<name>_at_minus_one.zub" where it has signed
// numbers or enums; the scene graph's and the optimizer's classes must be
// registered.
// With `classNamesFrom`, only the classes whose names start with it.
std::vector<WalkSeed> classSeeds(std::string_view classNamesFrom = {});

} // namespace vfuzz
