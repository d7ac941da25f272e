// Procedural meshes and checks shared by the geometry-tool tests: plain and
// indexed drawables, quads, cubes, grids, strips and fans, the triangles a
// drawable draws (by corner positions, turned to a canonical start).
#pragma once

#include "procedural_meshes.h"
#include "sg_test.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace sgtest {

using namespace Qel::Attrs;
using Qel::Core::zuIntList;
using Qel::Gfx::zuIndexArray;
using Qel::Gfx::zuPrimLengthArray;
using Qel::Gfx::zuVertexArray;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;

constexpr uint32_t kPos = zuVertexFormat::kPosition;
constexpr uint32_t kPosNormal = zuVertexFormat::kPosition | zuVertexFormat::kNormal;
const uint32_t kPosUv = zuVertexFormat::make(true, false, false, 1);

inline zuSmartPointer<zuIntList> intList(std::initializer_list<int> values)
{
    auto l = make<zuIntList>();
    for (int v : values) l->append(v);
    return l;
}

inline zuSmartPointer<zuVertexArray> vertexArray(const std::vector<zuVec3f>& positions,
                                                 uint32_t format = kPos)
{
    auto va = make<zuVertexArray>();
    EXPECT_TRUE(va->configure(format, int(positions.size())));
    for (int i = 0; i < int(positions.size()); ++i) va->setPosition(i, positions[size_t(i)]);
    return va;
}

// A drawable of `type` over the positions; strip and fan types get one
// length per entry of `lengths`, list types `count` primitives.
inline zuSmartPointer<zuGeometryAttr> drawable(int type, const std::vector<zuVec3f>& positions, int count,
                                               std::vector<int> lengths = {}, uint32_t format = kPos)
{
    auto g = make<zuGeometryAttr>();
    g->setVertexArray(vertexArray(positions, format));
    g->setPrimitive(type, count);
    if (!lengths.empty()) {
        auto l = make<zuPrimLengthArray>();
        for (int n : lengths) l->append(n);
        g->setPrimitiveLengths(l);
        g->setPrimitiveCount(int(lengths.size()));
    }
    return g;
}

inline zuSmartPointer<zuIndexArray> indexArray(const std::vector<uint32_t>& values, bool wide = false)
{
    auto ia = make<zuIndexArray>();
    EXPECT_TRUE(ia->configure(int(values.size()), wide ? zuIndexArray::k32Bit : zuIndexArray::k16Bit));
    for (int i = 0; i < int(values.size()); ++i) ia->set(i, values[size_t(i)]);
    return ia;
}

inline zuSmartPointer<zuGeometryAttr> indexedTriangles(const std::vector<zuVec3f>& positions,
                                                       const std::vector<uint32_t>& corners,
                                                       bool wide = false, uint32_t format = kPos)
{
    auto g = drawable(3, positions, int(corners.size() / 3), {}, format);
    g->setIndexArray(indexArray(corners, wide));
    return g;
}

inline std::vector<zuVec3f> numbered(int n)
{
    std::vector<zuVec3f> p;
    for (int i = 0; i < n; ++i) p.emplace_back(float(i), 0.0f, 0.0f);
    return p;
}

using Grid = meshes::Mesh;
using meshes::cube;
using meshes::grid;
using meshes::writtenOut;

inline std::vector<int> lengthsOf(const zuGeometryAttr* g)
{
    std::vector<int> out;
    if (const zuPrimLengthArray* l = g->getPrimitiveLengths())
        for (int i = 0; i < l->getCount(); ++i) out.push_back(l->get(i));
    return out;
}

using Corner = std::tuple<float, float, float>;
using Face = std::array<Corner, 3>;

// The corners (array positions from the start offset) of every triangle
// of a triangle list, strip or fan, odd strip triangles turned to keep the
// winding.
inline std::vector<std::array<int, 3>> drawnCorners(const zuGeometryAttr* g)
{
    std::vector<std::array<int, 3>> out;
    const int type = g->getPrimitiveType();
    if (type == 3) {
        for (int t = 0; t < g->getPrimitiveCount(); ++t) out.push_back({3 * t, 3 * t + 1, 3 * t + 2});
        return out;
    }
    int s = 0;
    for (int length : lengthsOf(g)) {
        for (int k = 0; k + 2 < length; ++k) {
            if (type == 5)
                out.push_back({s, s + k + 1, s + k + 2});
            else if (k & 1)
                out.push_back({s + k + 2, s + k + 1, s + k});
            else
                out.push_back({s + k, s + k + 1, s + k + 2});
        }
        s += length;
    }
    return out;
}

// Every triangle with three different corner positions that the drawable
// draws, as corner positions turned so that the smallest corner comes
// first (the winding kept), sorted.
inline std::vector<Face> drawnFaces(const zuGeometryAttr* g)
{
    std::vector<Face> faces;
    const zuVertexArray* va = g->getVertexArray();
    for (const auto& corners : drawnCorners(g)) {
        Face f;
        for (int k = 0; k < 3; ++k) {
            zuVec3f p = va->getPosition(g->getUsedVertex(corners[size_t(k)]));
            f[size_t(k)] = {p.x, p.y, p.z};
        }
        if (f[0] == f[1] || f[1] == f[2] || f[0] == f[2]) continue;
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
        faces.push_back(f);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

inline std::vector<Face> drawnFaces(const std::vector<const zuGeometryAttr*>& parts)
{
    std::vector<Face> all;
    for (const zuGeometryAttr* g : parts) {
        std::vector<Face> f = drawnFaces(g);
        all.insert(all.end(), f.begin(), f.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

inline std::vector<uint32_t> indicesOf(const zuGeometryAttr* g)
{
    std::vector<uint32_t> out;
    if (const zuIndexArray* ia = g->getIndexArray())
        for (int i = 0; i < ia->getCount(); ++i) out.push_back(ia->get(i));
    return out;
}

inline std::vector<float> xsOf(const zuVertexArray* va)
{
    std::vector<float> out;
    for (int i = 0; i < va->getVertexCount(); ++i) out.push_back(va->getPosition(i).x);
    return out;
}

} // namespace sgtest
