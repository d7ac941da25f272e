// The vertex-array helper's vertex operations (copy, interpolation,
// formats, face normals) and its index operations (de-indexing, welding,
// degenerate triangles).
#include <zusg/zuVertexArrayHelper.h>

#include "primitivelayout.h"
#include "vertexblocks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Qel::Sg {

using namespace Layout;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuVec2f;

namespace {

// The length below which an interpolated normal is replaced.
constexpr float kSmallestNormalLength = FLT_MIN;
// Stored as it stands, so a vertex that receives it carries a normal of length 0.1, not 1.
const zuVec3f kNormalForZeroLength(0, 0, 0.1f);

// Each 8-bit channel of a packed colour from a to b, truncated.
uint32_t lerpColor(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        // Going from 0 to 255 at t = 0.5 gives 127.5 and stores 127. The clamp matters when t lies
        // outside 0 to 1: from 100 to 200 at t = 2 gives 300, which would otherwise spill into the
        // next channel.
        const int c = std::clamp(int(ca + t * (cb - ca)), 0, 255);
        out |= uint32_t(c) << shift;
    }
    return out;
}

zuVec3f faceNormal(const zuVec3f& a, const zuVec3f& b, const zuVec3f& c)
{
    // The winding sets the direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the
    // last two corners flips it.
    return (b - a).cross(c - a).normalized();
}

} // namespace

// ---- vertices ---------------------------------------------------------------------------

void zuVertexArrayHelper::copyVertex(const zuVertexArray* source, zuVertexArray* destination, int sourceIndex,
                                     int destinationIndex, uint32_t format)
{
    zuVertexArray::copyVertex(destination, destinationIndex, source, sourceIndex, format);
}

// Writes vertex c of the destination as a blend of source vertices a and b: t = 0 gives a, t = 1
// gives b, and t is not clamped here. Each value is read from both ends before it is written, so c
// may name a or b in the same array. Weights and blend indices are not touched.
void zuVertexArrayHelper::interpolateVertex(const zuVertexArray* source, zuVertexArray* destination, int a,
                                            int b, int c, float t, uint32_t format)
{
    if (!source || !destination) return;
    const zuVertexFormat f(format);
    if (f.hasPosition()) {
        const zuVec3f pa = source->getPosition(a);
        destination->setPosition(c, pa + (source->getPosition(b) - pa) * t);
    }
    if (f.hasNormal()) {
        const zuVec3f na = source->getNormal(a);
        const zuVec3f n = na + (source->getNormal(b) - na) * t;
        const float length = n.length();
        // Opposite normals cancel: (0,0,1) and (0,0,-1) at t = 0.5 give length 0, and dividing by
        // that would store values that are not numbers.
        destination->setNormal(c, length < kSmallestNormalLength ? kNormalForZeroLength : n / length);
    }
    if (f.hasColor()) destination->setColor(c, lerpColor(source->getColor(a), source->getColor(b), t));
    for (int s = 0; s < f.getTextureSetCount(); ++s) {
        const zuVec2f ta = source->getTextureCoord(s, a), tb = source->getTextureCoord(s, b);
        destination->setTextureCoord(s, c, zuVec2f(ta.x + t * (tb.x - ta.x), ta.y + t * (tb.y - ta.y)));
    }
    for (int k = 0; k < f.getPointSizeCount(); ++k) {
        const float sa = source->getPointSize(a, k);
        destination->setPointSize(c, k, sa + t * (source->getPointSize(b, k) - sa));
    }
}

// The test has a direction: b must offer at least what a has and may offer more. Position with
// normal against position alone fails because the normal bit is left over, while the reverse
// passes.
bool zuVertexArrayHelper::isCompatible(uint32_t a, uint32_t b)
{
    const zuVertexFormat fa(a), fb(b);
    const uint32_t flags = zuVertexFormat::kPosition | zuVertexFormat::kNormal | zuVertexFormat::kColor;
    return (a & flags & ~b) == 0 && fb.getPointSizeCount() >= fa.getPointSizeCount() &&
           fb.getWeightCount() >= fa.getWeightCount() && fb.getBlendIndexCount() >= fa.getBlendIndexCount() &&
           fb.getTextureSetCount() >= fa.getTextureSetCount();
}

