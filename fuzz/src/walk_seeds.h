// The hostile models a walk through the model loader found, made as inputs
// of the engine's load targets at the size a target takes: free-form
// elements of many attributes, documents and ZUB files that name
// themselves through folders (lattices), entity expansion, references that
// try to leave the model's place, textures and image tables of large
// images, many materials that differ, many plain nodes. They are made, not
// kept in the repository (some are megabytes): fuzz_make_seeds writes them
// for a fuzz run, the replay test makes them itself.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vfuzz {

struct WalkSeed {
    std::string reader; // the target's corpus name: "collada" or "zub"
    std::string name;   // a file name
    std::string bytes;
};

// How one seed is made: its target, its file name, and the maker of its
// bytes at most `mostBytes` long.
struct WalkSeedRecipe {
    const char* reader;
    const char* name;
    std::string (*make)(std::size_t mostBytes);
};

// Every seed's recipe, in the order walkSeeds makes them.
const std::vector<WalkSeedRecipe>& walkSeedRecipes();

// The seeds, each at most `mostBytes` long (those that grow with the size
// take as much of it as they can). The ZUB seeds need the scene graph's
// classes registered.
std::vector<WalkSeed> walkSeeds(std::size_t mostBytes);

// The libFuzzer dictionary of ZUB files: the format's fixed words and the
// name of every class registered now and of each of its fields, as a file
// writes them (a 32-bit length, then the name).
std::string zubDictionary();

} // namespace vfuzz
