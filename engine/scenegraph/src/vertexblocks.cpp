#include "vertexblocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Qel::Sg::Blocks {

using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec3f;

namespace {

// One component block: the first element, the bytes from one vertex to the
// next (the bytes of one vertex's values), and whether the values are
// floats (compared with ==) or bits.
struct Block {
    int component;
    const unsigned char* data;
    int stride;
    bool floats;
};

// The blocks of the array's components, in weld comparison order:
// position, normal, colour, weights, blend indices, texture-coordinate
// sets, point sizes, binormal, tangent.
std::vector<Block> blocksOf(const zuVertexArray* va)
{
    std::vector<Block> blocks;
    // Opening a component only answers where its block lies.
    zuVertexArray* array = const_cast<zuVertexArray*>(va);
    auto add = [&](int component, bool floats) {
        int stride = 0;
        const void* p = array->openComponent(component, zuVertexArray::kRead, &stride);
        if (p && stride > 0)
            blocks.push_back({component, static_cast<const unsigned char*>(p), stride, floats});
    };
    add(zuVertexArray::kPositionComponent, true);
    add(zuVertexArray::kNormalComponent, true);
    add(zuVertexArray::kColorComponent, false);
    add(zuVertexArray::kWeightComponent, true);
    add(zuVertexArray::kBlendIndexComponent, false);
    for (int s = 0; s < va->getTextureSetCount(); ++s) add(zuVertexArray::kTextureComponent0 + s, true);
    add(zuVertexArray::kPointSizeComponent, true);
    add(zuVertexArray::kBinormalComponent, true);
    add(zuVertexArray::kTangentComponent, true);
    return blocks;
}

bool sameValues(const Block& b, int i, int j)
{
    const unsigned char* x = b.data + size_t(i) * b.stride;
    const unsigned char* y = b.data + size_t(j) * b.stride;
    if (!b.floats) return std::memcmp(x, y, size_t(b.stride)) == 0;
    for (int k = 0; k < b.stride / 4; ++k) {
        float fx, fy;
        std::memcpy(&fx, x + 4 * k, 4);
        std::memcpy(&fy, y + 4 * k, 4);
        if (!(fx == fy)) return false;
    }
    return true;
}

bool sameVertex(const std::vector<Block>& blocks, int i, int j)
{
    for (const Block& b : blocks)
        if (!sameValues(b, i, j)) return false;
    return true;
}

} // namespace

void gatherVertices(const zuVertexArray* source, zuVertexArray* destination, const std::vector<int>& sources)
{
    for (const Block& from : blocksOf(source)) {
        int stride = 0;
        auto* to = static_cast<unsigned char*>(
            destination->openComponent(from.component, zuVertexArray::kWrite, &stride));
        if (!to || stride != from.stride) continue;
        for (size_t k = 0; k < sources.size(); ++k)
            std::memcpy(to + k * size_t(stride), from.data + size_t(sources[k]) * size_t(stride),
                        size_t(stride));
        destination->closeComponent(from.component);
    }
}

int weldBucket(const zuVec3f& position, int buckets)
{
    const int32_t x = std::bit_cast<int32_t>(position.x), y = std::bit_cast<int32_t>(position.y),
                  z = std::bit_cast<int32_t>(position.z);
    // Shifts of signed values: arithmetic to the right, two's complement to the left.
    const int32_t h = (((z >> 2) ^ y) >> 5) ^ int32_t(uint32_t(x) << 5) ^ z ^ y ^ x;
    int bucket = h % buckets;
    return bucket < 0 ? bucket + buckets : bucket;
}

Weld weldVertices(const zuVertexArray* source)
{
    Weld weld;
    const int n = source ? source->getVertexCount() : 0;
    if (n <= 0) return weld;
    const std::vector<Block> blocks = blocksOf(source);
    const zuVec3f* positions = nullptr;
    if (!blocks.empty() && blocks.front().component == zuVertexArray::kPositionComponent)
        positions = reinterpret_cast<const zuVec3f*>(blocks.front().data);

    // Chained buckets: the first distinct vertex of each bucket, then the
    // next distinct vertex of the same bucket.
    const int buckets = std::max(kMinWeldBuckets, n | 1);
    std::vector<int> head(size_t(buckets), -1), next;
    next.reserve(size_t(n));
    weld.distinctOf.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int bucket = positions ? weldBucket(positions[i], buckets) : 0;
        int found = -1;
        for (int d = head[size_t(bucket)]; d >= 0 && found < 0; d = next[size_t(d)])
            if (sameVertex(blocks, weld.firstSource[size_t(d)], i)) found = d;
        if (found < 0) {
            found = int(weld.firstSource.size());
            weld.firstSource.push_back(i);
            // Appended at the head: distinct vertices never equal each
            // other, so the order within a bucket does not change which one
            // a vertex matches.
            next.push_back(head[size_t(bucket)]);
            head[size_t(bucket)] = found;
        }
        weld.distinctOf[size_t(i)] = uint32_t(found);
    }
    return weld;
}

} // namespace Qel::Sg::Blocks
