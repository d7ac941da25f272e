// The scene's texture-coordinate sources: one zuTextureCoordSourceAttr per
// (coordinate set, texture unit) that reads vertex coordinates, and the two
// shared coordinate generators (sphere map, camera space).
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zucore/zuTextureAttrs.h>

namespace Qel::Exp {

class impTextureCoordSourceAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuTextureCoordSourceAttr> {
    ZU_DECLARE_CLASS(impTextureCoordSourceAttrPool)
};

class zuImpTextureSourceBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpTextureSourceBuilder)
public:
    // The source that reads coordinate set `coordinateSet` for `unit`
    // (source 0); one per distinct pair.
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> getTextureSource(int coordinateSet, int unit);
    // Source 2 (sphere map) and source 1 (camera space), made once.
    Qel::Attrs::zuTextureCoordSourceAttr* getSphereTexGen();
    Qel::Attrs::zuTextureCoordSourceAttr* getCameraTexGen();
    // coordinateSet + unit x 1024, the combined number of a pair (sets from
    // 1024 up share numbers with other pairs: the pool is keyed by the pair
    // itself).
    static int getIdentifier(int coordinateSet, int unit) { return coordinateSet + unit * 1024; }

    ZU_FIELD_HANDLE(ObjectRef, sourcePool);
    ZU_FIELD_HANDLE(ObjectRef, sphereTexGen);
    ZU_FIELD_HANDLE(ObjectRef, cameraTexGen);

protected:
    zuSmartPointer<impTextureCoordSourceAttrPool> _sourcePool; // created
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _sphereTexGen;
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _cameraTexGen;
};

} // namespace Qel::Exp
