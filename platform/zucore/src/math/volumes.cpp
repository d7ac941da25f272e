// Volumes (axis-aligned boxes) and rays.
#include <zucore/zuVolume.h>
#include <zucore/zuReport.h>

#include <algorithm>
#include <vector>

namespace Qel::Math {

using namespace Qel::Core;

namespace {
// The list is a static inside a function, so it exists whenever the first registration callback
// runs. A class's position here is its handle, so entries must not be reordered or removed.
std::vector<zuMetaObject*>& volumeClasses()
{
    static std::vector<zuMetaObject*> classes;
    return classes;
}

void onClassRegistered(zuMetaObject* meta)
{
    if (meta == zuVolume::getClassMeta() || !meta->isDerivedFrom(zuVolume::getClassMeta())) return;
    auto& v = volumeClasses();
    // A class reported twice keeps its first handle.
    if (std::find(v.begin(), v.end(), meta) != v.end()) return;
    // The handle is taken before the push, when the size equals the index the class is about to
    // get: 0 for the first, 1 for the second.
    meta->setClassHandle(int(v.size()));
    v.push_back(meta);
}
} // namespace

void zuVolume::zezRegisterUser() { zuMetaObject::registerClassRegistrationCallback(&onClassRegistered); }

int zuVolume::getVolumeClassHandle() const { return getType() ? getType()->getClassHandle() : -1; }
int zuVolume::getVolumeClassCount()
{
    // The result is dropped; the box class is touched before the size is read. getVolumeClass gets
    // the same effect through its range check.
    zuAABox::getClassMetaSafe();
    return int(volumeClasses().size());
}
zuMetaObject* zuVolume::getVolumeClass(int h)
{
    return (h >= 0 && h < getVolumeClassCount()) ? volumeClasses()[size_t(h)] : nullptr;
}

// ---- boxes -----------------------------------------------------------------------------------

bool zuAABox::isEmpty() const { return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z; }

// With a positive kEmptyMin this leaves min above max, which isEmpty looks for, and the first
// point within that range then replaces both ends.
void zuAABox::makeEmpty()
{
    _min.set(kEmptyMin, kEmptyMin, kEmptyMin);
    _max.set(-kEmptyMin, -kEmptyMin, -kEmptyMin);
}

void zuAABox::extendBy(const zuVec3f& p)
{
    _min.set(std::min(_min.x, p.x), std::min(_min.y, p.y), std::min(_min.z, p.z));
    _max.set(std::max(_max.x, p.x), std::max(_max.y, p.y), std::max(_max.z, p.z));
}

void zuAABox::extendBy(const zuVolume* other)
{
    // An empty volume must be skipped: its inverted corners, added as points, would blow this box
    // up.
    if (!other || other->isEmpty()) return;
    zuVec3f a, b;
    other->getMinMax(a, b);
    extendBy(a);
    extendBy(b);
}

zuVec3f zuAABox::getCenter() const { return (_min + _max) * 0.5f; }

void zuAABox::transform(const zuMatrix44f& m, zuVolume* outVolume) const
{
    auto* out = zuAABox::dynamicCast(outVolume);
    if (!out) {
        zuReportError("a box can only be transformed into a box");
        return;
    }
    // An empty box is handled apart, because the min and max below would put its inverted ends in
    // order and yield a huge box.
    if (isEmpty()) {
        out->makeEmpty();
        return;
    }
    // Each output axis is the translation plus, per input axis, the smaller
    // and the larger of min and max times the matrix element.
    zuVec3f lo = m.getTranslation(), hi = lo;
    // Row i is the input axis, column j the output axis. For x from 0 to 2 and an element of -3, a
    // is 0 and b is -6, so lo gains -6 and hi gains 0. The result is written after the loop, so
    // outVolume may be this box.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float a = _min[i] * m.m[i][j], b = _max[i] * m.m[i][j];
            lo[j] += std::min(a, b);
            hi[j] += std::max(a, b);
        }
    }
    out->set(lo, hi);
}

bool zuAABox::containsPoint(const zuVec3f& p) const
{
    return p.x >= _min.x && p.x <= _max.x && p.y >= _min.y && p.y <= _max.y && p.z >= _min.z && p.z <= _max.z;
}