void zuVertexArrayHelper::forceFormat(zuGeometryAttr* attr, uint32_t forced, uint32_t kept)
{
    zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
    if (!va) return;
    const uint32_t current = va->getFormat();
    const uint32_t common = zuVertexFormat::AND(current, kept);
    // The core's AND keeps the smaller count of each field and OR the
    // larger: each count becomes max(forced, min(current, kept)).
    const uint32_t format = zuVertexFormat::OR(common, forced);
    // With nothing to change, the attribute keeps its present array object.
    if (format == current) return;
    const int n = va->getVertexCount();
    zuSmartPointer<zuVertexArray> fresh =
        newVertexArray(getMemoryPool(), format, n, va->getUsage(), va->getStorage());
    if (!fresh) return;
    // Only the common part is copied. A forced component outside it has room in the new array but
    // gets no values here.
    for (int i = 0; i < n; ++i) copyVertex(va, fresh, i, i, common);
    fresh->finish();
    attr->setVertexArray(fresh);
}

// Gives each triangle one flat normal. A vertex shared by two triangles can't hold two normals, so
// an indexed attribute is expanded first and each triangle then owns its three vertices.
void zuVertexArrayHelper::createNormals(zuGeometryAttr* attr)
{
    if (!attr || attr->getPrimitiveType() != kTriangles) return;
    if (attr->getIndexArray()) deindex(attr);
    // Read after deindex(), which replaces the attribute's vertex array.
    zuVertexArray* va = attr->getVertexArray();
    // Indices still present here mean that deindex() gave up, so consecutive vertices do not form
    // triangles.
    if (!va || attr->getIndexArray() || zuVertexFormat(va->getFormat()).hasNormal()) return;
    const uint32_t format = va->getFormat();
    const int n = va->getVertexCount();
    zuSmartPointer<zuVertexArray> fresh = newVertexArray(getMemoryPool(), format | zuVertexFormat::kNormal, n,
                                                         va->getUsage(), va->getStorage());
    if (!fresh) return;
    for (int i = 0; i < n; ++i) copyVertex(va, fresh, i, i, format);
    // Vertices after the last whole triangle are passed over: with n = 7 the loop runs for 0 and
    // 3, and vertex 6 gets no normal.
    for (int i = 0; i + 2 < n; i += 3) {
        const zuVec3f normal =
            faceNormal(fresh->getPosition(i), fresh->getPosition(i + 1), fresh->getPosition(i + 2));
        for (int k = 0; k < 3; ++k) fresh->setNormal(i + k, normal);
    }
    fresh->finish();
    attr->setVertexArray(fresh);
}

// ---- indexing ----------------------------------------------------------------------------

void zuVertexArrayHelper::deindex(zuGeometryAttr* attr)
{
    const zuIndexArray* ia = attr ? attr->getIndexArray() : nullptr;
    const zuVertexArray* va = attr ? attr->getVertexArray() : nullptr;
    if (!ia || !va || !checkArrays(attr, "deindex")) return;
    const IndexReader indices(ia);
    // Each index becomes one vertex of the new array: indices 0 1 2 2 1 3 over four vertices give
    // six vertices.
    std::vector<int> sources(size_t(indices.getCount()));
    for (int i = 0; i < indices.getCount(); ++i) sources[size_t(i)] = int(indices[i]);
    zuSmartPointer<zuVertexArray> fresh = newVertexArray(
        getMemoryPool(), va->getFormat(), int(sources.size()), va->getUsage(), ia->getStorage());
    // The attribute has not been changed yet, so a failed allocation leaves it as it was.
    if (!fresh) return;
    Blocks::gatherVertices(va, fresh, sources);
    fresh->finish();
    attr->setVertexArray(fresh);
    // The indices must go together with the old vertices: read against the expanded array, they
    // would pick the wrong ones.
    attr->setIndexArray(nullptr);
}

void zuVertexArrayHelper::deindex(zuGeometry* geometry)
{
    if (!geometry) return;
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i)
        if (zuGeometryAttr* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i))) deindex(g);
}

