// The progressive-mesh builder: quadric error edge collapse over working
// records, then output arrays from which every level is a prefix.
#include <zusg/zuMultiResolutionMesh.h>
#include <zusg/zuVertexArrayHelper.h>

#include <zucore/zuReport.h>

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

using Qel::Core::zuFloatList;
using Qel::Core::zuResult;
using Qel::Gfx::zuVertexFormat;
using Qel::Math::zuMatrix44f;

namespace {

// The ten quadric entries: aa, ab, ac, ad, bb, bc, bd, cc, cd, dd.
constexpr int kQuadricSize = 10;

const float* quadricOf(const _vertex* v) { return v->_que->getData(); }

// p^T (qa + qb) p with p = (x, y, z, 1).
float evaluateQuadric(const float* qa, const float* qb, const zuVec3f& p)
{
    double q[kQuadricSize];
    for (int i = 0; i < kQuadricSize; ++i) q[i] = double(qa[i]) + double(qb[i]);
    const double x = p.x, y = p.y, z = p.z;
    return float(q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
                 2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9]);
}

zuVec3f cross(const zuVec3f& a, const zuVec3f& b)
{
    return zuVec3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float dot(const zuVec3f& a, const zuVec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// True when moving v to the target's position turns over one of v's
// triangles that survive the collapse (those holding neither the target nor
// the edge's other end).
bool turnsOver(const _vertex* v, const _vertex* target, const _vertex* other)
{
    const _faceList* faces = v->_neighborFaces;
    if (!faces) return false;
    for (int i = 0, n = faces->getCount(); i < n; ++i) {
        const _face* f = (*faces)[i];
        if (f->holds(target) || f->holds(other)) continue;
        zuVec3f before[3], after[3];
        for (int k = 0; k < 3; ++k) {
            before[k] = f->_corners[k]->_position;
            after[k] = f->_corners[k] == v ? target->_position : before[k];
        }
        const zuVec3f n0 = cross(before[1] - before[0], before[2] - before[0]);
        const zuVec3f n1 = cross(after[1] - after[0], after[2] - after[0]);
        if (dot(n0, n1) <= 0.0f) return true;
    }
    return false;
}

// Edge order: by the first end's number, then the second's.
int compareEdges(const zuObject* a, const zuObject* b)
{
    const auto* x = static_cast<const _edge*>(a);
    const auto* y = static_cast<const _edge*>(b);
    if (x->_ends[0]->_index != y->_ends[0]->_index) return x->_ends[0]->_index < y->_ends[0]->_index ? -1 : 1;
    if (x->_ends[1]->_index != y->_ends[1]->_index) return x->_ends[1]->_index < y->_ends[1]->_index ? -1 : 1;
    return 0;
}

_edge* findEdge(const _vertex* v, const _vertex* other)
{
    const _edgeList* edges = v->_neighborEdges;
    if (!edges) return nullptr;
    for (int i = 0, n = edges->getCount(); i < n; ++i)
        if ((*edges)[i]->otherEnd(v) == other) return (*edges)[i];
    return nullptr;
}

void replaceCorner(_face* f, const _vertex* from, _vertex* to)
{
    for (_vertex*& c : f->_corners)
        if (c == from) c = to;
}

zuSmartPointer<_vertex> newVertex() { return Qel::Core::zuAdopt(_vertex::_instantiate()); }

// The neighbour lists of a vertex that joins the mesh (a vertex that only
// stands for a possible collapse has none).
void joinMesh(_vertex* v)
{
    if (!v->_neighborEdges) v->_neighborEdges = Qel::Core::zuAdopt(_edgeList::_instantiate());
    if (!v->_neighborFaces) v->_neighborFaces = Qel::Core::zuAdopt(_faceList::_instantiate());
}

// The attribute lists the vertex format asks for.
void makeAttributeLists(_vertex* v, uint32_t format)
{
    const zuVertexFormat f(format);
    if (f.getTextureSetCount() && !v->_textures)
        v->_textures = Qel::Core::zuAdopt(zuFloatList::_instantiate());
    if (f.getWeightCount() && !v->_blendWeights)
        v->_blendWeights = Qel::Core::zuAdopt(zuFloatList::_instantiate());
    if (f.getBlendIndexCount() && !v->_blendIndices)
        v->_blendIndices = Qel::Core::zuAdopt(Qel::Core::zuUnsignedCharList::_instantiate());
}

int countOf(const Qel::Core::zuDataList* l) { return l ? l->getCount() : 0; }

} // namespace

// ---- the collapse run -----------------------------------------------------------------------

// One run of generate: the records, the heap, the collapse loops and the
// history they leave.
struct zuMultiResolutionMeshBuilder {
    zuMultiResolutionMeshCore& core;
    uint32_t format = 0;
    zuSmartPointer<_vertexList> vertices = Qel::Core::zuAdopt(_vertexList::_instantiate()); // made, in order
    zuSmartPointer<_faceList> faces = Qel::Core::zuAdopt(_faceList::_instantiate());
    zuSmartPointer<_edgeList> edges = Qel::Core::zuAdopt(_edgeList::_instantiate());
    zuSmartPointer<zuHeap> heap = Qel::Core::zuAdopt(zuHeap::_instantiate());
    zuSmartPointer<_vertexList> vertexHistory = Qel::Core::zuAdopt(_vertexList::_instantiate());
    zuSmartPointer<_faceList> faceHistory = Qel::Core::zuAdopt(_faceList::_instantiate());
    int liveVertices = 0;
    int liveFaces = 0;

    explicit zuMultiResolutionMeshBuilder(zuMultiResolutionMeshCore& c) : core(c) {}
    ~zuMultiResolutionMeshBuilder() { releaseRecords(); }

    // The records refer to each other; the lists are emptied so that they go.
    void releaseRecords()
    {
        for (int i = 0; i < edges->getCount(); ++i) (*edges)[i]->_optimal.reset();
        for (int i = 0; i < vertices->getCount(); ++i) {
            (*vertices)[i]->_neighborEdges.reset();
            (*vertices)[i]->_neighborFaces.reset();
        }
    }

    // One record per vertex of the input.
    void readVertices(const zuVertexArray* va)
    {
        const zuVertexFormat f(format);
        const int n = va->getVertexCount();
        const int sets = f.getTextureSetCount(), weights = f.getWeightCount(),
                  indices = f.getBlendIndexCount();
        vertices->setCapacity(2 * n);
        for (int i = 0; i < n; ++i) {
            zuSmartPointer<_vertex> v = newVertex();
            joinMesh(v);
            makeAttributeLists(v, format);
            if (f.hasPosition()) v->_position = va->getPosition(i);
            if (f.hasNormal()) v->_normal = va->getNormal(i);
            if (f.hasColor()) v->_colors = va->getColorVec4(i);
            for (int s = 0; s < sets; ++s) {
                const Qel::Math::zuVec2f uv = va->getTextureCoord(s, i);
                v->_textures->append(uv.x);
                v->_textures->append(uv.y);
            }
            for (int k = 0; k < weights; ++k) v->_blendWeights->append(va->getWeight(i, k));
            for (int k = 0; k < indices; ++k) v->_blendIndices->append(va->getBlendIndex(i, k));
            v->_que->setCount(kQuadricSize);
            std::fill_n(v->_que->getData(), kQuadricSize, 0.0f);
            v->_index = uint16_t(i);
            vertices->append(v);
        }
        liveVertices = n;
    }

    // The edge a-b, made on first use; a second triangle is recorded on it.
    void buildEdge(_vertex* a, _vertex* b, _face* face)
    {
        if (b->_index < a->_index) std::swap(a, b);
        if (_edge* e = findEdge(a, b)) {
            if (!e->_faces[1] && e->_faces[0] != face) e->_faces[1] = face;
            return;
        }
        zuSmartPointer<_edge> e = Qel::Core::zuAdopt(_edge::_instantiate());
        e->_ends[0] = a;
        e->_ends[1] = b;
        e->_faces[0] = face;
        a->_neighborEdges->sortedInsert(e, &compareEdges);
        b->_neighborEdges->sortedInsert(e, &compareEdges);
        edges->append(e);
    }

    // The triangle's area-weighted plane quadric, added to its corners.
    void addPlaneQuadric(const _face* face)
    {
        const zuVec3f &A = face->_corners[0]->_position, &B = face->_corners[1]->_position,
                      &C = face->_corners[2]->_position;
        const zuVec3f e1 = B - A, e2 = C - A;
        const float l1 = std::sqrt(dot(e1, e1));
        float h = 0.0f;
        if (l1 > 0.0f) {
            const zuVec3f across = e2 - e1 * (dot(e2, e1) / (l1 * l1));
            h = std::sqrt(dot(across, across));
        }
        const float area = l1 * h / 2.0f;
        zuVec3f n = cross(e1, e2);
        const float len = std::sqrt(dot(n, n));
        n = len > 0.0f ? n * (1.0f / len) : zuVec3f(0, 0, 0);
        const float d = -dot(n, B);
        const float scale = area * core._weightingPolicy[zuMultiResolutionMeshCore::WEIGHT_AREA] *
                            core._weightingPolicy[zuMultiResolutionMeshCore::WEIGHT_POSITION];
        const float plane[kQuadricSize] = {n.x * n.x, n.x * n.y, n.x * n.z, n.x * d, n.y * n.y,
                                           n.y * n.z, n.y * d,   n.z * n.z, n.z * d, d * d};
        for (_vertex* v : face->_corners) {
            float* q = v->_que->getData();
            for (int k = 0; k < kQuadricSize; ++k) q[k] += scale * plane[k];
        }
    }

    // One triangle record per index triple (triangles with a repeated corner
    // are left out), its edges and quadric.
    void readTriangles(const zuIndexArray* ia, int& degenerate)
    {
        const int count = ia->getCount() / 3;
        faces->setCapacity(count);
        for (int t = 0; t < count; ++t) {
            _vertex* c[3];
            for (int k = 0; k < 3; ++k) c[k] = (*vertices)[int(ia->get(3 * t + k))];
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
                ++degenerate;
                continue;
            }
            zuSmartPointer<_face> face = Qel::Core::zuAdopt(_face::_instantiate());
            for (int k = 0; k < 3; ++k) {
                face->_corners[k] = face->_originalCorners[k] = c[k];
                c[k]->_neighborFaces->append(face);
            }
            faces->append(face);
            buildEdge(c[0], c[1], face);
            buildEdge(c[1], c[2], face);
            buildEdge(c[2], c[0], face);
            addPlaneQuadric(face);
        }
        liveFaces = faces->getCount();
        edges->sort(&compareEdges);
    }

    void fillHeap()
    {
        heap->getHeapList()->setCapacity(edges->getCount() + 1);
        for (int i = 0, n = edges->getCount(); i < n; ++i) {
            core.computeOptimal((*edges)[i], format);
            heap->insert((*edges)[i]);
        }
    }

    bool mayCollapse() const
    {
        return uint32_t(liveFaces) > core._minimumPolygonCount &&
               liveVertices > int(core._minimumVertexCount) && !heap->isEmpty();
    }

    // The faces of `removed`: those that also hold `survivor` vanish (they
    // record `folding`), the others take `survivor` in its place.
    void moveFaces(_vertex* removed, _vertex* survivor, _vertex* folding)
    {
        _faceList* list = removed->_neighborFaces;
        for (int i = 0, n = list->getCount(); i < n; ++i) {
            _face* f = (*list)[i];
            if (f->holds(survivor)) {
                for (_vertex* c : f->_corners)
                    if (c != removed) c->_neighborFaces->removeByValue(f);
                f->_foldingVertex = folding;
                faceHistory->append(f);
                --liveFaces;
            } else {
                replaceCorner(f, removed, survivor);
                survivor->_neighborFaces->append(f);
            }
        }
        list->removeAll();
    }

    void recost(_edge* e)
    {
        core.computeOptimal(e, format);
        heap->update(e);
    }

    // The edges of `from` (but the collapsed one) go to `to`; an edge that
    // `to` already has to the same vertex leaves the heap and the lists.
    void moveEdges(_vertex* from, _vertex* to, bool dropDuplicates)
    {
        zuSmartPointer<_edgeList> list = from->_neighborEdges;
        from->_neighborEdges = Qel::Core::zuAdopt(_edgeList::_instantiate());
        for (int i = 0, n = list->getCount(); i < n; ++i) {
            _edge* e = (*list)[i];
            _vertex* other = e->otherEnd(from);
            zuSmartPointer<_edge> held(e);
            other->_neighborEdges->removeByValue(e);
            if (dropDuplicates && findEdge(to, other)) {
                heap->remove(e);
                continue;
            }
            e->_ends[0] = other->_index < to->_index ? other : to;
            e->_ends[1] = e->_ends[0] == other ? to : other;
            other->_neighborEdges->sortedInsert(e, &compareEdges);
            to->_neighborEdges->sortedInsert(e, &compareEdges);
            recost(e);
        }
    }

    void collapseToNewVertex(_edge* e)
    {
        _vertex* a = e->_ends[0];
        _vertex* b = e->_ends[1];
        zuSmartPointer<_vertex> n = e->_optimal;
        a->_parentVertex = n;
        b->_parentVertex = n;
        vertexHistory->append(b);
        vertexHistory->append(a);
        liveVertices -= 2;
        n->_index = uint16_t(vertexHistory->getCount() + liveVertices);
        ++liveVertices;
        joinMesh(n);
        vertices->append(n);
        // A's faces all move; those of B that now hold n vanish.
        _faceList* aFaces = a->_neighborFaces;
        for (int i = 0, k = aFaces->getCount(); i < k; ++i) {
            replaceCorner((*aFaces)[i], a, n);
            n->_neighborFaces->append((*aFaces)[i]);
        }
        aFaces->removeAll();
        moveFaces(b, n, a);
        a->_neighborEdges->removeByValue(e);
        b->_neighborEdges->removeByValue(e);
        moveEdges(a, n, false);
        moveEdges(b, n, true);
    }

    void collapseBySubstitution(_edge* e)
    {
        _vertex* kept = e->_ends[e->_which ? 1 : 0];
        _vertex* removed = e->_ends[e->_which ? 0 : 1];
        float* q = kept->_que->getData();
        const float* r = quadricOf(removed);
        for (int k = 0; k < kQuadricSize; ++k) q[k] += r[k];
        removed->_parentVertex = kept;
        vertexHistory->append(removed);
        --liveVertices;
        moveFaces(removed, kept, removed);
        kept->_neighborEdges->removeByValue(e);
        removed->_neighborEdges->removeByValue(e);
        _edgeList* own = kept->_neighborEdges;
        for (int i = 0, n = own->getCount(); i < n; ++i) recost((*own)[i]);
        moveEdges(removed, kept, true);
    }

    void collapse(bool substitution)
    {
        while (mayCollapse()) {
            zuSmartPointer<zuHeapable> top = heap->removeTop();
            auto* e = static_cast<_edge*>(top.get());
            if (substitution)
                collapseBySubstitution(e);
            else
                collapseToNewVertex(e);
        }
        // What is left: the coarsest level.
        core._minimumPolygonCount = uint32_t(liveFaces);
        for (int i = 0, n = faces->getCount(); i < n; ++i)
            if (!(*faces)[i]->_foldingVertex) faceHistory->append((*faces)[i]);
        core._minimumVertexCount = uint16_t(liveVertices > 0 ? liveVertices - 1 : 0);
        for (int i = 0, n = vertices->getCount(); i < n; ++i)
            if (!(*vertices)[i]->_parentVertex) vertexHistory->append((*vertices)[i]);
    }
};

