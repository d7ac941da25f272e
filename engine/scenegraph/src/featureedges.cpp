// The vertex-array helper's feature edges: the border edges of a triangle
// or strip drawable, and with an angle also its creases, as a line list.
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"

#include <cmath>
#include <unordered_map>

namespace Qel::Sg {

using namespace Layout;
using Qel::Gfx::zuVertexFormat;

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr uint32_t kEdgeColor = 0xff000000;
const zuVec3f kFirstFaceNormal(0, 0, 1);

struct Edge {
    uint32_t a, b;
};

// The edge list of the walk: edges in the order they were appended, each
// with the face normal it came with. Entries of one edge are chained in
// list order and found through a hash of the edge, which gives the result
// of searching the list in order.
class EdgeList {
public:
    // Offers edge (a, b) of a face with `normal`. An entry of the same edge
    // is removed, and the offered edge dropped, when no normals are kept or
    // when the entry's normal is within the crease threshold; otherwise the
    // edge is appended.
    void offer(uint32_t a, uint32_t b, const zuVec3f& normal, bool withNormals, float threshold)
    {
        if (a > b) std::swap(a, b);
        const uint64_t key = (uint64_t(a) << 32) | b;
        auto [slot, added] = _first.try_emplace(key, kNone);
        int previous = kNone;
        for (int e = slot->second; e != kNone; previous = e, e = _entries[size_t(e)].nextSame) {
            Entry& entry = _entries[size_t(e)];
            if (withNormals && !(entry.normal.dot(normal) >= threshold)) continue;
            entry.removed = true;
            (previous == kNone ? slot->second : _entries[size_t(previous)].nextSame) = entry.nextSame;
            return;
        }
        const int index = int(_entries.size());
        _entries.push_back({{a, b}, normal, kNone, false});
        if (previous == kNone)
            slot->second = index;
        else
            _entries[size_t(previous)].nextSame = index;
    }

    std::vector<Edge> remaining() const
    {
        std::vector<Edge> edges;
        for (const Entry& e : _entries)
            if (!e.removed) edges.push_back(e.edge);
        return edges;
    }

private:
    static constexpr int kNone = -1;
    struct Entry {
        Edge edge;
        zuVec3f normal;
        int nextSame;
        bool removed;
    };
    std::vector<Entry> _entries;
    std::unordered_map<uint64_t, int> _first;
};

// The edges used by an odd number of triangles (negative angle), or also
// those whose two faces turn by more than `angle` degrees. Triangles are
// vertex triples; `listType` says they come from a triangle list, whose
// degenerate triangles keep the previous face normal.
std::vector<Edge> featureEdges(const std::vector<uint32_t>& corners, bool listType, const zuVertexArray* va,
                               float angle)
{
    const bool withNormals = angle >= 0;
    const float threshold = withNormals ? std::cos(angle * kRadiansPerDegree) : 0.0f;
    zuVec3f normal = kFirstFaceNormal;
    EdgeList list;
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        const uint32_t a = corners[t], b = corners[t + 1], c = corners[t + 2];
        const bool degenerate = a == b || b == c || a == c;
        if (withNormals && !(listType && degenerate)) {
            const zuVec3f pa = va->getPosition(int(a));
            normal = (va->getPosition(int(b)) - pa).cross(va->getPosition(int(c)) - pa).normalized();
        }
        list.offer(a, b, normal, withNormals, threshold);
        list.offer(b, c, normal, withNormals, threshold);
        list.offer(c, a, normal, withNormals, threshold);
    }
    return list.remaining();
}

} // namespace

zuSmartPointer<zuGeometryAttr> zuVertexArrayHelper::extractEdges(zuGeometryAttr* attr, float offset,
                                                                 float angle)
{
    if (!attr || !attr->getVertexArray()) return {};
    const int type = attr->getPrimitiveType();
    if ((type != kTriangles && type != kTriangleStrip) || !checkArrays(attr, "extractEdges")) return {};
    // Triangles that share a position share an edge: weld a plain drawable.
    zuSmartPointer<zuVertexArray> va = attr->getVertexArray();
    zuSmartPointer<zuIndexArray> ia = attr->getIndexArray();
    if (!ia) {
        reindexTriangles(attr->getVertexArray(), va, ia);
        if (!ia || ia->getCount() != attr->getVertexCount()) return {};
    }
    const IndexReader indices(ia);
    std::vector<uint32_t> corners;
    forEachTriangle(attr, [&](int64_t a, int64_t b, int64_t c) {
        corners.insert(corners.end(), {indices[a], indices[b], indices[c]});
    });
    const std::vector<Edge> edges = featureEdges(corners, type == kTriangles, va, angle);
    if (edges.empty()) return {};

    const bool pushed = zuVertexFormat(va->getFormat()).hasNormal();
    zuSmartPointer<zuGeometryAttr> lines = newGeometryAttr(getMemoryPool(), kLines, int(edges.size()));
    zuSmartPointer<zuVertexArray> out = newVertexArray(
        getMemoryPool(), zuVertexFormat::kPosition | zuVertexFormat::kColor, 2 * int(edges.size()), 0, 0);
    if (!lines || !out) return {};
    int k = 0;
    for (const Edge& e : edges) {
        for (uint32_t v : {e.a, e.b}) {
            zuVec3f p = va->getPosition(int(v));
            if (pushed) p += va->getNormal(int(v)) * offset;
            out->setPosition(k, p);
            out->setColor(k, kEdgeColor);
            ++k;
        }
    }
    out->finish();
    lines->setVertexArray(out);
    return lines;
}

} // namespace Qel::Sg
