// The progressive-mesh core: its input, its single-edge steps over working
// records (computeCost, computeOptimal), the consistency check of its
// output and its registration. The collapse run of generate is in
// mrmbuilder.cpp.
#include <zusg/zuMultiResolutionMesh.h>
#include <zusg/zuVertexArrayHelper.h>

#include <zucore/zuReport.h>

#include "mrmrules.h"

#include <algorithm>
#include <limits>

namespace Qel::Sg {

using Qel::Core::zuFloatList;
using Qel::Core::zuResult;
using Qel::Gfx::zuVertexFormat;
using namespace mrm;

namespace {

// The record must already own a quadric list, since the pointer is read through with no null test.
// computeOptimal reads kQuadricSize floats from the result.
const float* quadricOf(const _vertex* v) { return v->_que->getData(); }

// True when moving v to the target's position turns over one of v's
// triangles that survive the collapse (those holding neither the target nor
// the edge's other end).
bool turnsOver(const _vertex* v, const _vertex* target, const _vertex* other)
{
    // A vertex without a face list has no triangle that could turn over, so the move counts as
    // harmless.
    const _faceList* faces = v->_neighborFaces;
    if (!faces) return false;
    for (int i = 0, n = faces->getCount(); i < n; ++i) {
        const _face* f = (*faces)[i];
        if (f->holds(target) || f->holds(other)) continue;
        // The corners are copied by value, so the trial move in flips is judged against the old
        // shape and normal while the face record stays unchanged.
        const zuVec3f before[3] = {f->_corners[0]->_position, f->_corners[1]->_position,
                                   f->_corners[2]->_position};
        // k finds the slot v holds in this face; flips tests the triangle with that one corner put
        // at the target's position. A single overturned face is enough to answer true.
        for (int k = 0; k < 3; ++k)
            if (f->_corners[k] == v && flips(before, faceNormal(before), k, target->_position)) return true;
    }
    return false;
}

zuSmartPointer<_vertex> newVertex() { return Qel::Core::zuAdopt(_vertex::_instantiate()); }

// The attribute lists the vertex format asks for.
void makeAttributeLists(_vertex* v, uint32_t format)
{
    // Only missing lists are created, so an edge's optimal record can come through here again and
    // keep the lists it has. New lists are not sized here; computeOptimal sets their counts.
    const zuVertexFormat f(format);
    if (f.getTextureSetCount() && !v->_textures)
        v->_textures = Qel::Core::zuAdopt(zuFloatList::_instantiate());
    if (f.getWeightCount() && !v->_blendWeights)
        v->_blendWeights = Qel::Core::zuAdopt(zuFloatList::_instantiate());
    if (f.getBlendIndexCount() && !v->_blendIndices)
        v->_blendIndices = Qel::Core::zuAdopt(Qel::Core::zuUnsignedCharList::_instantiate());
}

// A missing list counts as 0, so callers handle absent and empty attributes with one test.
int countOf(const Qel::Core::zuDataList* l) { return l ? l->getCount() : 0; }

} // namespace

// ---- the core ---------------------------------------------------------------------------------

void zuMultiResolutionMeshCore::userInstantiate(bool fromFile)
{
    // An object being loaded from a file returns before the weights are written. The registration
    // at the end of this file gives the same array its own defaults, so a change to either place
    // should consider the other.
    zuObject::userInstantiate(fromFile);
    if (fromFile) return;
    _weightingPolicy[WEIGHT_POSITION] = 1.0f;
    _weightingPolicy[WEIGHT_AREA] = 1.0f;
}

// Turns any drawable that yields triangles into one indexed triangle list: expand the indices,
// unstrip if needed, then index again. Each early return leaves the arrays of a previous call in
// place. The polygon and vertex counts, proxies and folders are not touched here.
void zuMultiResolutionMeshCore::setGeometryAttr(zuGeometryAttr* drawable)
{
    if (!drawable || !drawable->getVertexArray()) return;
    zuSmartPointer<zuVertexArrayHelper> helper = Qel::Core::zuAdopt(zuVertexArrayHelper::_instantiate());
    // The caller's drawable keeps its arrays: the steps work on a copy.
    zuSmartPointer<zuGeometryAttr> work =
        Qel::Core::zuAdopt(static_cast<zuGeometryAttr*>(drawable->createCopy(Qel::Core::kCopyShallow)));
    helper->deindex(work.get());
    zuSmartPointer<zuGeometryAttr> triangles = work;
    if (work->getPrimitiveType() != Qel::Gfx::ZU_GFX_DRAW_TRIANGLES) {
        // unStripGeometry works on a geometry, not on a single drawable, so the copy is wrapped in
        // a temporary one and the result is looked up among its attributes.
        zuSmartPointer<zuGeometry> temporary = Qel::Core::zuAdopt(zuGeometry::_instantiate());
        temporary->appendAttr(work);
        helper->unStripGeometry(temporary.get());
        // Cleared so that a null pointer after the loop means no triangle list was found;
        // otherwise it would still point at the unconverted copy.
        triangles.reset();
        for (int i = 0; i < temporary->getAttrCount(); ++i)
            if (auto* g = zuGeometryAttr::dynamicCast(temporary->getAttr(i));
                g && g->getPrimitiveType() == Qel::Gfx::ZU_GFX_DRAW_TRIANGLES)
                triangles = g;
        if (!triangles) {
            zuReportWarning("multi-resolution mesh: primitive type %d holds no triangles to take",
                            work->getPrimitiveType());
            return;
        }
    }
    zuSmartPointer<zuVertexArray> vertices;
    zuSmartPointer<zuIndexArray> indices;
    helper->reindexTriangles(triangles->getVertexArray(), vertices, indices);
    _vertexArray = vertices;
    _indexArray = indices;
}

// The cost is the error of both ends' quadrics at the target's position. With check set, a
// collapse that turns over a surviving triangle yields kRefused instead.
float zuMultiResolutionMeshCore::computeCost(const _vertex* a, const _vertex* b, const _vertex* target,
                                             bool check) const
{
    // An end that is itself the target does not move, so its faces need no test. Collapsing onto a
    // tests only b's faces; a newly placed vertex tests the faces of both ends.
    if (check && ((target != a && turnsOver(a, target, b)) || (target != b && turnsOver(b, target, a))))
        return kRefused;
    return evaluateQuadric(quadricOf(a), quadricOf(b), target->_position);
}

// Sets the edge's heap key and the outcome of its collapse: a choice between the two ends under
// substitution, otherwise a merged vertex in _optimal. The format matters only for the merged
// vertex and must cover every attribute list the ends carry, because n's lists exist only if it
// asks for them.
void zuMultiResolutionMeshCore::computeOptimal(_edge* edge, uint32_t format) const
{
    const _vertex* a = edge->_ends[0];
    const _vertex* b = edge->_ends[1];
    if (_placementPolicy == PLACEMENT_SUBSTITUTION) {
        const float costA = computeCost(a, b, a, true);
        const float costB = evaluateQuadric(quadricOf(a), quadricOf(b), b->_position);
        float key = 0.0f;
        chooseSurvivor(costA, costB, key, edge->_which);
        edge->setHeapKey(key);
        return;
    }
    // The record is kept on the edge and refilled when the edge is computed again.
    if (!edge->_optimal) edge->_optimal = newVertex();
    _vertex* n = edge->_optimal;
    // A refused growth (the load's budget) leaves the edge uncollapsed; the
    // build then fails on the refusal.
    if (!n->_que->setCount(kQuadricSize)) {
        edge->setHeapKey(std::numeric_limits<float>::max());
        return;
    }
    float* q = n->_que->getData();
    const float *qa = quadricOf(a), *qb = quadricOf(b);
    // Adding the quadrics lets the merged vertex stand for the error of both ends; optimalPoint
    // solves on this sum.
    for (int k = 0; k < kQuadricSize; ++k) q[k] = qa[k] + qb[k];
    const bool solved = _placementPolicy == PLACEMENT_OPTIMAL && optimalPoint(q, n->_position);
    // The midpoint serves every other policy and also the case where optimalPoint finds no
    // solution: ends at x = 2 and x = 6 give x = 4.
    if (!solved) n->_position = (a->_position + b->_position) * 0.5f;

    const zuVertexFormat f(format);
    if (f.hasNormal()) n->_normal = (a->_normal + b->_normal) * 0.5f;
    if (f.hasColor()) n->_colors = (a->_colors + b->_colors) * 0.5f;
    makeAttributeLists(n, format);
    // Only the coordinates both ends have can be averaged: with 4 floats on a and 2 on b, the
    // result has 2.
    if (const int uv = std::min(countOf(a->_textures), countOf(b->_textures)); uv > 0) {
        if (!n->_textures->setCount(uv)) return;
        for (int k = 0; k < uv; ++k)
            n->_textures->set(k, (a->_textures->get(k) + b->_textures->get(k)) * 0.5f);
    }
    // Weights and indices are both taken from a, so that each weight stays with its own index.
    // Averaging would not work for indices: 2 and 8 would give 5, an unrelated entry.
    if (const int w = countOf(a->_blendWeights); w > 0) {
        if (!n->_blendWeights->setCount(w)) return;
        for (int k = 0; k < w; ++k) n->_blendWeights->set(k, a->_blendWeights->get(k));
    }
    if (const int w = countOf(a->_blendIndices); w > 0) {
        if (!n->_blendIndices->setCount(w)) return;
        for (int k = 0; k < w; ++k) n->_blendIndices->set(k, a->_blendIndices->get(k));
    }
    // This comes after placement because the cost is measured at n's position. Both ends move to
    // n, so the faces of both are checked and the key may become kRefused.
    edge->setHeapKey(computeCost(a, b, n, true));
}

bool zuMultiResolutionMeshCore::isConsistent() const
{
    // Both arrays stay null until setGeometryAttr has succeeded once.
    if (!_vertexArray || !_indexArray) return false;
    const int vertices = _vertexArray->getVertexCount();
    // The proxy array needs one entry per vertex. A minimum of 0 is accepted only for an empty
    // mesh, since vertex 0 would otherwise need a proxy below 0.
    if (vertices > kMaximumVertices || _maximumVertexCount != vertices || _minimumVertexCount > vertices ||
        (vertices > 0 && _minimumVertexCount == 0) || _proxyArray->getCount() != vertices)
        return false;
    // The product is widened because 1431655766 polygons times 3 would wrap to 2 in 32 bits and
    // pass. Once this holds, the loops below stay inside the index and folder arrays, and their
    // own 32-bit product cannot wrap.
    if (_minimumPolygonCount > _maximumPolygonCount ||
        uint64_t(_maximumPolygonCount) * 3 > uint64_t(_indexArray->getCount()) ||
        uint32_t(_folderArray->getCount()) < _maximumPolygonCount)
        return false;
    // Each removable vertex must point to a strictly lower one, so following proxies cannot loop
    // and ends below the minimum. With a minimum of 4, 9 to 6 to 2 is a valid chain.
    for (int i = _minimumVertexCount; i < vertices; ++i)
        if (_proxyArray->get(i) >= i) return false;
    for (uint32_t i = 0; i < 3 * _maximumPolygonCount; ++i)
        if (_indexArray->get(int(i)) >= uint32_t(vertices)) return false;
    // Folder entries are vertex numbers, checked only for the polygons between the minimum and
    // maximum counts.
    for (uint32_t i = _minimumPolygonCount; i < _maximumPolygonCount; ++i)
        if (_folderArray->get(int(i)) >= vertices) return false;
    return true;
}

zuMetaEnum* zuMultiResolutionMeshCore::getVERTEX_PLACEMENT_POLICYMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::MultiResolutionMeshVertexPlacementPolicy);
}
zuMetaEnum* zuMultiResolutionMeshCore::getATTRIBUTE_WEIGHTING_POLICYMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::MultiResolutionMeshAttributeWeightingPolicy);
}