// ---- the core ---------------------------------------------------------------------------------

void zuMultiResolutionMeshCore::userInstantiate(bool fromFile)
{
    zuObject::userInstantiate(fromFile);
    if (fromFile) return;
    _weightingPolicy[WEIGHT_POSITION] = 1.0f;
    _weightingPolicy[WEIGHT_AREA] = 1.0f;
}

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
        zuSmartPointer<zuGeometry> temporary = Qel::Core::zuAdopt(zuGeometry::_instantiate());
        temporary->appendAttr(work);
        helper->unStripGeometry(temporary.get());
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

zuResult zuMultiResolutionMeshCore::generate()
{
    if (!_vertexArray || !_indexArray) {
        zuReportWarning("multi-resolution mesh: generate needs a vertex array and an index array");
        return Qel::Core::kFailure;
    }
    const int vertexCount = _vertexArray->getVertexCount();
    for (int i = 0, n = _indexArray->getCount() / 3 * 3; i < n; ++i)
        if (_indexArray->get(i) >= uint32_t(vertexCount)) {
            zuReportWarning("multi-resolution mesh: index %d names vertex %u of %d", i, _indexArray->get(i),
                            vertexCount);
            return Qel::Core::kFailure;
        }
    // Every collapse to a new vertex adds one vertex number; the vertex
    // count falls by one a collapse down to the minimum.
    const int lowestLive = std::max(1, std::min(int(_minimumVertexCount), vertexCount - 1));
    const int collapses =
        _placementPolicy == PLACEMENT_SUBSTITUTION ? 0 : std::max(0, vertexCount - lowestLive);
    if (vertexCount + collapses > kMaximumVertices) {
        zuReportWarning(
            "multi-resolution mesh: %d vertices and %d collapse vertices pass the 16-bit limit of "
            "%d; split the mesh first",
            vertexCount, collapses, kMaximumVertices);
        return Qel::Core::kFailure;
    }

    zuMultiResolutionMeshBuilder b(*this);
    b.format = _vertexArray->getFormat();
    b.readVertices(_vertexArray);
    int degenerate = 0;
    b.readTriangles(_indexArray, degenerate);
    if (degenerate)
        zuReportWarning("multi-resolution mesh: %d triangles with a repeated corner are left out",
                        degenerate);
    _maximumVertexCount = uint16_t(vertexCount);
    _maximumPolygonCount = uint32_t(b.faces->getCount());
    _vertexArray = Qel::Core::zuAdopt(zuVertexArray::_instantiate());
    _indexArray = Qel::Core::zuAdopt(zuIndexArray::_instantiate());

    b.fillHeap();
    if (_minimumPolygonCount >= _maximumPolygonCount)
        _minimumPolygonCount = _maximumPolygonCount > 0 ? _maximumPolygonCount - 1 : 0;
    if (_minimumVertexCount >= _maximumVertexCount)
        _minimumVertexCount = uint16_t(_maximumVertexCount > 0 ? _maximumVertexCount - 1 : 0);
    b.collapse(_placementPolicy == PLACEMENT_SUBSTITUTION);

    _maximumPolygonCount = uint32_t(b.faceHistory->getCount());
    _maximumVertexCount = uint16_t(b.vertexHistory->getCount());
    _vertexArray->configure(b.format, _maximumVertexCount);
    _indexArray->configure(int(3 * _maximumPolygonCount), zuIndexArray::k16Bit);
    zuSmartPointer<_vertexList> output = Qel::Core::zuAdopt(_vertexList::_instantiate());
    generateArrays(b.vertexHistory, b.faceHistory, output, b.format);
    return Qel::Core::kSuccess;
}

