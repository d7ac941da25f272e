/*
 * Finds where a probe's volume and rays meet the nodes of a scene graph, and passes each meeting
 * to report, whose answer decides whether the walk goes on. The node functions push a node, and a
 * transform's matrix, around the visit of its children, so that intersect sees the current path
 * and matrix. It tests the bound first and goes on to triangles for geometry, where intersectRay
 * searches one attribute and resumes after its last hit. The stacks, the moved ray and the moved
 * volumes are shared by the whole walk, and reset must leave an identity matrix at the bottom
 * before it starts.
 */
#include <zusg/zuCompiledGraph.h>
#include <zusg/zuIntersectTraversal.h>

#include <algorithm>
#include <cmath>

namespace Qel::Sg {

using Qel::Attrs::zuGeometryAttr;
using Qel::Attrs::zuGeometryAttr2;
using Qel::Math::zuAABox;

zuTraversalFunctionList* zuIntersectTraversal::travProcs = nullptr;

namespace {

constexpr int kTriangleList = 3;
constexpr int kTriangleStrip = 4;
// Vertex-format bits of blend weights and blend indices.
constexpr uint32_t kBlendBits = 0xF0 | 0xF00;

// Positions and indices of one attribute, read in place.
struct TriangleSource {
    const char* positions = nullptr;
    int stride = 0;
    int vertexCount = 0;
    const uint16_t* indices16 = nullptr;
    const uint32_t* indices32 = nullptr;
    int indexCount = 0;
    int startOffset = 0;

