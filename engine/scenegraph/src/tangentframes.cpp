// The vertex-array helper's tangent frames: per-vertex tangents and
// binormals from the positions and one set of texture coordinates, as the
// bump-map shader needs them.
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

using namespace Layout;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec3fList;

namespace {

// The usage bit a vertex array welded for tangent frames gets.
constexpr int kWeldedForTangentsUsage = 4;
// Below this, a per-axis gradient has no defined value and a summed
// vector no direction.
constexpr float kTangentEpsilon = 1e-6f;
const zuVec3f kNoDirection(0, 0, 1);

struct TangentFrames {
    std::vector<zuVec3f> tangents, binormals;
};

// Each triangle's texture-space gradients, axis by axis, summed on its
// three vertices; then every sum normalised.
TangentFrames tangentFrames(const zuVec3f* positions, const zuVec2f* uvs, int vertexCount,
                            const std::vector<uint32_t>& corners)
{
    TangentFrames frames;
    frames.tangents.assign(size_t(vertexCount), zuVec3f());
    frames.binormals.assign(size_t(vertexCount), zuVec3f());
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const uint32_t a = corners[t], b = corners[t + 1], c = corners[t + 2];
        const zuVec2f ua = uvs[a], ub = uvs[b], uc = uvs[c];
        zuVec3f tangent, binormal;
        for (int axis = 0; axis < 3; ++axis) {
            const zuVec3f e1(positions[b][axis] - positions[a][axis], ub.x - ua.x, ub.y - ua.y);
            const zuVec3f e2(positions[c][axis] - positions[a][axis], uc.x - ua.x, uc.y - ua.y);
            const zuVec3f n = e1.cross(e2);
            // A flat gradient on this axis adds nothing.
            if (std::fabs(n.x) <= kTangentEpsilon) continue;
            tangent[axis] = -n.y / n.x;
            binormal[axis] = -n.z / n.x;
        }
        for (uint32_t v : {a, b, c}) {
            frames.tangents[v] += tangent;
            frames.binormals[v] += binormal;
        }
    }
    for (auto* list : {&frames.tangents, &frames.binormals})
        for (zuVec3f& v : *list) {
            const float length = v.length();
            v = length <= kTangentEpsilon ? kNoDirection : v / length;
        }
    return frames;
}

zuSmartPointer<zuVec3fList> toList(Qel::Core::zuMemoryPool* pool, const std::vector<zuVec3f>& values)
{
    zuSmartPointer<zuVec3fList> list = Qel::Core::zuAdopt(zuVec3fList::_instantiateFromPool(pool));
    if (!list->setCount(int(values.size()))) return {};
    std::copy(values.begin(), values.end(), list->getData());
    return list;
}

} // namespace

void zuVertexArrayHelper::generateTangentsAndBinormals(zuGeometryAttr* attr, int textureUnit)
{
    zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
    if (!va || !zuVertexFormat(va->getFormat()).hasPosition() || textureUnit < 0 ||
        textureUnit >= va->getTextureSetCount() || !checkArrays(attr, "generateTangentsAndBinormals"))
        return;
    // Triangles that share a position share their frame: weld a plain drawable for good.
    if (!attr->getIndexArray()) {
        zuSmartPointer<zuVertexArray> welded;
        zuSmartPointer<zuIndexArray> indices;
        reindexTriangles(va, welded, indices);
        if (!welded || !indices) return;
        welded->setUsage(welded->getUsage() | kWeldedForTangentsUsage);
        attr->setVertexArray(welded);
        attr->setIndexArray(indices);
        va = welded;
    }
    const uint32_t frameBits = zuVertexFormat::kTangent | zuVertexFormat::kBinormal;
    if ((va->getFormat() & frameBits) != frameBits &&
        !va->configure(va->getFormat() | frameBits, va->getVertexCount(), va->getUsage(), va->getStorage()))
        return;

    const IndexReader indices(attr->getIndexArray());
    std::vector<uint32_t> corners;
    forEachTriangle(attr, [&](int64_t a, int64_t b, int64_t c) {
        corners.insert(corners.end(), {indices[a], indices[b], indices[c]});
    });
    const int textureComponent = zuVertexArray::kTextureComponent0 + textureUnit;
    const auto* positions = static_cast<const zuVec3f*>(
        va->openComponent(zuVertexArray::kPositionComponent, zuVertexArray::kRead));
    const auto* uvs = static_cast<const zuVec2f*>(va->openComponent(textureComponent, zuVertexArray::kRead));
    if (!positions || !uvs) return;
    const TangentFrames frames = tangentFrames(positions, uvs, va->getVertexCount(), corners);
    va->closeComponent(zuVertexArray::kPositionComponent);
    va->closeComponent(textureComponent);
    attr->setTangents(toList(getMemoryPool(), frames.tangents));
    attr->setBinormals(toList(getMemoryPool(), frames.binormals));
    va->finish();
}

} // namespace Qel::Sg