float zuMultiResolutionMeshCore::computeCost(const _vertex* a, const _vertex* b, const _vertex* target,
                                             bool check) const
{
    if (check && ((target != a && turnsOver(a, target, b)) || (target != b && turnsOver(b, target, a))))
        return kRefused;
    return evaluateQuadric(quadricOf(a), quadricOf(b), target->_position);
}

void zuMultiResolutionMeshCore::computeOptimal(_edge* edge, uint32_t format) const
{
    const _vertex* a = edge->_ends[0];
    const _vertex* b = edge->_ends[1];
    if (_placementPolicy == PLACEMENT_SUBSTITUTION) {
        const float costA = computeCost(a, b, a, true);
        const float costB = evaluateQuadric(quadricOf(a), quadricOf(b), b->_position);
        const bool keepA = costA == kRefused || costA < costB;
        edge->setHeapKey(keepA ? costA : costB);
        edge->_which = keepA ? 0 : 1;
        return;
    }
    if (!edge->_optimal) edge->_optimal = newVertex();
    _vertex* n = edge->_optimal;
    n->_que->setCount(kQuadricSize);
    float* q = n->_que->getData();
    const float *qa = quadricOf(a), *qb = quadricOf(b);
    for (int k = 0; k < kQuadricSize; ++k) q[k] = qa[k] + qb[k];

    bool solved = false;
    if (_placementPolicy == PLACEMENT_OPTIMAL) {
        // Rows of the summed quadric with (0, 0, 0, 1) below; the point is the
        // inverse's last column.
        zuMatrix44f m(q[0], q[1], q[2], q[3], q[1], q[4], q[5], q[6], q[2], q[5], q[7], q[8], 0, 0, 0, 1);
        zuMatrix44f inverse;
        if (inverse.invert(m) == Qel::Core::kSuccess) {
            n->_position = zuVec3f(inverse.m[0][3], inverse.m[1][3], inverse.m[2][3]);
            solved = std::isfinite(n->_position.x) && std::isfinite(n->_position.y) &&
                     std::isfinite(n->_position.z);
        }
    }
    if (!solved) n->_position = (a->_position + b->_position) * 0.5f;

    const zuVertexFormat f(format);
    if (f.hasNormal()) n->_normal = (a->_normal + b->_normal) * 0.5f;
    if (f.hasColor()) n->_colors = (a->_colors + b->_colors) * 0.5f;
    makeAttributeLists(n, format);
    if (const int uv = std::min(countOf(a->_textures), countOf(b->_textures)); uv > 0) {
        n->_textures->setCount(uv);
        for (int k = 0; k < uv; ++k)
            n->_textures->set(k, (a->_textures->get(k) + b->_textures->get(k)) * 0.5f);
    }
    if (const int w = countOf(a->_blendWeights); w > 0) {
        n->_blendWeights->setCount(w);
        for (int k = 0; k < w; ++k) n->_blendWeights->set(k, a->_blendWeights->get(k));
    }
    if (const int w = countOf(a->_blendIndices); w > 0) {
        n->_blendIndices->setCount(w);
        for (int k = 0; k < w; ++k) n->_blendIndices->set(k, a->_blendIndices->get(k));
    }
    edge->setHeapKey(computeCost(a, b, n, true));
}

