// Render attributes: field tables, defaults, and what each does on a device.
#include <zucore/zuAttr.h>
#include <zucore/zuReport.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Qel::Attrs {

using namespace Qel::Core;
using Qel::Gfx::zuImageList;
using Qel::Gfx::zuPrimLengthArray;
using Qel::Math::zuAABox;
using Qel::Math::zuMatrix44fList;
using Qel::Math::zuRay;
using Qel::Utils::zuMatrixObject;
using Qel::Utils::zuMatrixObjectList;

namespace {
// The position of a name is the number a texture's filter fields hold, so the order is fixed: the
// default of 1 in zuTextureAttr names ZU_GFX_TEXTURE_FILTER_LINEAR. The length 6 is repeated by
// hand where the enum is made.
const char* const kFilterNames[] = {"ZU_GFX_TEXTURE_FILTER_NEAREST",
                                    "ZU_GFX_TEXTURE_FILTER_LINEAR",
                                    "ZU_GFX_TEXTURE_FILTER_NEAREST_MIPMAP_NEAREST",
                                    "ZU_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_NEAREST",
                                    "ZU_GFX_TEXTURE_FILTER_NEAREST_MIPMAP_LINEAR",
                                    "ZU_GFX_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR"};
// As above, position is value: zuBlendFunctionAttr's defaults, source 1 and destination 0, name
// ZU_GFX_BLEND_ONE and ZU_GFX_BLEND_ZERO.
const char* const kBlendNames[] = {"ZU_GFX_BLEND_ZERO",
                                   "ZU_GFX_BLEND_ONE",
                                   "ZU_GFX_BLEND_SRC_COLOR",
                                   "ZU_GFX_BLEND_ONE_MINUS_SRC_COLOR",
                                   "ZU_GFX_BLEND_SRC_ALPHA",
                                   "ZU_GFX_BLEND_ONE_MINUS_SRC_ALPHA",
                                   "ZU_GFX_BLEND_DST_ALPHA",
                                   "ZU_GFX_BLEND_ONE_MINUS_DST_ALPHA",
                                   "ZU_GFX_BLEND_DST_COLOR",
                                   "ZU_GFX_BLEND_ONE_MINUS_DST_COLOR",
                                   "ZU_GFX_BLEND_SRC_ALPHA_SATURATE"};
const char* const kFunctionNames[] = {"MODULATE", "REPLACE", "ADD", "DECAL", "BLEND"};
// Values for all three enums in this file; each reads as many from the front as it has names. It
// must stay at least as long as the longest table, the 11 blend names.
const int kSequence[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// How many texture units to assume: 4 when there is no device to ask, otherwise what the device
// reports but at least 1, so that unit 0 exists even when it reports 0.
int textureUnits(const zuCapabilityManager* c)
{
    if (!c) return 4;
    return std::max(1, c->query(zuCapabilityManager::kTextureStages, 1));
}
} // namespace

// Created on the first call and kept in the static, so later calls return the same enum. The count
// passed must match the name table, since a bare array of pointers carries no length of its own.
zuMetaEnum* getZU_GFX_TEXTURE_FILTERMetaEnum()
{
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ZU_GFX_TEXTURE_FILTER", kFilterNames, kSequence, 6);
    return e;
}
zuMetaEnum* getZU_GFX_BLENDING_FUNCTIONMetaEnum()
{
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("ZU_GFX_BLENDING_FUNCTION", kBlendNames, kSequence, 11);
    return e;
}
zuMetaEnum* getTEXTURE_FUNCTIONMetaEnum()
{
    static zuMetaEnum* e = zuMetaEnum::createMetaEnum("TEXTURE_FUNCTION", kFunctionNames, kSequence, 5);
    return e;
}

// ---- base ------------------------------------------------------------------------------------

void zuAttr::draw(zuVisualContext* vc) const
{
    // The generic path: the context decides what applying means. Attributes that draw geometry,
    // run lists or clear override this instead.
    if (vc) vc->applyAttr(this);
}

// Keeps one instance for each pair of type and unit, made when it is first asked for. The key
// joins both, so unit 2 of a type named T is found under "T#2". The pointer returned carries no
// reference for the caller, who relies on the one the manager's map holds.
zuAttr* zuAttrDefaultManager::getDefaultAttr(zuMetaObject* type, int unit)
{
    // The unit is stored as 16 bits: 65536 would wrap to 0 and give a second default for unit 0
    // under another key. The type check is what lets the lookup below cast without testing.
    if (!type || !type->isDerivedFrom(zuAttr::getClassMetaSafe()) || unit < 0 || unit > 0xFFFF)
        return nullptr;
    const std::string key = std::string(type->getName()) + "#" + std::to_string(unit);
    if (zuObject* o = _defaults->lookup(key.c_str())) return static_cast<zuAttr*>(o);
    // This reference keeps the new object alive until the map has taken it. An object that turns
    // out not to be an attribute is dropped on return and nothing is stored.
    zuSmartPointer<zuObject> made = type->createInstanceRef(getMemoryPool());
    auto* a = zuAttr::dynamicCast(made.get());
    if (!a) return nullptr;
    a->setUnit(uint16_t(unit));
    _defaults->add(key.c_str(), a);
    return a;
}

// The count is a virtual answer of the attribute, so an instance is needed to ask: the default for
// unit 0 is used, and is created and cached as a side effect. A type that is null or no attribute
// has 0 units.
int zuAttrDefaultManager::getUnitCount(zuMetaObject* type, const zuCapabilityManager* c)
{
    zuAttr* a = getDefaultAttr(type, 0);
    return a ? a->getUnitCount(c) : 0;
}

// The next getDefaultAttr for a type and unit makes a fresh instance, without changes that were
// made to the old one.
void zuAttrDefaultManager::removeAll() { _defaults->removeAll(); }

// The attribute types that exist once for each texture unit share one rule, so on a given device
// they agree on the number of units.
int zuTextureStateAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTextureMatrixStateAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTextureMatrixAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTexGenMatrixAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTextureBindAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTextureFunctionAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTextureCoordSourceAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }
int zuTextureAddressModeAttr::getUnitCount(const zuCapabilityManager* c) const { return textureUnits(c); }