    // The vertex number at used position k, -1 outside the arrays.
    int vertex(int k) const
    {
        // With a start offset of 6, used position 2 is entry 8: indices[8] for indexed geometry,
        // otherwise vertex 8 itself. An index value past the vertex count also gives -1, which
        // matters because position() does no range check.
        const int i = startOffset + k;
        long v = i;
        if (indices16 || indices32) {
            if (i < 0 || i >= indexCount) return -1;
            v = indices16 ? long(indices16[i]) : long(indices32[i]);
        }
        return v >= 0 && v < vertexCount ? int(v) : -1;
    }
    const zuVec3f& position(int v) const
    {
        return *reinterpret_cast<const zuVec3f*>(positions + std::ptrdiff_t(v) * stride);
    }
};

bool isRigid(const zuGeometryAttr* attr) { return !(attr->getVertexFormat() & kBlendBits); }

bool openTriangles(const zuGeometryAttr* attr, TriangleSource& src)
{
    // Blended geometry is refused, because its stored positions are those before blending and a
    // hit on them would not match the blended shape.
    if (!isRigid(attr)) return false;
    Qel::Attrs::zuVertexArray* va = attr->getVertexArray();
    if (!va) return false;
    // This kind of attribute can carry blend data in separate streams that the vertex-format bits
    // do not show, so both streams are checked too.
    if (auto* attr2 = zuGeometryAttr2::dynamicCast(attr)) {
        if (attr2->getVertexData(zuGeometryAttr2::kBlendWeightData) ||
            attr2->getVertexData(zuGeometryAttr2::kBlendIndexData))
            return false;
        src.positions =
            static_cast<const char*>(attr2->getVertexData(zuGeometryAttr2::kPositionData, &src.stride));
    } else {
        src.positions = static_cast<const char*>(va->openComponent(
            Qel::Attrs::zuVertexArray::kPositionComponent, Qel::Attrs::zuVertexArray::kRead, &src.stride));
    }
    if (!src.positions) return false;
    src.vertexCount = va->getVertexCount();
    if (Qel::Attrs::zuIndexArray* ia = attr->getIndexArray()) {
        src.indices16 = ia->getData16();
        src.indices32 = ia->getData32();
        src.indexCount = (src.indices16 || src.indices32) ? ia->getCount() : 0;
        // An index array without data or entries fails the attribute. Going on would leave both
        // index pointers null or the count zero, and vertex() would read the geometry as unindexed
        // or find nothing.
        if (!src.indexCount) return false;
    }
    src.startOffset = attr->getStartOffset();
    return true;
}

// The box around a ray's segment: a triangle wholly on one side of it
// cannot meet the segment.
struct SegmentBox {
    zuVec3f lo, hi;
    bool bounded;
    explicit SegmentBox(const zuRay& ray)
    {
        const float length = ray.getLength();
        // A ray that is infinite or extremely long gets a box around its origin alone, which says
        // nothing about its reach. Callers must therefore check `bounded` before they use
        // misses().
        bounded = std::isfinite(length) && length < 1e18f;
        const zuVec3f a = ray.getOrigin(), b = a + ray.getDirection() * (bounded ? length : 0.0f);
        lo.set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
        hi.set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    }
    bool misses(const zuVec3f& a, const zuVec3f& b, const zuVec3f& c) const
    {
        return std::max({a.x, b.x, c.x}) < lo.x || std::min({a.x, b.x, c.x}) > hi.x ||
               std::max({a.y, b.y, c.y}) < lo.y || std::min({a.y, b.y, c.y}) > hi.y ||
               std::max({a.z, b.z, c.z}) < lo.z || std::min({a.z, b.z, c.z}) > hi.z;
    }
};

// A quick test without divisions that never turns a hit away (its bounds
// are widened a little); the math library's test decides the ones it lets through.
inline bool mayHit(const zuRay& ray, const zuVec3f& v0, const zuVec3f& v1, const zuVec3f& v2)
{
    constexpr float kSlack = 1e-4f;
    // The usual barycentric ray-triangle test, with both sides multiplied by the determinant's
    // size instead of divided by it. A determinant of -2 gives scale -1 and size 2, so u and v are
    // compared with 0 and 2 rather than 0 and 1. Taking the sign out lets triangles facing either
    // way through; the sides are judged later by intersectTriangle.
    const zuVec3f e1 = v1 - v0, e2 = v2 - v0;
    const zuVec3f p = ray.getDirection().cross(e2);
    const float det = e1.dot(p);
    const float scale = det < 0 ? -1.0f : 1.0f, size = det * scale;
    if (size < 1e-20f) return false;
    const zuVec3f s = ray.getOrigin() - v0;
    const float u = s.dot(p) * scale, slack = kSlack * size;
    if (u < -slack || u > size + slack) return false;
    const zuVec3f q = s.cross(e1);
    const float v = ray.getDirection().dot(q) * scale;
    if (v < -slack || u + v > size + slack) return false;
    const float t = e2.dot(q) * scale;
    return t >= -slack && t <= ray.getLength() * size + slack;
}

zuVec3f faceNormal(const zuVec3f& a, const zuVec3f& b, const zuVec3f& c)
{
    // The corner order decides which way the normal points, so callers must pass the corners in
    // the order used for the hit test.
    zuVec3f n = (b - a).cross(c - a);
    n.normalize();
    return n;
}

ZU_TRAVERSAL_RETURN passUp(ZU_TRAVERSAL_RETURN r)
{
    // A prune ends at the node that answered it, so the parent is told to continue with the
    // siblings. A stop is kept, so that it reaches the root of the walk.
    return r == ZU_TRAVERSAL_STOP ? ZU_TRAVERSAL_STOP : ZU_TRAVERSAL_CONTINUE;
}

// The node-select function as dispatch applies it: TRAVERSE goes on (true);
// otherwise `result` holds what the node answers.
bool selectNode(zuTraversal* t, zuNode* node, ZU_TRAVERSAL_RETURN& result)
{
    // Without an active select function every node is traversed. `result` is written only when
    // this returns false, so callers set it beforehand and read it only in that case.
    if (!t->getNodeSelectFunctionState() || !t->getNodeSelectFunction()) return true;
    switch (t->getNodeSelectFunction()(t, node)) {
    case ZU_SELECT_NODE_TRAVERSE: return true;
    case ZU_SELECT_NODE_PASS_THROUGH:
        if (node->getType() == zuNode::getClassMeta()) return true;
        result = passUp(zuTraverseGroup(t, node));
        return false;
    default: result = ZU_TRAVERSAL_CONTINUE; return false;
    }
}

} // namespace

// ---- probes -----------------------------------------------------------------------------------

void zuProbe::setRayCount(int n)
{
    n = std::max(0, n);
    if (!_rays->setCount(n)) return;
    // Sides added here start as both faces: growing from 2 to 5 fills entries 2 to 4. When the
    // count shrinks the loop does not run, and the remaining sides keep their values.
    const int before = _intersectFaceType->getCount();
    if (!_intersectFaceType->setCount(n)) return;
    for (int i = before; i < n; ++i) _intersectFaceType->set(i, zuRay::ISET_BOTH);
}

bool zuProbe::setRay(int index, zuRay* ray, int sides)
{
    if (index < 0 || !ray) return false;
    // Setting index 4 on an empty probe grows it to five entries; intersect skips those that hold
    // no ray.
    if (index >= getRayCount()) setRayCount(index + 1);
    _rays->set(index, ray);
    _intersectFaceType->set(index, sides);
    return true;
}

int zuProbe::appendRay(zuRay* ray, int sides)
{
    const int at = getRayCount();
    return setRay(at, ray, sides) ? at : -1;
}

bool zuProbe::setRay(int index, const zuVec3f& origin, const zuVec3f& direction, float length, int sides)
{
    if (index < 0) return false;
    if (index >= getRayCount()) setRayCount(index + 1);
    // A ray already at this index is changed in place. If it came in through the pointer overload,
    // the caller's own ray object changes with it.
    zuRay* ray = _rays->get(index);
    if (!ray) {
        zuSmartPointer<zuRay> made = Qel::Core::zuAdopt(zuRay::_instantiateFromPool(getMemoryPool()));
        _rays->set(index, made);
        ray = made;
    }
    ray->set(origin, direction, length);
    _intersectFaceType->set(index, sides);
    return true;
}

int zuProbe::appendRay(const zuVec3f& origin, const zuVec3f& direction, float length, int sides)
{
    const int at = getRayCount();
    return setRay(at, origin, direction, length, sides) ? at : -1;
}

bool zuProbe::getRay(int index, zuVec3f& origin, zuVec3f& direction, float& length) const
{
    const zuRay* ray = getRay(index);
    if (!ray) return false;
    origin = ray->getOrigin();
    direction = ray->getDirection();
    length = ray->getLength();
    return true;
}

int zuProbe::getRaySides(int index) const
{
    // An index outside the list answers both faces, the same value that setRayCount gives to new
    // entries.
    return index >= 0 && index < _intersectFaceType->getCount() ? _intersectFaceType->get(index)
                                                                : int(zuRay::ISET_BOTH);
}

// ---- triangle search ------------------------------------------------------------------------

bool zuIntersectTraversal::intersectRay(const zuGeometryAttr* attr, const zuRay* ray, zuVec3f& point,
                                        zuVec3f& normal, int& primitive, int& vertex, int sides,
                                        bool cont) const
{
    if (!attr || !ray) return false;
    const int type = attr->getPrimitiveType();
    if (type != kTriangleList && type != kTriangleStrip) return false;
    TriangleSource src;
    if (!openTriangles(attr, src)) return false;
    // The last hit is the search's resume point, and both numbers are needed for it. If either is
    // -1, or the caller does not want to continue, the search starts from the beginning.
    if (!cont || primitive == -1 || vertex == -1) primitive = vertex = -1;

    const int used = attr->getUsedVertexCount();
    const SegmentBox reach(*ray);
    // Tests the triangle of primitive p whose first vertex is at used
    // position k with the corners a, b, c; true on a hit.
    auto test = [&](int p, int k, int ka, int kb, int kc) {
        // Skips everything up to and including the last hit. After a hit at primitive 2, vertex 6
        // of a list, that triangle is passed over and primitive 3 is the next one tested.
        if (p < primitive || (p == primitive && k <= vertex)) return false;
        const int a = src.vertex(ka), b = src.vertex(kb), c = src.vertex(kc);
        if (a < 0 || b < 0 || c < 0) return false;
        const zuVec3f &va = src.position(a), &vb = src.position(b), &vc = src.position(c);
        // The tests run from cheap to costly: the box, then the test without divisions, then the
        // library's exact one, which also applies the side selection.
        if (reach.bounded && reach.misses(va, vb, vc)) return false;
        if (!mayHit(*ray, va, vb, vc)) return false;
        float t;
        if (!ray->intersectTriangle(va, vb, vc, sides, &t) || t < 0) return false;
        point = ray->getPoint(t);
        normal = faceNormal(va, vb, vc);
        primitive = p;
        vertex = k;
        return true;
    };

    if (type == kTriangleList) {
        // Triangles are tried in storage order, so the first hit returned is not necessarily the
        // nearest; a caller that wants the nearest must compare the distances of all hits.
        // Vertices left over after the last full triple are ignored.
        for (int p = std::max(0, primitive), n = used / 3; p < n; ++p)
            if (test(p, 3 * p, 3 * p, 3 * p + 1, 3 * p + 2)) return true;
        return false;
    }
    // Strips: each primitive's triangles step by one vertex; odd steps are
    // turned so that every triangle faces the way the first does.
    const Qel::Gfx::zuPrimLengthArray* lengths = attr->getPrimitiveLengths();
    const bool hasLengths = lengths && lengths->getCount();
    // Without a length array all used vertices form one strip. With one, the smaller of the two
    // counts is taken, so that no length is read past the array's end.
    const int strips =
        hasLengths ? std::min(attr->getPrimitiveCount(), lengths->getCount()) : (used > 0 ? 1 : 0);
    int start = 0, left = used;
    for (int p = 0; p < strips && left > 0; ++p) {
        // Lengths are cut to the vertices that remain: with 10 used vertices and lengths 6 and 6,
        // the second strip gets 4. A negative length counts as 0.
        const int length = hasLengths ? std::clamp(lengths->get(p), 0, left) : left;
        if (p >= primitive) {
            for (int step = 0; step + 2 < length; ++step) {
                // For a strip starting at 0, step 0 tests vertices 0, 1, 2 and step 1 tests 3, 2,
                // 1. The hit is recorded under k, the lowest position in both cases, so the resume
                // order keeps rising.
                const int k = start + step;
                const bool odd = step & 1;
                if (test(p, k, odd ? k + 2 : k, k + 1, odd ? k : k + 2)) return true;
            }
        }
        // The start moves on for strips before the resume point too, because the later strips'
        // positions depend on their lengths.
        start += length;
        left -= length;
    }
    return false;
}

// ---- testing one node ---------------------------------------------------------------------

zuVolume* zuIntersectTraversal::scratchVolume(const zuVolume* bound)
{
    // The list holds one reusable volume per volume class, indexed by the class handle, so that
    // testing a node need not allocate. The returned volume is overwritten by the next node of the
    // same class and must not be kept.
    const int h = bound->getVolumeClassHandle();
    if (h < 0) return nullptr;
    // A class whose handle lies beyond the list, for instance one registered after the list was
    // filled, makes the list grow here.
    if (h >= _volumes->getCount() && !_volumes->setCount(h + 1)) return nullptr;
    zuVolume* v = _volumes->get(h);
    if (!v || v->getType() != bound->getType()) {
        zuSmartPointer<zuObject> made = bound->getType()->createInstanceRef(getMemoryPool());
        v = zuVolume::dynamicCast(made.get());
        if (!v) return nullptr;
        _volumes->set(h, v);
    }
    return v;
}

ZU_TRAVERSAL_RETURN zuIntersectTraversal::intersect(zuNode* node)
{
    zuVolume* bound = node ? node->getBound() : nullptr;
    if (!bound) return ZU_TRAVERSAL_CONTINUE;
    // reset leaves one identity matrix on the stack, so a count of 1 means that nothing has moved
    // the node and its bound and the rays can be used as they are.
    const bool moved = _matStack->getCount() > 1;
    const zuMatrix44f top = _matStack->getTopMatrix();
    const zuVolume* tested = bound;
    if (moved) {
        if (zuVolume* scratch = scratchVolume(bound)) {
            bound->transform(top, scratch);
            tested = scratch;
        }
    }
    zuHit hit{};
    hit.probe = _probe;
    hit.path = _nodeStack;
    // The hit points at this local matrix and at the live node stack. Both are valid during the
    // callback only, so whoever wants to keep them must copy them.
    hit.matrix = &top;
    ZU_TRAVERSAL_RETURN r;

    if (_mode & VOLUME_VOLUME) {
        if (const zuVolume* volume = _probe->getVolume()) {
            // When the volumes do not meet, nothing below this node can meet the probe volume
            // either, so the whole subtree is pruned, the ray tests included.
            if (!volume->intersects(tested)) return ZU_TRAVERSAL_PRUNE;
            hit.kind = VOLUME_VOLUME;
            if ((r = report(node, hit)) != ZU_TRAVERSAL_CONTINUE) return r;
        }
    }
    auto* geometry = zuGeometry::dynamicCast(node);
    const int rays = _probe->getRayCount();
    // Rays are tested against the bounds of geometry and compiled graphs alone. Other nodes pass
    // through here untested, so rays do not prune at groups or transforms.
    if ((_mode & RAYS_VOLUME) && (geometry || zuCompiledGraph::dynamicCast(node))) {
        bool any = false;
        for (int i = 0; i < rays; ++i) {
            const zuRay* ray = _probe->getRay(i);
            if (!ray || !tested->intersectRay(ray)) continue;
            any = true;
            hit.kind = RAYS_VOLUME;
            hit.ray = ray;
            if ((r = report(node, hit)) != ZU_TRAVERSAL_CONTINUE) return r;
        }
        // If no ray touches the bound, the triangle search is skipped. If at least one does, all
        // rays go on to the polygon test, not just those that touched.
        if (!any) return ZU_TRAVERSAL_PRUNE;
        hit.ray = nullptr;
    }
    if (!(_mode & RAYS_POLYGON) || !geometry) return ZU_TRAVERSAL_CONTINUE;

    zuMatrix44f inverse;
    // A singular model matrix flattens the geometry: no ray can be moved into it.
    if (moved && inverse.invert(top) != Qel::Core::kSuccess) return ZU_TRAVERSAL_CONTINUE;
    hit.kind = RAYS_POLYGON;
    for (int i = 0; i < rays; ++i) {
        const zuRay* ray = _probe->getRay(i);
        if (!ray) continue;
        const zuRay* local = ray;
        // Moving one ray into the geometry's space replaces moving all of its vertices out of it.
        // The hit still names the probe's own ray, since _ray is overwritten for the next one.
        if (moved) {
            ray->transform(inverse, _ray);
            local = _ray;
        }
        const int sides = _probe->getRaySides(i);
        hit.ray = ray;
        for (int j = 0, n = geometry->getGeometryAttrCount(); j < n; ++j) {
            auto* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(j));
            if (!attr) continue;
            int primitive = -1, vertex = -1;
            // Each pass resumes after the triangle found before, so a ray that goes through
            // several triangles gives one report for each, until a report answers something other
            // than continue.
            while (intersectRay(attr, local, hit.point, hit.normal, primitive, vertex, sides, true)) {
                hit.worldPoint = top.transformPoint(hit.point);
                // The distance is measured after the hit point is moved back, from the original
                // ray's origin, so that hits under differently scaled transforms can be compared.
                // The point and normal in the hit stay in the geometry's own space.
                hit.distance = (hit.worldPoint - ray->getOrigin()).length();
                hit.attrIndex = j;
                hit.primitive = primitive;
                hit.vertex = vertex;
                if ((r = report(node, hit)) != ZU_TRAVERSAL_CONTINUE) return r;
            }
        }
    }
    return ZU_TRAVERSAL_CONTINUE;
}