// The vertex history holds the collapsed vertices in collapse order, then
// the vertices left; the face history the removed triangles in removal
// order, then the triangles left. Both are written from their ends.
void zuMultiResolutionMeshCore::generateArrays(_vertexList* vertexHistory, _faceList* faceHistory,
                                               _vertexList* output, uint32_t format)
{
    for (int i = vertexHistory->getCount() - 1; i >= 0; --i) {
        _vertex* v = (*vertexHistory)[i];
        v->_finalIndex = uint16_t(output->getCount());
        output->append(v);
    }
    const zuVertexFormat f(format);
    const int vertexCount = output->getCount();
    for (int i = 0; i < vertexCount; ++i) {
        const _vertex* v = (*output)[i];
        if (f.hasPosition()) _vertexArray->setPosition(i, v->_position);
        if (f.hasNormal()) _vertexArray->setNormal(i, v->_normal);
        if (f.hasColor()) _vertexArray->setColor(i, v->_colors);
        for (int s = 0; 2 * s + 1 < countOf(v->_textures); ++s)
            _vertexArray->setTextureCoord(s, i, {v->_textures->get(2 * s), v->_textures->get(2 * s + 1)});
        for (int k = 0; k < countOf(v->_blendWeights); ++k)
            _vertexArray->setWeight(i, k, v->_blendWeights->get(k));
        for (int k = 0; k < countOf(v->_blendIndices); ++k)
            _vertexArray->setBlendIndex(i, k, v->_blendIndices->get(k));
    }
    _vertexArray->finish();

    _proxyArray->setCount(vertexCount);
    int leading = 0;
    while (leading < vertexCount && !(*output)[leading]->_parentVertex) {
        _proxyArray->set(leading, uint16_t(leading));
        ++leading;
    }
    _minimumVertexCount = uint16_t(leading);
    for (int i = leading; i < vertexCount; ++i) {
        const _vertex* parent = (*output)[i]->_parentVertex;
        _proxyArray->set(i, parent ? parent->_finalIndex : uint16_t(i));
    }

    const int faceCount = faceHistory->getCount();
    _folderArray->setCount(faceCount);
    uint16_t* out = _indexArray->getData16();
    for (int i = 0; i < faceCount; ++i) {
        const _face* face = (*faceHistory)[faceCount - 1 - i];
        _folderArray->set(i, face->_foldingVertex ? face->_foldingVertex->_finalIndex : _minimumVertexCount);
        for (int k = 0; k < 3; ++k) out[3 * i + k] = face->_originalCorners[k]->_finalIndex;
    }
}

bool zuMultiResolutionMeshCore::isConsistent() const
{
    if (!_vertexArray || !_indexArray) return false;
    const int vertices = _vertexArray->getVertexCount();
    if (vertices > kMaximumVertices || _maximumVertexCount != vertices || _minimumVertexCount > vertices ||
        (vertices > 0 && _minimumVertexCount == 0) || _proxyArray->getCount() != vertices)
        return false;
    if (_minimumPolygonCount > _maximumPolygonCount ||
        uint64_t(_maximumPolygonCount) * 3 > uint64_t(_indexArray->getCount()) ||
        uint32_t(_folderArray->getCount()) < _maximumPolygonCount)
        return false;
    for (int i = _minimumVertexCount; i < vertices; ++i)
        if (_proxyArray->get(i) >= i) return false;
    for (uint32_t i = 0; i < 3 * _maximumPolygonCount; ++i)
        if (_indexArray->get(int(i)) >= uint32_t(vertices)) return false;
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
    ::Qel::Core::zuFieldSpec::make(&_zuX::k_##handle, &_zuX::member, #handle, ZU_OFFSETOF(_zuX, member))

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
