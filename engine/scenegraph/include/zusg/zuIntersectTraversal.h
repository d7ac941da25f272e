// Finding where a probe meets a graph. A probe holds a volume and a list of
// rays; the intersection traversal tests, as its mode says, the probe's
// volume against node bounds, the rays against the bounds of geometry (and
// compiled graphs), and the rays against the triangles of geometry, and
// hands every hit to a hit function with the path of nodes that led to it.
// The hit function's answer steers the walk: CONTINUE goes on, PRUNE skips
// the node's children, STOP ends the walk.
//
// A probe without a volume skips the volume test (rays alone are enough);
// without a hit function hits go unreported and the walk goes on.
#pragma once

#include <zusg/zuAttrSet.h>
#include <zusg/zuTransform.h>
#include <zusg/zuTraversal.h>

namespace Qel::Sg {

using Qel::Math::zuRay;
using Qel::Math::zuVolume;

class zuProbe : public zuObject {
    ZU_DECLARE_CLASS(zuProbe)
public:
    zuVolume* getVolume() const { return _volume; }
    void setVolume(zuVolume* v) { _volume = v; }
    int getRayCount() const { return _rays->getCount(); }
    // Sets both the ray and the sides lists to n entries (new rays null).
    void setRayCount(int n);
    // Stores `ray` (reference held) and its sides at index, growing the
    // lists; false for a negative index or a null ray.
    bool setRay(int index, zuRay* ray, int sides);
    int appendRay(zuRay* ray, int sides);
    // Reuses the ray at index or makes one; false for a negative index.
    bool setRay(int index, const zuVec3f& origin, const zuVec3f& direction, float length, int sides);
    int appendRay(const zuVec3f& origin, const zuVec3f& direction, float length, int sides);
    zuRay* getRay(int index) const
    {
        return index >= 0 && index < getRayCount() ? _rays->get(index) : nullptr;
    }
    bool getRay(int index, zuVec3f& origin, zuVec3f& direction, float& length) const;
    // The sides value of ray index (zuRay::ISET_SIDES), both sides when unset.
    int getRaySides(int index) const;
    Qel::Math::zuRayList* getRays() const { return _rays; }
    Qel::Core::zuIntList* getIntersectFaceTypes() const { return _intersectFaceType; }

    ZU_FIELD_HANDLE(ObjectRef, volume);
    ZU_FIELD_HANDLE(ObjectRef, rays);
    ZU_FIELD_HANDLE(ObjectRef, intersectFaceType);

protected:
    zuSmartPointer<zuVolume> _volume;
    zuSmartPointer<Qel::Math::zuRayList> _rays;
    zuSmartPointer<Qel::Core::zuIntList> _intersectFaceType;
};

class zuIntersectTraversal;

// One hit, filled per report. Fields a kind of hit does not set are zero.
struct zuHit {
    // The mode bit that produced it: VOLUME_VOLUME 1, RAYS_VOLUME 2, RAYS_POLYGON 4.
    int kind;
    zuProbe* probe;
    // The nodes from the root to the hit node (last).
    zuNodeList* path;
    // The model matrix under which the node was tested.
    const zuMatrix44f* matrix;
    // The probe's ray, in the space of the probe (kinds 2 and 4).
    const zuRay* ray;
    // Triangle hits: distance from the ray's origin to the world point.
    float distance;
    zuVec3f worldPoint;
    // In the geometry's own space.
    zuVec3f point;
    zuVec3f normal;
    // The geometry attribute's index in the node's attribute list.
    int attrIndex;
    // The triangle's primitive and the position of its first vertex.
    int primitive;
    int vertex;
};

typedef ZU_TRAVERSAL_RETURN (*zuHitFunction)(zuIntersectTraversal* traversal, zuNode* node, zuHit* hit);

class zuIntersectTraversal : public zuTraversal {
    ZU_DECLARE_CLASS(zuIntersectTraversal)
public:
    enum ISECT_TRAVERSAL_MODE {
        START_BIT = 0,
        VOLUME_VOLUME = 1,
        RAYS_VOLUME = 2,
        RAYS_POLYGON = 4,
        HIT_NORMAL = 16,
        END_BIT = 16,
    };
    static zuMetaEnum* getISECT_TRAVERSAL_MODEMetaEnum();