// Record fields are named without the leading underscore.
#define ZUSG_RECORD_FIELD(handle, member)                                                                    \
    ::Qel::Core::zuFieldEntry::make(&_zuX::k_##handle, &_zuX::member, #handle, ZU_OFFSETOF(_zuX, member))

// The first macro argument becomes the registered name and the second is the C++ member, so the
// two can differ: _corners and _ends are both registered as "vertex". Renaming a member leaves the
// registered name alone, while changing the handle changes it.
ZU_CLASS(_vertexList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(_faceList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(_edgeList, Qel::Core::zuObjectList, ZU_CONCRETE)
ZU_CLASS(_vertex, zuObject, ZU_CONCRETE, ZUSG_RECORD_FIELD(position, _position),
         ZUSG_RECORD_FIELD(normal, _normal), ZUSG_RECORD_FIELD(colors, _colors),
         ZUSG_RECORD_FIELD(textures, _textures), ZUSG_RECORD_FIELD(blend_weights, _blendWeights),
         ZUSG_RECORD_FIELD(blend_indices, _blendIndices), ZUSG_RECORD_FIELD(que, _que).created(),
         ZUSG_RECORD_FIELD(neighbor_edges, _neighborEdges), ZUSG_RECORD_FIELD(neighbor_faces, _neighborFaces),
         ZUSG_RECORD_FIELD(parent_vertex, _parentVertex), ZUSG_RECORD_FIELD(parent_index, _parentIndex),
         ZUSG_RECORD_FIELD(index, _index), ZUSG_RECORD_FIELD(final_index, _finalIndex))
ZU_CLASS(_face, zuObject, ZU_CONCRETE, ZUSG_RECORD_FIELD(vertex, _corners),
         ZUSG_RECORD_FIELD(original_vertex, _originalCorners),
         ZUSG_RECORD_FIELD(folding_vertex, _foldingVertex))
ZU_CLASS(_edge, zuHeapable, ZU_CONCRETE, ZUSG_RECORD_FIELD(cost, _cost), ZUSG_RECORD_FIELD(vertex, _ends),
         ZUSG_RECORD_FIELD(face, _faces), ZUSG_RECORD_FIELD(optimal, _optimal),
         ZUSG_RECORD_FIELD(which, _which))
ZU_CLASS(
    zuMultiResolutionMeshCore, zuObject, ZU_CONCRETE, ZU_FIELD(vertexArray), ZU_FIELD(indexArray),
    ZU_FIELD(proxyArray).created(), ZU_FIELD(folderArray).created(),
    ZU_FIELD(minimumPolygonCount).setDefault(1), ZU_FIELD(maximumPolygonCount),
    ZU_FIELD(minimumVertexCount).setDefault(1), ZU_FIELD(maximumVertexCount),
    ZU_FIELD(placementPolicy)
        .setDefault(int(zuMultiResolutionMeshCore::PLACEMENT_SUBSTITUTION))
        .setEnum(&zuMetaEnum::getGenericMetaEnum),
    ZU_FIELD(weightingPolicy).setDefaultElements<float>({1.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f}))

#undef ZUSG_RECORD_FIELD

} // namespace Qel::Sg