void zuIntersectTraversal::reset()
{
    _matStack->removeAll();
    // This bottom entry is what getTopMatrix returns outside any transform, and what intersect
    // counts on when it checks for a count above 1.
    _matStack->pushMatrix(zuMatrix44f::identity());
    _nodeStack->removeAll();
}

// ---- life cycle ---------------------------------------------------------------------------

void zuIntersectTraversal::userInstantiate(bool fromFile)
{
    zuTraversal::userInstantiate(fromFile);
    _travProcs = travProcs;
}

void zuIntersectTraversal::userResetFields(bool fromCreation)
{
    zuTraversal::userResetFields(fromCreation);
    _volumes = Qel::Core::zuAdopt(Qel::Math::zuVolumeList::_instantiateFromPool(getMemoryPool()));
    // Entry h must belong to class handle h, so abstract or absent classes still append an empty
    // entry; leaving one out would shift all later volumes.
    for (int h = 0, n = zuVolume::getVolumeClassCount(); h < n; ++h) {
        zuMetaObject* type = zuVolume::getVolumeClass(h);
        zuSmartPointer<zuObject> made = type && !type->isAbstract() ? type->createInstanceRef(getMemoryPool())
                                                                    : zuSmartPointer<zuObject>();
        _volumes->append(zuVolume::dynamicCast(made.get()));
    }
    reset();
}