// ---- matrices ------------------------------------------------------------------------------------

zuModelViewMatrixAttr* zuModelViewMatrixAttr::getIdentityAttr()
{
    // Kept for the run; its matrix is the field default, the identity.
    static zuSmartPointer<zuModelViewMatrixAttr> identity = zuAdopt(_instantiate());
    // Every caller gets this same object, so changing its matrix would change the identity for all
    // of them.
    return identity;
}

// Growing fills the new places with matrix objects of their own, so they can be used without a
// setMatrix first: going from 2 to 5 creates entries 2, 3 and 4 and leaves 0 and 1 alone. A
// negative count empties the list.
bool zuVertexBlendMatrixListAttr::setMatrixCount(int n)
{
    if (n < 0) n = 0;
    // Read before the resize, as it marks where the places to fill begin.
    int old = _matrices->getCount();
    if (!_matrices->setCount(n)) return false;
    for (int i = old; i < n; ++i)
        _matrices->set(i, zuAdopt(zuMatrixObject::_instantiateFromPool(getMemoryPool())));
    return true;
}

// Replaces an existing place only; an index outside the list is ignored, so setMatrixCount has to
// come first.
void zuVertexBlendMatrixListAttr::setMatrix(int i, zuMatrixObject* m)
{
    if (i >= 0 && i < _matrices->getCount()) _matrices->set(i, m);
}

// Keeps the transform and its inverse in step, so the inverse need not be worked out at each use.
// For a matrix without an inverse (a scale of 0, say) the transform is still stored as given,
// while the inverse falls back to the identity; the two then no longer cancel.
void zuVertexBlendMatrixListAttr::setSkeletonTransform(const zuMatrix44f& m)
{
    _skeletonTransform = m;
    if (_skeletonInverseTransform.invert(m) != kSuccess) {
        zuReportWarning("skeleton transform has no inverse; the identity is used");
        _skeletonInverseTransform.makeIdentity();
    }
}

// Entry i of the list becomes matrix i. A null entry becomes the identity instead of being left
// out, because dropping it would shift the numbers of those after it. A null list leaves no
// matrices.
void zuBlendMatricesAttr::setMatricesUsingList(const zuMatrixObjectList* list)
{
    int n = list ? list->getCount() : 0;
    if (!resize(n)) return;
    for (int i = 0; i < n; ++i) {
        zuMatrixObject* m = list->get(i);
        _matrices->set(i, m ? m->getMatrix() : zuMatrix44f::identity());
    }
}

// The palette decides length and order: {4, 1} yields two matrices, the list's entries 4 and 1 in
// that order. Without a list each palette entry yields the identity; without a palette there are
// no matrices.
void zuBlendMatricesAttr::setMatricesUsingPalette(const zuMatrixObjectList* list, const zuIntList* palette)
{
    int n = palette ? palette->getCount() : 0;
    if (!resize(n)) return;
    for (int i = 0; i < n; ++i) {
        zuMatrixObject* m = list ? list->get(palette->get(i)) : nullptr;
        _matrices->set(i, m ? m->getMatrix() : zuMatrix44f::identity());
    }
}

// Position goes through as a point, direction as a vector, so a translation by (5, 0, 0) takes
// position (1, 0, 0) to (6, 0, 0) but leaves direction (0, 0, -1) alone. Call it again after the
// matrix, position or direction changes, as the world values are not worked out on reading.
void zuLightAttr::updateWorld(const zuMatrix44f& m)
{
    _worldPosition = m.transformPoint(_position);
    _worldDirection = m.transformVector(_direction);
    // A scale in the matrix changes the length of the direction, so it is brought back to 1.
    _worldDirection.normalize();
}

// ---- geometry --------------------------------------------------------------------------------------

bool zuGeometryAttr::configureVertexArray(uint32_t format, int count, int usage)
{
    // Made only when there is none yet. An array that is already set is configured in place, which
    // other geometry holding the same array sees too.
    if (!_vertexArray) _vertexArray = zuAdopt(zuVertexArray::_instantiateFromPool(getMemoryPool()));
    return _vertexArray && _vertexArray->configure(format, count, usage);
}

bool zuGeometryAttr::configureIndexArray(int count, int type)
{
    if (!_indexArray) _indexArray = zuAdopt(zuIndexArray::_instantiateFromPool(getMemoryPool()));
    return _indexArray && _indexArray->configure(count, type);
}

namespace {
// 0 means that the type alone does not fix the vertex count: strips and fans take it from their
// lengths, or from the primitive count when they have none.
int verticesPerPrimitive(int type) { return type == 0 ? 1 : type == 1 ? 2 : type == 3 ? 3 : 0; }

// Counts and lengths come from files as they stand: they are summed and
// multiplied in 64 bits, and a length below 0 counts as 0.
int64_t lengthOf(int length) { return std::max(0, length); }
} // namespace

