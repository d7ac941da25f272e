// The generated scene of the hierarchy benchmark, described once for the
// engine's graph and for the reference's: attribute sets (one per ten
// nodes) under plain grouping groups, each holding a material of its own
// (equal in value to the materials of every hundredth set: one distinct
// colour per hundred nodes), then a plain group with one child (redundant),
// then a group of seven geometries. At 100,000 nodes: 10,000 attribute sets
// and 1,000 distinct materials. Also a chain of plain groups, each holding
// the next, ending in a geometry.
#pragma once

namespace hierarchybench {

constexpr int kGeometriesPerSet = 7;
constexpr int kNodesPerSet = 3 + kGeometriesPerSet; // set, redundant group, group of geometries
constexpr int kSetsPerGroup = 10;
constexpr int kChainDepth = 10000;

struct SceneShape {
    int sets;
    int materials;
};

inline SceneShape shapeFor(int nodes)
{
    const int sets = nodes / kNodesPerSet;
    return {sets, nodes / 100 > 0 ? nodes / 100 : 1};
}

// The diffuse colour of material `m` of `count` (distinct per m).
inline void materialColour(int m, int count, float rgb[3])
{
    rgb[0] = float(m) / float(count);
    rgb[1] = float(m % 7) / 7.0f;
    rgb[2] = 0.5f;
}

} // namespace hierarchybench