void zuIntersectTraversal::postFileRead()
{
    zuTraversal::postFileRead();
    // The function table belongs to the class and is set again after loading. The hit callback is
    // cleared, so the user must set it anew.
    _travProcs = travProcs;
    _hitProc = nullptr;
    reset();
}

// ---- class-wide table -----------------------------------------------------------------------

void zuIntersectTraversal::_registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass)
{
    zuTraversal::_registerClass(table, nodeClass);
    if (!nodeClass || !nodeClass->isDerivedFrom(zuNode::getClassMeta())) return;
    zuTraversalFunction fn = &zuIntersectNode;
    // The first match wins. Transforms are asked about before groups, because the group function
    // would visit their children without pushing the matrix. The class records of geometry and
    // transform may still be null when early classes register, hence the checks.
    if (zuGeometry::getClassMeta() && nodeClass->isDerivedFrom(zuGeometry::getClassMeta()))
        fn = &zuIntersectGeometry;
    else if (zuTransform::getClassMeta() && nodeClass->isDerivedFrom(zuTransform::getClassMeta()))
        fn = &zuIntersectTransform;
    else if (nodeClass->isDerivedFrom(zuGroup::getClassMeta()))
        fn = &zuIntersectGroup;
    _setFunction(table, nodeClass, fn);
}

