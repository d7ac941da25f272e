// Bounding volumes and rays (engine objects: they persist in ZUB files).
//
// zuVolume is the abstract base of the volume family. Each registered
// volume class gets a volume-class handle (0, 1, ...) kept in its meta
// object's class slot, so callers can keep one scratch volume per class
// (getVolumeClassCount / getVolumeClass). zuAABox is the axis-aligned box.
// A box is empty when its minimum exceeds its maximum on some axis; the
// empty box is min (1e20, 1e20, 1e20), max (-1e20, -1e20, -1e20), which any
// point extends.
//
// Boundaries count as inside: boxes that touch intersect, a ray that grazes
// a face hits it.
#pragma once

#include <zucore/zuMath.h>

namespace Qel::Math {

class zuRay;

class zuVolume : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuVolume)
public:
    // Answers of contains(other).
    enum Containment { kOutside = 0, kInside = 1, kPartial = 2 };

    virtual bool isEmpty() const = 0;
    virtual void makeEmpty() = 0;
    virtual void extendBy(const zuVec3f& point) = 0;
    // Grows to enclose `other` (any volume class); an empty other changes nothing.
    virtual void extendBy(const zuVolume* other) = 0;
    virtual zuVec3f getCenter() const = 0;
    // Extent of the volume along the axes.
    virtual void getMinMax(zuVec3f& min, zuVec3f& max) const = 0;
    // `out` (same class, may be this) = this volume under m (row vectors),
    // enclosing the transformed volume.
    virtual void transform(const zuMatrix44f& m, zuVolume* out) const = 0;
    virtual bool containsPoint(const zuVec3f& p) const = 0;
    virtual bool intersects(const zuVolume* other) const = 0;
    // kOutside, kInside (other wholly inside this) or kPartial.
    virtual int contains(const zuVolume* other) const = 0;
    // Whether the ray's segment meets the volume; `distance` (when given)
    // gets the distance along the ray to the first point inside.
    virtual bool intersectRay(const zuRay* ray, float* distance = nullptr) const = 0;

    // The volume-class handle (registration order of the volume classes).
    int getVolumeClassHandle() const;
    static int getVolumeClassCount();
    static Qel::Core::zuMetaObject* getVolumeClass(int handle);
    static void zezRegisterUser();
};

class zuAABox : public zuVolume {
    ZU_DECLARE_CLASS(zuAABox)
public:
    static constexpr float kEmptyMin = 1e20f;
    const zuVec3f& getMin() const { return _min; }
    const zuVec3f& getMax() const { return _max; }
    void setMin(const zuVec3f& v) { _min = v; }
    void setMax(const zuVec3f& v) { _max = v; }
    void set(const zuVec3f& min, const zuVec3f& max)
    {
        _min = min;
        _max = max;
    }
    zuVec3f getExtent() const { return _max - _min; }

    bool isEmpty() const override;
    void makeEmpty() override;
    void extendBy(const zuVec3f& point) override;
    void extendBy(const zuVolume* other) override;
    zuVec3f getCenter() const override;
    void getMinMax(zuVec3f& min, zuVec3f& max) const override
    {
        min = _min;
        max = _max;
    }
    void transform(const zuMatrix44f& m, zuVolume* out) const override;
    bool containsPoint(const zuVec3f& p) const override;
    bool intersects(const zuVolume* other) const override;
    int contains(const zuVolume* other) const override;
    bool intersectRay(const zuRay* ray, float* distance = nullptr) const override;

    ZU_FIELD_HANDLE(Vec3f, min);
    ZU_FIELD_HANDLE(Vec3f, max);

protected:
    zuVec3f _min;
    zuVec3f _max;
};

class zuRay : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuRay)
public:
    // Which sides of a triangle a ray test accepts. The front side is the
    // one from which the corners v0, v1, v2 run counter-clockwise
    // (normal (v1 - v0) x (v2 - v0) pointing towards the viewer).
    enum ISET_SIDES { ISET_FRONT = 1, ISET_BACK = 2, ISET_BOTH = 3 };

    void set(const zuVec3f& origin, const zuVec3f& direction, float length)
    {
        _origin = origin;
        _direction = direction;
        _length = length;
    }
    const zuVec3f& getOrigin() const { return _origin; }
    const zuVec3f& getDirection() const { return _direction; }
    float getLength() const { return _length; }
    void setOrigin(const zuVec3f& o) { _origin = o; }
    void setDirection(const zuVec3f& d) { _direction = d; }
    void setLength(float l) { _length = l; }
    // origin + t direction.
    zuVec3f getPoint(float t) const { return _origin + _direction * t; }
    // The same ray under m: origin as a point, direction as a vector; the
    // length is kept in units of the direction, so hits keep their t.
    void transform(const zuMatrix44f& m, zuRay* out) const;

    // Ray-triangle test (the segment origin + t direction, 0 <= t <= length).
    // On a hit answers true with t and the barycentric u, v of the hit
    // (point = (1 - u - v) v0 + u v1 + v v2).
    bool intersectTriangle(const zuVec3f& v0, const zuVec3f& v1, const zuVec3f& v2, int sides,
                           float* t = nullptr, float* u = nullptr, float* v = nullptr) const;

    ZU_FIELD_HANDLE(Vec3f, origin);
    ZU_FIELD_HANDLE(Vec3f, direction);
    ZU_FIELD_HANDLE(Float, length);

protected:
    zuVec3f _origin;
    zuVec3f _direction;
    float _length;
};

class zuVolumeList : public Qel::Core::zuTObjectList<zuVolume> {
    ZU_DECLARE_CLASS(zuVolumeList)
};
class zuRayList : public Qel::Core::zuTObjectList<zuRay> {
    ZU_DECLARE_CLASS(zuRayList)
};

} // namespace Qel::Math
