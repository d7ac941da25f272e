// The planar-shadow shader: an attribute set whose subtree is drawn a second
// time, once for every light that is on, squashed onto one plane along the
// light's rays, in a uniform shadow colour without lighting or texturing.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuCommonTraversal.h>

namespace Qel::Sg {

using Qel::Attrs::zuColorAttr;
using Qel::Attrs::zuLightList;
using Qel::Attrs::zuModelViewMatrixAttrList;
using Qel::Attrs::zuStencilStateAttr;
using Qel::Math::zuVec3f;
using Qel::Math::zuVec4f;

class zuPlanarShadowShader : public zuAttrSet {
    ZU_DECLARE_CLASS(zuPlanarShadowShader)
public:
    // ---- virtual operation added after the attribute set's ----
    virtual void appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm, zuAttr* attr);

    void setShadowPlane(const zuVec4f& plane) { _shadowPlane = plane; }
    // The plane at `distance` along `normal` from the origin, whatever the
    // normal's length: (normal, -|normal| x distance).
    void setShadowPlane(const zuVec3f& normal, float distance);
    const zuVec4f& getShadowPlane() const { return _shadowPlane; }
    void setShadowColor(const zuVec4f& c) { _shadowColor = c; }
    const zuVec4f& getShadowColor() const { return _shadowColor; }
    void setShadowUseBlend(bool on) { _shadowUseBlend = on; }
    bool getShadowUseBlend() const { return _shadowUseBlend; }
    void setShadowUseStencil(bool on) { _shadowUseStencil = on; }
    bool getShadowUseStencil() const { return _shadowUseStencil; }

    // Appends the light and its own shadow-matrix attribute.
    void addLight(zuLightAttr* light);
    int getLightCount() const { return _lights->getCount(); }
    zuLightList* getLights() const { return _lights; }
    zuLightAttr* getLight(int i) const { return _lights->get(i); }
    zuModelViewMatrixAttrList* getShadowMatrices() const { return _mvmList; }

    // The box of the subtree the shadows are cast from (set by the
    // bounding-boxes maker; null when unknown).
    void configure(const Qel::Math::zuVolume* childrenBound);
    Qel::Math::zuVolume* getSavedBounds() const { return _savedBounds; }

    // The shadow matrix of a plane and a homogeneous light (w 1 for a
    // point, 0 for a direction): M[r][c] = (P.L) d(r, c) - P[r] L[c].
    static zuMatrix44f shadowMatrix(const zuVec4f& plane, const zuVec4f& light);
    // The homogeneous light of a light attribute: (position, 1) for a point
    // light, (-direction, 0) otherwise.
    static zuVec4f homogeneousLight(const zuLightAttr* light);
    // The shadow matrix of every light into its matrix attribute.
    void computeProjectionMatrices(zuCommonTraversal* traversal);
    // Draws the children once per lit light, flattened (the render pass).
    void shade(zuCommonTraversal* traversal);

    zuColorAttr* getShadowColorAttr() const { return _shadowColorAttr; }
    zuStencilStateAttr* getStencilState() const { return _stencilState; }
    // The shared render attributes (null while no instance lives).
    static zuAttr* getBlendFunction(bool useBlend);
    static zuAttr* getStencilFunction();

    // Empties the gathered lists and drops the saved bounds.
    void reset() override;
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, lights);
    ZU_FIELD_HANDLE(ObjectRef, mvmList);
    ZU_FIELD_HANDLE(Vec4f, shadowPlane);
    ZU_FIELD_HANDLE(Vec4f, shadowColor);
    ZU_FIELD_HANDLE(Bool, shadowUseBlend);
    ZU_FIELD_HANDLE(Bool, shadowUseStencil);
    ZU_FIELD_HANDLE(ObjectRef, mats);
    ZU_FIELD_HANDLE(ObjectRef, geoms);
    ZU_FIELD_HANDLE(ObjectRef, blendmats);
    ZU_FIELD_HANDLE(ObjectRef, savedBounds);
    ZU_FIELD_HANDLE(ObjectRef, unused);
    ZU_FIELD_HANDLE(ObjectRef, shadowColorAttr);
    ZU_FIELD_HANDLE(ObjectRef, stencilState);

protected:
    zuSmartPointer<zuLightList> _lights;
    zuSmartPointer<zuModelViewMatrixAttrList> _mvmList;
    zuVec4f _shadowPlane;
    zuVec4f _shadowColor;
    bool _shadowUseBlend;
    bool _shadowUseStencil;
    zuSmartPointer<zuModelViewMatrixAttrList> _mats;
    zuSmartPointer<zuGeometryList> _geoms;
    zuSmartPointer<zuAttrList> _blendmats;
    zuSmartPointer<Qel::Math::zuVolume> _savedBounds;
    zuSmartPointer<Qel::Math::zuVolume> _unused;
    zuSmartPointer<zuColorAttr> _shadowColorAttr;
    zuSmartPointer<zuStencilStateAttr> _stencilState;
};

// The render traversal's function of planar-shadow shaders: shade, CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraversePlanarShadowShader(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