void zuIntersectTraversal::userRegister()
{
    zuTraversalFunctionList::zezRegister();
    // The table is made once and kept on repeated calls. It must exist before zezRegisterUser
    // installs the callback that fills it.
    if (!travProcs) travProcs = zuTraversalFunctionList::_instantiate();
    zuProbe::zezRegister();
    zuGeometry::zezRegister();
    zuTransform::zezRegister();
    Qel::Math::zuMatrixStack::zezRegister();
    Qel::Math::zuVolumeList::zezRegister();
    zuAABox::zezRegister();
}

void zuIntersectTraversal::zezRegisterUser()
{
    userRegister();
    zuMetaObject::registerClassRegistrationCallback(&zuIntersectTraversal::registerClass);
}

void zuIntersectTraversal::userUnregister()
{
    // The callback goes first, so that no class registered from now on is written into the
    // released table. The null lets userRegister build a new one.
    zuMetaObject::unregisterClassRegistrationCallback(&zuIntersectTraversal::registerClass);
    zuObject::release(travProcs);
    travProcs = nullptr;
}

// ---- node functions -------------------------------------------------------------------------

ZU_TRAVERSAL_RETURN zuIntersectNode(zuTraversal*, zuObject*) { return ZU_TRAVERSAL_CONTINUE; }