// Counts places from the start offset on: entries of the index array if there is one, vertices
// otherwise. What the primitives ask for is cut to what is present. Type 3 with 10 primitives asks
// for 30; with 32 indices and a start offset of 6 only 26 are left, and 26 is returned.
int zuGeometryAttr::getUsedVertexCount() const
{
    // A start offset below 0 names no vertex.
    if (_startOffset < 0) return 0;
    int64_t n = 0;
    const int per = verticesPerPrimitive(_primitiveType);
    if (per)
        n = int64_t(_primitiveCount) * per;
    else if (_primitiveLengths && _primitiveLengths->getCount()) {
        // The loop stops at the smaller of the two counts, since the primitive count may exceed
        // the lengths held: a count of 3 with lengths {5, 4} sums to 9.
        for (int i = 0; i < std::min(_primitiveCount, _primitiveLengths->getCount()); ++i)
            n += lengthOf(_primitiveLengths->get(i));
    } else if (_primitiveCount > 0) {
        // A single strip or fan without lengths: primitives + 2 vertices (lines + 1).
        n = int64_t(_primitiveCount) + (_primitiveType == 2 ? 1 : 2);
    }
    const int64_t available =
        int64_t(_indexArray ? _indexArray->getCount() : getVertexCount()) - _startOffset;
    // A start offset past the end makes `available` negative. The inner max keeps the upper bound
    // from falling below 0, which std::clamp does not allow.
    return int(std::clamp<int64_t>(n, 0, std::max<int64_t>(0, available)));
}

// Turns the k-th used place into a vertex number. Only the int range of the place is checked, not
// the used count, and a number from the index array is passed on as it stands; callers compare the
// result with the vertex count.
int zuGeometryAttr::getUsedVertex(int k) const
{
    const int64_t i = int64_t(_startOffset) + k;
    if (i < 0 || i > INT32_MAX) return -1;
    return _indexArray ? int(_indexArray->get(int(i))) : int(i);
}

// A list gives a third of its used vertices, leftovers dropped (26 give 8). A strip or fan of n
// vertices gives n - 2, and one of fewer than 3 gives none. Other types have no triangles.
int zuGeometryAttr::getTriangleCount() const
{
    if (_primitiveType == 3) return getUsedVertexCount() / 3;
    if (_primitiveType != 4 && _primitiveType != 5) return 0;
    if (!(_primitiveLengths && _primitiveLengths->getCount())) return std::max(0, getUsedVertexCount() - 2);
    // `left` spends the vertices really present along the lengths, so a strip that runs past the
    // end counts only what it has. With lengths {5, 4} and 7 used vertices the first strip gives 3
    // triangles, the second has 2 vertices left and gives none.
    int t = 0, left = getUsedVertexCount();
    for (int i = 0; i < std::min(_primitiveCount, _primitiveLengths->getCount()) && left > 0; ++i) {
        const int len = int(std::min<int64_t>(left, lengthOf(_primitiveLengths->get(i))));
        t += std::max(0, len - 2);
        left -= len;
    }
    return t;
}

// Writes the three vertex numbers of triangle t. It can also return false for a t within
// getTriangleCount, when an index names a vertex that does not exist, so a loop should skip that
// triangle and go on. The contents of c count only when the result is true.
bool zuGeometryAttr::getTriangle(int t, int c[3]) const
{
    if (t < 0 || t >= getTriangleCount()) return false;
    int64_t k0, k1, k2;
    if (_primitiveType == 3) {
        k0 = 3 * int64_t(t);
        k1 = k0 + 1;
        k2 = k0 + 2;
    } else {
        // Find the strip or fan holding triangle t.
        int64_t start = 0, local = t;
        // Walks the strips, taking off each one's triangles until t falls inside one. With lengths
        // {5, 4} and t = 4, the first strip takes 3 triangles, leaving local 1 and start 5; as a
        // strip that gives the corners 8, 7, 6. A strip too short for a triangle still moves start
        // on by its vertices.
        if (_primitiveLengths && _primitiveLengths->getCount()) {
            for (int i = 0; i < _primitiveLengths->getCount(); ++i) {
                const int64_t length = lengthOf(_primitiveLengths->get(i));
                const int64_t tris = std::max<int64_t>(0, length - 2);
                if (local < tris) break;
                local -= tris;
                start += length;
            }
        }
        if (_primitiveType == 4) {
            // Odd triangles of a strip are turned so that all face one way.
            k0 = start + local + ((local & 1) ? 2 : 0);
            k1 = start + local + 1;
            k2 = start + local + ((local & 1) ? 0 : 2);
        } else {
            // Each triangle of a fan shares the fan's first vertex: in a single fan triangle 2 has
            // the corners 0, 3, 4.
            k0 = start;
            k1 = start + local + 1;
            k2 = start + local + 2;
        }
    }
    // Each corner is a used vertex, within the ones the primitives use.
    const int64_t used = getUsedVertexCount();
    if (k0 >= used || k1 >= used || k2 >= used) return false;
    c[0] = getUsedVertex(int(k0));
    c[1] = getUsedVertex(int(k1));
    c[2] = getUsedVertex(int(k2));
    const int n = getVertexCount();
    // With an index array the corners are whatever numbers it holds, so each is held against the
    // vertex count before a caller reads positions with it.
    return c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] < n && c[1] < n && c[2] < n;
}

