// The scenes of the render benchmarks, as numbers both the engine's
// version and the reference's version build from: groups of attribute
// sets (each with one of a few textures, a material of its own and, for
// every other set, blending on) over geometries placed along a line away
// from the eye.
#pragma once

namespace renderbench {

struct SceneShape {
    const char* name;
    int groups;       // groups under the root
    int setsPerGroup; // attribute sets per group
    int geometriesPerSet;
    int textures; // texture bindings shared by the sets
    int nodeCount() const { return 1 + groups + groups * setsPerGroup * (1 + geometriesPerSet); }
    int setCount() const { return groups * setsPerGroup; }
    int geometryCount() const { return setCount() * geometriesPerSet; }
};

// 10,000 geometries under 1,000 attribute sets with 4 textures; and about
// 100,000 nodes.
constexpr SceneShape kScenes[] = {
    {"sets1000", 10, 100, 10, 4},
    {"nodes100k", 100, 10, 99, 4},
};

// Where geometry g of set s stands (eye at the origin looking down -z).
inline void geometryCentre(int set, int geometry, float out[3])
{
    out[0] = float((set * 7 + geometry * 3) % 50) - 25.0f;
    out[1] = float((set * 3 + geometry * 5) % 40) - 20.0f;
    out[2] = -10.0f - float((set * 13 + geometry * 17) % 400);
}

inline bool isTransparentSet(int set) { return set % 2 == 1; }

} // namespace renderbench