ZU_TRAVERSAL_RETURN zuIntersectGroup(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuIntersectTraversal*>(traversal);
    auto* group = static_cast<zuGroup*>(object);
    // An empty group is passed over before its bound is tested, so it gives no volume report.
    if (group->getChildCount() == 0) return ZU_TRAVERSAL_CONTINUE;
    // The node is pushed before the test so that the path in a hit ends with the node that was
    // hit. Each push needs its pop on every way out.
    t->pushNode(group);
    ZU_TRAVERSAL_RETURN r = t->intersect(group);
    if (r == ZU_TRAVERSAL_CONTINUE) r = zuTraverseGroup(t, group);
    t->popNode();
    return passUp(r);
}

ZU_TRAVERSAL_RETURN zuIntersectTransform(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuIntersectTraversal*>(traversal);
    auto* transform = static_cast<zuTransform*>(object);
    ZU_TRAVERSAL_RETURN r = ZU_TRAVERSAL_CONTINUE;
    if (!selectNode(t, transform, r)) return r;
    // The matrix must be brought to the traversal's time before it is read for the push below.
    transform->update(t->getTimeAsLong());
    t->pushNode(transform);
    // The bound is tested before the transform's own matrix is pushed, so it is taken to lie in
    // the parent's space.
    r = t->intersect(transform);
    if (r == ZU_TRAVERSAL_CONTINUE) {
        // Only model-view transforms move the geometry below them.
        const bool moves = transform->getTarget() == zuTransform::MODEL_VIEW_MATRIX;
        if (moves) t->pushMatrix(*transform->getMatrix());
        r = zuTraverseGroup(t, transform);
        if (moves) t->popMatrix();
    }
    t->popNode();
    return passUp(r);
}