// Bounds of the vertices the primitives use, not of the whole array. False when no vertex counted.
bool zuGeometryAttr::getMinMax(zuVec3f& mn, zuVec3f& mx) const
{
    // The bounds start reversed, so that the first vertex replaces both. They stay that way when
    // the result is false.
    mn.set(1e20f, 1e20f, 1e20f);
    mx.set(-1e20f, -1e20f, -1e20f);
    if (!_vertexArray || !Qel::Gfx::zuVertexFormat(getVertexFormat()).hasPosition()) return false;
    bool any = false;
    const int n = getUsedVertexCount(), count = getVertexCount();
    for (int k = 0; k < n; ++k) {
        int v = getUsedVertex(k);
        // An index that names no vertex is passed over and the rest still count.
        if (v < 0 || v >= count) continue;
        zuVec3f p = _vertexArray->getPosition(v);
        mn.set(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx.set(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
        any = true;
    }
    return any;
}

// The result of getMinMax is not looked at: without a usable vertex the box is set from the
// reversed corners, 1e20 as minimum and -1e20 as maximum.
void zuGeometryAttr::getBoundingBox(zuAABox* box) const
{
    if (!box) return;
    zuVec3f a, b;
    getMinMax(a, b);
    box->set(a, b);
}

// Changes the vertex array itself, including vertices that these primitives do not use, so other
// geometry sharing the array moves as well.
void zuGeometryAttr::transformVertices(const zuMatrix44f& m)
{
    if (!_vertexArray) return;
    int stride, count;
    if (auto* p = static_cast<zuVec3f*>(_vertexArray->openComponent(
            zuVertexArray::kPositionComponent, zuVertexArray::kReadWrite, &stride, &count)))
        m.transformPoints(p, p, count);
    // Under an uneven scale a normal moved like a point would no longer stand upright on its
    // surface. Scaling x by 2 turns the surface direction (1, -1, 0) into (2, -1, 0); the inverse
    // transpose turns the normal (1, 1, 0) into (0.5, 1, 0), and their dot product is still 0.
    zuMatrix44f normalMatrix;
    if (normalMatrix.invert(m) != kSuccess) normalMatrix = m;
    normalMatrix.transpose();
    for (int c : {int(zuVertexArray::kNormalComponent), int(zuVertexArray::kTangentComponent),
                  int(zuVertexArray::kBinormalComponent)}) {
        auto* p =
            static_cast<zuVec3f*>(_vertexArray->openComponent(c, zuVertexArray::kReadWrite, &stride, &count));
        if (!p) continue;
        // Normals take the inverse transpose; tangent frames follow the surface.
        const zuMatrix44f& use = c == zuVertexArray::kNormalComponent ? normalMatrix : m;
        use.transformVectors(p, p, count);
        // Scaling changes lengths, so each vector is made a unit vector again.
        for (int i = 0; i < count; ++i) p[i].normalize();
    }
    _vertexArray->finish();
}

// Tests each triangle and returns the number of the nearest one hit, in getTriangle's numbering,
// or -1. On a miss `distance` is left untouched. Of two hits at the same distance the lower number
// wins, because a later one must be strictly nearer.
int zuGeometryAttr::intersectRay(const zuRay* ray, int sides, float* distance) const
{
    if (!ray || !_vertexArray) return -1;
    int best = -1;
    float bestT = 0;
    const int n = getTriangleCount();
    for (int t = 0; t < n; ++t) {
        int c[3];
        float d;
        if (!getTriangle(t, c)) continue;
        if (ray->intersectTriangle(_vertexArray->getPosition(c[0]), _vertexArray->getPosition(c[1]),
                                   _vertexArray->getPosition(c[2]), sides, &d) &&
            (best < 0 || d < bestT)) {
            best = t;
            bestT = d;
        }
    }
    if (best >= 0 && distance) *distance = bestT;
    return best;
}

void zuGeometryAttr::draw(zuVisualContext* vc) const
{
    if (vc) vc->drawGeometry(this);
}

// Kinds run from 1 to 6; the -1 at the front of the table is filler that lets `kind` index it
// directly, so kind 3 opens the colors. For an unknown kind or without a vertex array the result
// is null and the stride 0.
void* zuGeometryAttr2::getVertexData(int kind, int* stride) const
{
    static const int components[] = {-1,
                                     zuVertexArray::kPositionComponent,
                                     zuVertexArray::kNormalComponent,
                                     zuVertexArray::kColorComponent,
                                     zuVertexArray::kTextureComponent0,
                                     zuVertexArray::kWeightComponent,
                                     zuVertexArray::kBlendIndexComponent};
    if (stride) *stride = 0;
    if (!_vertexArray || kind < 1 || kind > 6) return nullptr;
    return _vertexArray->openComponent(components[kind], zuVertexArray::kRead, stride);
}

// Weights and targets are matched by position, so both lists must grow together.
int zuMorphedGeometryAttr::appendMorphTarget(float weight, zuVertexArray* target)
{
    _morphWeights->append(weight);
    return _morphTargets->append(target);
}

// Switches the blend from one weight per target to a list of (weight, target) entries. The entry
// lists only grow: going from 4 to 2 and back to 4 brings entries 2 and 3 back with their old
// values. New entries have weight 0 and so add nothing until set.
void zuMorphedGeometryAttr::setMorphListCount(int count)
{
    if (count < 0) return;
    _useMorphList = true;
    _morphListCount = count;
    while (_morphListWeights->getCount() < count) _morphListWeights->append(0.0f);
    while (_morphListTargets->getCount() < count) _morphListTargets->append(0);
}

// Call setMorphListCount first, as an entry beyond the count is ignored. The list sizes are
// checked as well because a count read from a file may be larger than the lists. The target number
// is not checked here; update() leaves out one that names no target.
void zuMorphedGeometryAttr::setMorphListEntry(int j, float weight, int target)
{
    if (j < 0 || j >= _morphListCount || j >= _morphListWeights->getCount() ||
        j >= _morphListTargets->getCount())
        return;
    _morphListWeights->set(j, weight);
    _morphListTargets->set(j, target);
}

// Blends straight into the vertex array of `_geometry`. Targets here are offsets: a base of 1 with
// a target of 0.5 at weight 0.4 gives 1.2. In update() with a base array they are whole shapes
// instead. Each call starts from the base list again, so repeated calls do not add up.
bool zuMorphedGeometryAttr::updateFromMorphData()
{
    zuVertexArray* out = _geometry ? _geometry->getVertexArray() : nullptr;
    if (!out) return false;
    const int n = out->getVertexCount();
    // The (weight, target) pairs the blend sums.
    std::vector<std::pair<float, int>> terms;
    if (_useMorphList) {
        const int count =
            std::min({_morphListCount, _morphListWeights->getCount(), _morphListTargets->getCount()});
        for (int j = 0; j < count; ++j)
            terms.emplace_back(_morphListWeights->get(j), _morphListTargets->get(j));
    } else {
        for (int t = 0; t < _morphWeights->getCount(); ++t) terms.emplace_back(_morphWeights->get(t), t);
    }
    for (int d = 0; d < getMorphDataCount(); ++d) {
        const zuVector3MorphData* data = getMorphData(d);
        const Qel::Math::zuVec3fList* base = data ? data->getBaseList() : nullptr;
        // Data whose size differs from the vertex array is passed over; the other data still
        // applies and the method still returns true.
        if (!base || data->getCount() != n || base->getCount() != n) continue;
        const bool normals = data->isNormalData();
        if (normals && !Qel::Gfx::zuVertexFormat(out->getFormat()).hasNormal()) continue;
        // The sum is built in a copy, which leaves the base list unchanged for the next update.
        std::vector<zuVec3f> v(base->getData(), base->getData() + n);
        for (const auto& [w, t] : terms) {
            const Qel::Math::zuVec3fList* target = data->getTarget(t);
            if (!target || target->getCount() != n) continue;
            for (int i = 0; i < n; ++i) v[size_t(i)] += target->get(i) * w;
        }
        for (int i = 0; i < n; ++i) {
            if (normals) {
                v[size_t(i)].normalize();
                out->setNormal(i, v[size_t(i)]);
            } else {
                out->setPosition(i, v[size_t(i)]);
            }
        }
    }
    out->finish();
    return true;
}

// Computes the blended shape into `_vertexArray`. A base array takes precedence; morph data is
// used only when there is none. Call it after changing weights or entries, since setting them does
// not blend.
bool zuMorphedGeometryAttr::update()
{
    if (!_baseArray && getMorphDataCount() > 0) return updateFromMorphData();
    if (!_baseArray) return false;
    const int n = _baseArray->getVertexCount();
    const int targets = _morphTargets->getCount();
    // All targets are checked before anything is written, so a misfit leaves the last blended
    // shape in place. The check also covers the static casts further down.
    for (int t = 0; t < targets; ++t) {
        auto* va = zuVertexArray::dynamicCast(_morphTargets->get(t));
        if (!va || va->getVertexCount() != n) {
            zuReportWarning("morph target %d does not fit its base vertex array", t);
            return false;
        }
    }
    // The (weight, target) pairs the blend sums.
    std::vector<std::pair<float, zuVertexArray*>> terms;
    if (_useMorphList) {
        int unknown = 0;
        // A count read from a file is bounded by the entries it holds.
        const int count =
            std::min({_morphListCount, _morphListWeights->getCount(), _morphListTargets->getCount()});
        for (int j = 0; j < count; ++j) {
            const int t = _morphListTargets->get(j);
            // Such entries are counted and reported once for each update, and the remaining ones
            // are still blended.
            if (t < 0 || t >= targets)
                ++unknown;
            else
                terms.emplace_back(_morphListWeights->get(j),
                                   static_cast<zuVertexArray*>(_morphTargets->get(t)));
        }
        if (unknown)
            zuReportWarning("%d morph list entries name no morph target; they are left out", unknown);
    } else {
        for (int t = 0; t < targets; ++t)
            terms.emplace_back(getMorphWeight(t), static_cast<zuVertexArray*>(_morphTargets->get(t)));
    }
    // The result array is kept from one update to the next and made anew only when it no longer
    // matches the base in size or format. The copy supplies the components that the loop below
    // does not write, which is all but positions and normals.
    if (!_vertexArray || _vertexArray->getVertexCount() != n ||
        _vertexArray->getFormat() != _baseArray->getFormat()) {
        _vertexArray = zuAdopt(static_cast<zuVertexArray*>(_baseArray->createCopy(kCopyShallow)));
        if (!_vertexArray) return false;
    }
    const bool normals = Qel::Gfx::zuVertexFormat(_baseArray->getFormat()).hasNormal();
    for (int i = 0; i < n; ++i) {
        zuVec3f p = _baseArray->getPosition(i), nn = _baseArray->getNormal(i);
        // Each target adds its difference from the base, so the unchanged base values must be kept
        // while p and nn grow. A base of 1 with targets 3 and 2 at weights 0.5 and 0.25 gives 1 +
        // 1 + 0.25 = 2.25.
        const zuVec3f bp = p, bn = nn;
        for (const auto& [w, va] : terms) {
            p += (va->getPosition(i) - bp) * w;
            if (normals) nn += (va->getNormal(i) - bn) * w;
        }
        _vertexArray->setPosition(i, p);
        if (normals) {
            nn.normalize();
            _vertexArray->setNormal(i, nn);
        }
    }
    _vertexArray->finish();
    return true;
}

// Forgets the recorded list, so the next draw that uses one records again. The handle means
// something only to the context that made it, and is deleted there only if that context still
// knows it.
void zuGeometrySetAttr::resetRenderList()
{
    if (_renderList > 0 && _renderListContext && _renderListContext->isRenderList(_renderList))
        _renderListContext->deleteRenderList(_renderList);
    _renderList = 0;
    _renderListContext.reset();
}

// Takes over a list recorded elsewhere: from now on resetRenderList deletes it. Passing a handle
// of 0 or less, or no context, just drops the current list.
void zuGeometrySetAttr::adoptRenderList(int handle, zuVisualContext* vc)
{
    // Without this return, adopting the list already held would delete it in the reset and then
    // keep its dead handle.
    if (handle == _renderList && vc == _renderListContext.get()) return;
    resetRenderList();
    if (handle <= 0 || !vc) return;
    _renderList = handle;
    _renderListContext = vc;
}

// Draws the members directly for usage 0, and otherwise through a list recorded on the first draw.
// Later draws replay that list without looking at the members, so after changing them call
// resetRenderList.
void zuGeometrySetAttr::draw(zuVisualContext* vc) const
{
    if (!vc) return;
    // While another list is being recorded the members go straight into it, instead of starting a
    // second recording inside the first.
    if (_usage == 0 || vc->getRecordingRenderList()) {
        for (int i = 0; i < _geometryAttrs->getCount(); ++i)
            if (zuAttr* a = _geometryAttrs->get(i)) a->draw(vc);
        return;
    }
    // Only one context's list is kept. Drawing in another context drops it and records a new one,
    // so a set drawn by two contexts in turn is recorded each time.
    if (!_renderList || _renderListContext != vc || !vc->isRenderList(_renderList)) {
        const_cast<zuGeometrySetAttr*>(this)->resetRenderList();
        _renderList = vc->newRenderList();
        _renderListContext = vc;
        vc->beginRenderList(_renderList);
        for (int i = 0; i < _geometryAttrs->getCount(); ++i)
            if (zuAttr* a = _geometryAttrs->get(i)) a->draw(vc);
        vc->endRenderList();
    }
    // Usage 2 keeps its list too: the vertex data may be shared, so none is
    // deleted here.
    vc->callRenderList(_renderList);
}

void zuRenderListAttr::draw(zuVisualContext* vc) const
{
    if (vc && !vc->callRenderList(_handle))
        zuReportWarning("render list %d is not a list of this context", _handle);
}

// Replaces nested lists by their members in drawing order: [a, [b, c], d] becomes [a, b, c, d].
// The nested lists themselves are not changed, and null members are dropped.
void zuDisplayListAttr::flatten()
{
    zuSmartPointer<zuAttrList> flat = zuAdopt(zuAttrList::_instantiateFromPool(getMemoryPool()));
    // The lists on the current path, pushed and popped together with the stack. One met again
    // while still open is a cycle and is left out; one that merely occurs twice side by side is
    // expanded both times.
    std::vector<const zuDisplayListAttr*> open{this};
    // Depth-first with a stack of (list, index) so deep nesting costs no recursion.
    std::vector<std::pair<const zuDisplayListAttr*, int>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [list, i] = stack.back();
        if (i >= list->getCount()) {
            stack.pop_back();
            open.pop_back();
            continue;
        }
        // The index must advance before the push below: growing the stack can move its entries,
        // after which `list` and `i` may no longer be used.
        zuAttr* a = list->get(i++);
        auto* nested = zuDisplayListAttr::dynamicCast(a);
        if (nested && std::find(open.begin(), open.end(), nested) == open.end()) {
            open.push_back(nested);
            stack.emplace_back(nested, 0);
        } else if (!nested && a) {
            flat->append(a);
        }
    }
    // Swapped in only at the end, because the walk reads this list's own members until then.
    _attributes = flat;
}

void zuDisplayListAttr::draw(zuVisualContext* vc) const
{
    // A list that directly holds itself would draw itself without end, so that member is skipped.
    for (int i = 0; i < getCount(); ++i)
        if (zuAttr* a = get(i); a && a != this) a->draw(vc);
}

// ---- textures --------------------------------------------------------------------------------------

void zuTextureAttr::setImage(zuImage* image, int level)
{
    // Levels run from 0 to 31, and the list grows to reach the level: setting level 3 on an empty
    // list makes 4 entries. When the list cannot grow, nothing changes.
    if (level < 0 || level > 31) return;
    if (level >= _images->getCount() && !_images->setCount(level + 1)) return;
    _images->set(level, image);
    touch();
}

// Mapping 1 drops the images of the cube's faces, mapping 0 only level 0 of the image list; other
// values do nothing. The entry is set to null, not removed, so higher levels keep their numbers.
void zuTextureCubeAttr::releaseImage(int mapping)
{
    if (mapping == 1)
        for (auto& f : _cubeImages) f.reset();
    else if (mapping == 0 && _images->getCount())
        _images->set(0, nullptr);
}

// ---- raster ------------------------------------------------------------------------------------------

void zuClearAttr::draw(zuVisualContext* vc) const
{
    if (!vc) return;
    // Color and depth are state of the context that the clear uses, so both have to be set before
    // it.
    vc->setClearColor(_color);
    vc->setClearDepth(_depth);
    vc->clear(_flags);
}

// Replaces the whole program. A null pointer or a count of 0 or less leaves it empty.
void zuVertexShaderBindAttr::setProgram(const uint32_t* tokens, int count)
{
    _program->truncate(0);
    for (int i = 0; tokens && i < count; ++i) _program->append(tokens[i]);
}

// Works like the vertex shader's setProgram, but `size` counts bytes and each byte becomes one
// entry.
void zuPixelShaderAttr::setProgram(const void* bytes, int size)
{
    _program->truncate(0);
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (int i = 0; b && i < size; ++i) _program->append(b[i]);
}

// ---- registration ------------------------------------------------------------------------------------

#define ZU_IDENTITY_DEFAULT                                                                                  \
    setDefaultElements(                                                                                      \
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
// Written after ZU_FIELD(...) and a dot, where it becomes a call on that field. The last element
// is alpha, which is 1 in ZU_BLACK as well.
#define ZU_WHITE setDefaultElements({1.0f, 1.0f, 1.0f, 1.0f})
#define ZU_BLACK setDefaultElements({0.0f, 0.0f, 0.0f, 1.0f})

// Each entry names a class, its base and the fields it adds; inherited fields are not repeated.
// The methods above use lists marked created(), such as `matrices` and `morphWeights`, without a
// null test, so removing the mark would break them. Fields without it, such as `vertexArray` and
// `primitiveLengths`, may be null and are tested. The numeric defaults must agree with the code
// that reads them: primitiveType 3 is the type getTriangle treats as separate triangles.
ZU_CLASS(zuAttr, zuObject, ZU_CONCRETE)
ZU_CLASS(zuAttrList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuNonRefCountedAttrList, zuNonRefCountedObjectList, ZU_CONCRETE)
ZU_CLASS(zuAttrListList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuAttrDefaultManager, zuObject, ZU_CONCRETE, ZU_FIELD(defaults).created().runTime())
ZU_CLASS(zuGenericAttrDefaultManager, zuAttrDefaultManager, ZU_CONCRETE)
ZU_CLASS(zuVisualContextAttrDefaultManager, zuAttrDefaultManager, ZU_CONCRETE,
         ZU_FIELD(visualContext).runTime())

ZU_CLASS(zuStateAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(state).setDefault(true))
ZU_CLASS(zuMatrixOptStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuNormalizeNormalsStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuClippingStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuBlendStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuAlphaStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuLightingStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuDepthStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuDepthWriteStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuStencilStateAttr, zuStateAttr, ZU_CONCRETE)
ZU_CLASS(zuTextureStateAttr, zuStateAttr, ZU_CONCRETE, ZU_FIELD(unit))
ZU_CLASS(zuTextureMatrixStateAttr, zuStateAttr, ZU_CONCRETE, ZU_FIELD(unit))

ZU_CLASS(zuVisualAttribute, zuAttr, ZU_CONCRETE)
ZU_CLASS(zuMatrixAttr, zuVisualAttribute, ZU_CONCRETE, ZU_FIELD(m).ZU_IDENTITY_DEFAULT)
ZU_CLASS(zuModelViewMatrixAttr, zuMatrixAttr, ZU_CONCRETE)
ZU_CLASS(zuProjectionMatrixAttr, zuMatrixAttr, ZU_CONCRETE)
ZU_CLASS(zuTextureMatrixAttr, zuMatrixAttr, ZU_CONCRETE, ZU_FIELD(unit), ZU_FIELD(coordCount).setDefault(2),
         ZU_FIELD(enable).setDefault(true))
ZU_CLASS(zuTexGenMatrixAttr, zuMatrixAttr, ZU_CONCRETE, ZU_FIELD(unit))
ZU_CLASS(zuVertexBlendMatrixAttr, zuMatrixAttr, ZU_CONCRETE, ZU_FIELD(unit).setDefault(1))
ZU_CLASS(zuTimeAttr, zuVisualAttribute, ZU_CONCRETE, ZU_FIELD(time))
ZU_CLASS(zuVertexBlendStateAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(state))
ZU_CLASS(zuVertexBlendMatrixListAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(matrices).created(),
         ZU_FIELD(skeletonTransform).ZU_IDENTITY_DEFAULT,
         ZU_FIELD(skeletonInverseTransform).ZU_IDENTITY_DEFAULT)
ZU_CLASS(zuBlendMatricesAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(matrices).created())
ZU_CLASS(zuBlendMatrixPaletteAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(palette).created())

ZU_CLASS(zuLightAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(type).setDefault(1), ZU_FIELD(position),
         ZU_FIELD(direction).setDefaultElements({0.0f, 0.0f, -1.0f}), ZU_FIELD(ambient).ZU_BLACK,
         ZU_FIELD(diffuse).ZU_WHITE, ZU_FIELD(specular).ZU_WHITE, ZU_FIELD(cutoff).setDefault(180.0f),
         ZU_FIELD(falloff), ZU_FIELD(attenuation).setDefaultElements({1.0f, 0.0f, 0.0f}),
         ZU_FIELD(intensity).setDefault(1.0f), ZU_FIELD(worldPosition).runTime(),
         ZU_FIELD(worldDirection).runTime())
ZU_CLASS(zuLightList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuLightStateAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(enabled).setDefault(true), ZU_FIELD(light))
ZU_CLASS(zuLightStateAttrList, zuObjectList, ZU_CONCRETE)

ZU_CLASS(zuGeometryAttr, zuAttr, ZU_CONCRETE,
         ZU_FIELD(primitiveType).setDefault(3).setEnum(&Qel::Gfx::getZU_GFX_DRAWMetaEnum),
         ZU_FIELD(primitiveCount), ZU_FIELD(startOffset), ZU_FIELD(primitiveLengths), ZU_FIELD(vertexArray),
         ZU_FIELD(indexArray))
ZU_CLASS(zuGeometryAttr1_5, zuGeometryAttr, ZU_CONCRETE)
ZU_CLASS(zuGeometryAttr2, zuGeometryAttr, ZU_CONCRETE)
ZU_CLASS(zuMorphedGeometryAttr, zuGeometryAttr, ZU_CONCRETE, ZU_FIELD(baseArray),
         ZU_FIELD(morphWeights).created(), ZU_FIELD(morphTargets).created(), ZU_FIELD(useMorphList),
         ZU_FIELD(morphListCount), ZU_FIELD(morphListWeights).created(), ZU_FIELD(morphListTargets).created(),
         ZU_FIELD(geometry), ZU_FIELD(morphDataList).created())
ZU_CLASS(zuVector3MorphData, zuObject, ZU_CONCRETE, ZU_FIELD(count), ZU_FIELD(normal),
         ZU_FIELD(baseList).created(), ZU_FIELD(targetList).created())
ZU_CLASS(zuParticleAttr, zuAttr, ZU_CONCRETE)
ZU_CLASS(zuGeometrySetAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(usage), ZU_FIELD(geometryAttrs).created())
ZU_CLASS(zuRenderListAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(handle).runTime())
ZU_CLASS(zuDisplayListAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(attributes).created())

ZU_CLASS(zuTextureAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(images).created(), ZU_FIELD(imageSource),
         ZU_FIELD(minFilter).setDefault(1).setEnum(&getZU_GFX_TEXTURE_FILTERMetaEnum),
         ZU_FIELD(magFilter).setDefault(1).setEnum(&getZU_GFX_TEXTURE_FILTERMetaEnum),
         ZU_FIELD(wrapS).setDefault(1), ZU_FIELD(wrapT).setDefault(1), ZU_FIELD(mipmapped),
         ZU_FIELD(mipmapTag))
ZU_CLASS(zuTextureList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuTextureCubeAttr, zuTextureAttr, ZU_CONCRETE, ZU_FIELD(mapping), ZU_FIELD(cubeImages))
ZU_CLASS(zuTextureBindAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(unit), ZU_FIELD(texture))
ZU_CLASS(zuTextureFunctionAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(unit),
         ZU_FIELD(function).setEnum(&getTEXTURE_FUNCTIONMetaEnum), ZU_FIELD(arguments))
ZU_CLASS(zuTextureCoordSourceAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(unit),
         ZU_FIELD(source).setEnum(&Qel::Gfx::getZU_GFX_TEXTURE_COORD_SOURCEMetaEnum), ZU_FIELD(coordSet))
ZU_CLASS(zuTextureUnloadAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(texture))
ZU_CLASS(zuMipMapAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(l), ZU_FIELD(k))
ZU_CLASS(zuTextureAddressModeAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(unit), ZU_FIELD(modeS).setDefault(1),
         ZU_FIELD(modeT).setDefault(1))
ZU_CLASS(zuMacroTextureRegionAttr, zuAttr, ZU_CONCRETE,
         ZU_FIELD(region).setDefaultElements({0.0f, 0.0f, 1.0f, 1.0f}))

ZU_CLASS(zuBlendFunctionAttr, zuAttr, ZU_CONCRETE,
         ZU_FIELD(source).setDefault(1).setEnum(&getZU_GFX_BLENDING_FUNCTIONMetaEnum),
         ZU_FIELD(destination).setDefault(0).setEnum(&getZU_GFX_BLENDING_FUNCTIONMetaEnum),
         ZU_FIELD(equation))
ZU_CLASS(zuAlphaFunctionAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(function).setDefault(7), ZU_FIELD(reference))
ZU_CLASS(zuCullFaceAttr, zuStateAttr, ZU_CONCRETE, ZU_FIELD(face).setDefault(1))
ZU_CLASS(zuColorAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(color).ZU_WHITE)
ZU_CLASS(zuColorMaskAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(mask).setDefault(15))
ZU_CLASS(zuMaterialAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(diffuse).setDefaultElements({0.8f, 0.8f, 0.8f, 1.0f}),
         ZU_FIELD(ambient).setDefaultElements({0.2f, 0.2f, 0.2f, 1.0f}), ZU_FIELD(specular).ZU_BLACK,
         ZU_FIELD(emission).ZU_BLACK, ZU_FIELD(shininess))
ZU_CLASS(zuPolygonModeAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(mode))
ZU_CLASS(zuShadeModelAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(model).setDefault(1))
ZU_CLASS(zuMaterialModeAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(mode))
ZU_CLASS(zuStencilFunctionAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(function).setDefault(7), ZU_FIELD(reference),
         ZU_FIELD(mask).setDefault(0xFFFFFFFFu), ZU_FIELD(failOperation), ZU_FIELD(depthFailOperation),
         ZU_FIELD(passOperation))
ZU_CLASS(zuClearAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(flags).setDefault(3), ZU_FIELD(color).ZU_BLACK,
         ZU_FIELD(depth).setDefault(1.0f))
ZU_CLASS(zuViewportAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(x), ZU_FIELD(y), ZU_FIELD(width), ZU_FIELD(height))

ZU_CLASS(zuRenderDestinationAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(destination), ZU_FIELD(width),
         ZU_FIELD(height), ZU_FIELD(texture))
ZU_CLASS(zuSetRenderDestinationAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(destination))
ZU_CLASS(zuCopyRenderDestinationAttr, zuSetRenderDestinationAttr, ZU_CONCRETE, ZU_FIELD(image))

ZU_CLASS(zuVertexPipelineModeAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(mode))
ZU_CLASS(zuPixelPipelineModeAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(mode))
ZU_CLASS(zuVertexShaderBindAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(program).created(),
         ZU_FIELD(trackedElements).created())
ZU_CLASS(zuPixelShaderAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(program).created())
ZU_CLASS(zuPixelShaderBindAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(shader))
ZU_CLASS(zuPixelShaderConstantAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(register), ZU_FIELD(value))
ZU_CLASS(zuVectorConstantAttr, zuAttr, ZU_CONCRETE, ZU_FIELD(register), ZU_FIELD(value))

ZU_CLASS(zuModelViewMatrixAttrList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuBlendMatrixPaletteAttrList, zuObjectList, ZU_CONCRETE)

} // namespace Qel::Attrs