    void begin(zuNode*) override {}
    void end(zuNode*) override {}

    void setProbe(zuProbe* probe) { _probe = probe; }
    zuProbe* getProbe() const { return _probe; }
    void setHitFunction(zuHitFunction fn) { _hitProc = fn; }
    zuHitFunction getHitFunction() const { return _hitProc; }
    void setMode(int bits) { _mode |= bits; }
    void clearMode(int bits) { _mode &= ~bits; }
    int getMode(int bits) const { return _mode & bits; }
    int getMode() const { return _mode; }

    // Tests one node as the mode says and reports its hits.
    ZU_TRAVERSAL_RETURN intersect(zuNode* node);
    // The next triangle of the attribute hit by the ray after the one at
    // (primitive, vertex); start with both -1 (or cont false). True with
    // the hit's point and face normal, the indices written back.
    bool intersectRay(const Qel::Attrs::zuGeometryAttr* attr, const zuRay* ray, zuVec3f& point,
                      zuVec3f& normal, int& primitive, int& vertex, int sides, bool cont) const;

    // Pushes m x top.
    void pushMatrix(const zuMatrix44f& m) { _matStack->pushMultiplied(m); }
    // Never removes the base entry.
    void popMatrix()
    {
        if (_matStack->getCount() > 1) _matStack->popMatrix();
    }
    zuMatrix44f getBaseMatrix() const
    {
        return _matStack->getCount() ? _matStack->get(0) : zuMatrix44f::identity();
    }
    zuMatrix44f getTopMatrix() const { return _matStack->getTopMatrix(); }
    Qel::Math::zuMatrixStack* getMatrixStack() const { return _matStack; }
    void pushNode(zuNode* node) { _nodeStack->append(node); }
    void popNode() { _nodeStack->pop(); }
    zuNodeList* getNodeStack() const { return _nodeStack; }
    // The matrix stack back to the identity alone, the node stack emptied.
    void reset();

    // ---- class-wide table ----
    static void _registerClass(zuTraversalFunctionList* table, zuMetaObject* nodeClass);
    static void registerClass(zuMetaObject* nodeClass) { _registerClass(travProcs, nodeClass); }
    static zuTraversalFunctionList* _getTraversalFunctions() { return travProcs; }
    static void _setTraversalFunctions(zuTraversalFunctionList* table) { travProcs = table; }
    static void userRegister();
    static void zezRegisterUser();
    static void userUnregister();
    static void _classDestructor() { userUnregister(); }
    void userInstantiate(bool fromFile) override;
    void userResetFields(bool fromCreation) override;
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, matStack);
    ZU_FIELD_HANDLE(ObjectRef, nodeStack);
    ZU_FIELD_HANDLE(ObjectRef, probe);
    ZU_FIELD_HANDLE(Int, mode);
    ZU_FIELD_HANDLE(RawRef, hitProc);
    ZU_FIELD_HANDLE(ObjectRef, volumes);
    ZU_FIELD_HANDLE(ObjectRef, ray);

protected:
    // The scratch volume of the bound's class.
    zuVolume* scratchVolume(const zuVolume* bound);
    ZU_TRAVERSAL_RETURN report(zuNode* node, zuHit& hit) const
    {
        return _hitProc ? _hitProc(const_cast<zuIntersectTraversal*>(this), node, &hit)
                        : ZU_TRAVERSAL_CONTINUE;
    }

    zuSmartPointer<Qel::Math::zuMatrixStack> _matStack;
    zuSmartPointer<zuNodeList> _nodeStack;
    zuSmartPointer<zuProbe> _probe;
    int _mode;
    zuHitFunction _hitProc;
    zuSmartPointer<Qel::Math::zuVolumeList> _volumes;
    zuSmartPointer<zuRay> _ray;

private:
    static zuTraversalFunctionList* travProcs;
};

// Node functions of the intersection traversal.
ZU_TRAVERSAL_RETURN zuIntersectGroup(zuTraversal* traversal, zuObject* group);
ZU_TRAVERSAL_RETURN zuIntersectTransform(zuTraversal* traversal, zuObject* transform);
ZU_TRAVERSAL_RETURN zuIntersectGeometry(zuTraversal* traversal, zuObject* geometry);
ZU_TRAVERSAL_RETURN zuIntersectNode(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