ZU_TRAVERSAL_RETURN zuIntersectGeometry(zuTraversal* traversal, zuObject* object)
{
    auto* t = static_cast<zuIntersectTraversal*>(traversal);
    auto* geometry = static_cast<zuGeometry*>(object);
    ZU_TRAVERSAL_RETURN r = ZU_TRAVERSAL_CONTINUE;
    if (!selectNode(t, geometry, r)) return r;
    // The box is built once and kept on the geometry; later tests reuse it and do not look at the
    // vertices again here.
    if (!geometry->getBound()) {
        // A bound from the rigid geometry attributes, made on first test.
        zuVec3f min(1e20f, 1e20f, 1e20f), max(-1e20f, -1e20f, -1e20f);
        bool any = false;
        for (int j = 0, n = geometry->getGeometryAttrCount(); j < n; ++j) {
            auto* attr = zuGeometryAttr::dynamicCast(geometry->getGeometryAttr(j));
            zuVec3f a, b;
            if (!attr || !isRigid(attr) || !attr->getMinMax(a, b)) continue;
            min.set(std::min(min.x, a.x), std::min(min.y, a.y), std::min(min.z, a.z));
            max.set(std::max(max.x, b.x), std::max(max.y, b.y), std::max(max.z, b.z));
            any = true;
        }
        // Geometry without a usable attribute has no box to test, so it is passed over and its
        // bound stays unset for another try next time.
        if (!any) return ZU_TRAVERSAL_CONTINUE;
        zuSmartPointer<zuAABox> box =
            Qel::Core::zuAdopt(zuAABox::_instantiateFromPool(geometry->getMemoryPool()));
        box->set(min, max);
        geometry->setBound(box);
    }
    t->pushNode(geometry);
    r = t->intersect(geometry);
    t->popNode();
    return passUp(r);
}

zuMetaEnum* zuIntersectTraversal::getISECT_TRAVERSAL_MODEMetaEnum()
{
    return zuGetSgMetaEnum(zuSgEnum::IntersectTraversalMode);
}

ZU_CLASS(zuProbe, zuObject, ZU_CONCRETE, ZU_FIELD(volume), ZU_FIELD(rays).created(),
         ZU_FIELD(intersectFaceType).created())
ZU_CLASS(zuIntersectTraversal, zuTraversal, ZU_CONCRETE | ZU_USER_HOOK | ZU_CLASS_DESTRUCTOR,
         ZU_FIELD(matStack).created().needed(), ZU_FIELD(nodeStack).created().needed(),
         ZU_FIELD(probe).created().needed(),
         ZU_FIELD(mode).setDefault(5).setEnum(&zuIntersectTraversal::getISECT_TRAVERSAL_MODEMetaEnum),
         ZU_FIELD(hitProc).runTime(), ZU_FIELD(volumes).runTime(), ZU_FIELD(ray).created().runTime())

} // namespace Qel::Sg
