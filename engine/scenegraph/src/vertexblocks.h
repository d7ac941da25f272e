// Whole-array work on the component blocks of vertex arrays: gathering
// vertices into a new array and welding identical vertices.
#pragma once

#include <zucore/zuVertexArray.h>

#include <cstdint>
#include <vector>

namespace Qel::Sg::Blocks {

using Qel::Gfx::zuVertexArray;

// The smallest number of weld buckets; the table grows with the vertex
// count so that each bucket holds about one vertex.
constexpr int kMinWeldBuckets = 9991;

// Vertex k of `destination` becomes a copy of vertex sources[k] of
// `source`, for every component both arrays have. The destination holds at
// least sources.size() vertices; every source number names a vertex.
void gatherVertices(const zuVertexArray* source, zuVertexArray* destination, const std::vector<int>& sources);

struct Weld {
    // For each source vertex, the number of its distinct vertex.
    std::vector<uint32_t> distinctOf;
    // For each distinct vertex, in order of first appearance, the source
    // vertex that introduced it.
    std::vector<int> firstSource;
};

// Groups the vertices that are equal in every component of the format
// (float components compare with ==, the others bit for bit). Candidates
// are found through a hash of the position bit patterns.
Weld weldVertices(const zuVertexArray* source);

// The bucket of a position in a table of `buckets` entries: the position's
// three 32-bit patterns mixed with shifts and exclusive ors, the remainder
// made non-negative.
int weldBucket(const Qel::Math::zuVec3f& position, int buckets);

} // namespace Qel::Sg::Blocks