bool zuAABox::intersects(const zuVolume* other) const
{
    if (!other || isEmpty() || other->isEmpty()) return false;
    zuVec3f a, b;
    other->getMinMax(a, b);
    // Touching counts: 0..1 and 1..2 meet at 1.
    return a.x <= _max.x && b.x >= _min.x && a.y <= _max.y && b.y >= _min.y && a.z <= _max.z && b.z >= _min.z;
}

// Null and empty volumes come out as kOutside through intersects. A volume that encloses this box
// is kPartial, as its corners lie outside.
int zuAABox::contains(const zuVolume* other) const
{
    if (!intersects(other)) return kOutside;
    zuVec3f a, b;
    other->getMinMax(a, b);
    return (containsPoint(a) && containsPoint(b)) ? kInside : kPartial;
}

bool zuAABox::intersectRay(const zuRay* ray, float* distance) const
{
    if (!ray || isEmpty()) return false;
    // Slabs: the parameter interval of the segment inside each pair of planes.
    float t0 = 0, t1 = ray->getLength();
    const zuVec3f& o = ray->getOrigin();
    const zuVec3f& d = ray->getDirection();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to the slab would divide by zero, so its origin alone decides.
        if (d[i] == 0) {
            if (o[i] < _min[i] || o[i] > _max[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float a = (_min[i] - o[i]) * inv, b = (_max[i] - o[i]) * inv;
        // A negative direction meets the max plane first. From z = 5 along -1, a box 0..1 gives a
        // = 5 and b = 4, swapped to 4..5, so the entry is 4.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // An origin inside the box gives 0. The value counts in multiples of the direction's length
    // and is left unwritten on a miss.
    if (distance) *distance = t0;
    return true;
}

// ---- rays ------------------------------------------------------------------------------------

void zuRay::transform(const zuMatrix44f& m, zuRay* out) const
{
    if (!out) return;
    out->set(m.transformPoint(_origin), m.transformVector(_direction), _length);
}

bool zuRay::intersectTriangle(const zuVec3f& v0, const zuVec3f& v1, const zuVec3f& v2, int sides, float* tOut,
                              float* uOut, float* vOut) const
{
    // Moller-Trumbore.
    zuVec3f e1 = v1 - v0, e2 = v2 - v0;
    zuVec3f p = _direction.cross(e2);
    float det = e1.dot(p);
    // det = -direction . normal: positive when the ray meets the front side.
    if (det > 0 ? !(sides & ISET_FRONT) : !(sides & ISET_BACK)) return false;
    if (std::fabs(det) < 1e-20f) return false; // parallel or degenerate
    float inv = 1.0f / det;
    zuVec3f s = _origin - v0;
    // u and v are the weights of v1 and v2, and v0 gets the rest, so u + v up to 1 is inside and
    // edges count as hits.
    float u = s.dot(p) * inv;
    if (u < 0 || u > 1) return false;
    zuVec3f q = s.cross(e1);
    float v = _direction.dot(q) * inv;
    if (v < 0 || u + v > 1) return false;
    float t = e2.dot(q) * inv;
    if (t < 0 || t > _length) return false;
    if (tOut) *tOut = t;
    if (uOut) *uOut = u;
    if (vOut) *vOut = v;
    return true;
}

ZU_CLASS(zuVolume, zuObject, ZU_ABSTRACT | ZU_USER_HOOK)
ZU_CLASS(zuAABox, zuVolume, ZU_CONCRETE,
         ZU_FIELD(min).setDefaultElements({zuAABox::kEmptyMin, zuAABox::kEmptyMin, zuAABox::kEmptyMin}),
         ZU_FIELD(max).setDefaultElements({-zuAABox::kEmptyMin, -zuAABox::kEmptyMin, -zuAABox::kEmptyMin}))
ZU_CLASS(zuRay, zuObject, ZU_CONCRETE, ZU_FIELD(origin),
         ZU_FIELD(direction).setDefaultElements({0.0f, 0.0f, -1.0f}), ZU_FIELD(length).setDefault(1e20f))
ZU_CLASS(zuVolumeList, zuObjectList, ZU_CONCRETE)
ZU_CLASS(zuRayList, zuObjectList, ZU_CONCRETE)

} // namespace Qel::Math