void zuVertexArrayHelper::reindexTriangles(const zuVertexArray* source,
                                           zuSmartPointer<zuVertexArray>& vertices,
                                           zuSmartPointer<zuIndexArray>& indices)
{
    if (!source) return;
    // The weld yields both halves of the result. For vertices A B C C B D, firstSource is 0 1 2 5,
    // the vertices to gather, and distinctOf is 0 1 2 2 1 3, which serves directly as the index
    // list.
    const Blocks::Weld weld = Blocks::weldVertices(source);
    zuSmartPointer<zuVertexArray> fresh = newVertexArray(getMemoryPool(), source->getFormat(),
                                                         int(weld.firstSource.size()), source->getUsage(), 0);
    if (!fresh) return;
    Blocks::gatherVertices(source, fresh, weld.firstSource);
    fresh->finish();
    // 65535 distinct vertices are numbered 0 to 65534, which fits 16 bits.
    constexpr size_t kMostDistinctFor16Bit = 65535;
    zuSmartPointer<zuIndexArray> ia =
        newIndexArray(getMemoryPool(), weld.distinctOf, weld.firstSource.size() > kMostDistinctFor16Bit);
    if (!ia) return;
    // Both outputs are set only once both arrays exist, so after a failure the caller's pointers
    // are untouched; reindex() relies on that to skip the attribute.
    vertices = fresh;
    indices = ia;
}

void zuVertexArrayHelper::reindex(zuGeometry* geometry)
{
    if (!geometry) return;
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        zuGeometryAttr* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        // An attribute that already has indices is skipped, because a list built from the bare
        // vertex order would replace the order those indices give.
        if (!g || g->getIndexArray() || g->getVertexCount() <= 0) continue;
        zuSmartPointer<zuVertexArray> vertices;
        zuSmartPointer<zuIndexArray> indices;
        reindexTriangles(g->getVertexArray(), vertices, indices);
        if (!vertices || !indices) continue;
        // The new indices replay the old vertex order, so the primitive type and count stay valid.
        g->setVertexArray(vertices);
        g->setIndexArray(indices);
    }
}

// Packs the surviving triangles to the front of the same array: 0 1 2, 2 2 3, 2 1 3 becomes 0 1 2
// 2 1 3 with kept = 6. One or two indices after the last whole triangle are dropped.
void zuVertexArrayHelper::removeDegenerate(zuIndexArray* indices)
{
    if (!indices) return;
    const IndexReader in(indices);
    int kept = 0;
    for (int t = 0; t + 2 < in.getCount(); t += 3) {
        const uint32_t a = in[t], b = in[t + 1], c = in[t + 2];
        // Only index numbers are compared. Two equal vertices under different numbers count as
        // distinct unless they were welded before.
        if (a == b || b == c || a == c) continue;
        // Packing moves entries only towards the front.
        indices->set(kept++, a);
        indices->set(kept++, b);
        indices->set(kept++, c);
    }
    (void)indices->configure(kept, indices->getIndexType()); // fewer indices: nothing to refuse
}

void zuVertexArrayHelper::removeDegenerate(zuGeometryAttr* attr)
{
    // Packing starts at the front of the array, so an attribute that starts drawing further in
    // would lose its place.
    if (!attr || !attr->getIndexArray() || attr->getPrimitiveType() != kTriangles ||
        attr->getStartOffset() != 0)
        return;
    removeDegenerate(attr->getIndexArray());
    // The count has to shrink with the array, or drawing would run past its end: 6 indices left
    // means 2 triangles.
    attr->setPrimitiveCount(attr->getIndexArray()->getCount() / 3);
}

void zuVertexArrayHelper::removeDegenerate(zuGeometry* geometry)
{
    if (!geometry) return;
    for (int i = 0, n = geometry->getGeometryAttrCount(); i < n; ++i) {
        zuGeometryAttr* g = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(i));
        // When two attributes at offset 0 share an index array, the second pass finds nothing to
        // pack but still corrects that attribute's own count.
        if (g && g->getIndexArray() && g->getPrimitiveType() == kTriangles) removeDegenerate(g);
    }
}

ZU_CLASS(zuVertexArrayHelper, Qel::Core::zuObject, ZU_CONCRETE)

} // namespace Qel::Sg
