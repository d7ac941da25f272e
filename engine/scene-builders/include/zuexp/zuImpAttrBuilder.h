// The scene's shared render states: each getter makes its attribute on the
// first call and hands out the same object afterwards, so that every
// builder of a scene points at one attribute per state. The texture-matrix
// states are kept per texture unit.
//
// Users: the tree builders (culling, lighting, material modes), the shader
// builders (polygon and shading modes, texture-matrix enables) and the
// skin building (vertex blending).
#pragma once

#include <zuexp/zuImpSortedObjectPool.h>

#include <zucore/zuMatrixAttrs.h>
#include <zucore/zuRasterAttrs.h>
#include <zucore/zuStateAttrs.h>

namespace Qel::Exp {

class impTextureMatrixStateAttrPool : public zuImpSortedTObjectPool<Qel::Attrs::zuTextureMatrixStateAttr> {
    ZU_DECLARE_CLASS(impTextureMatrixStateAttrPool)
};

class zuImpAttrBuilder : public zuObject {
    ZU_DECLARE_CLASS(zuImpAttrBuilder)
public:
    // Vertex blending on.
    Qel::Attrs::zuVertexBlendStateAttr* getVertexBlendEnable();
    // Material modes 3 (ambient and diffuse from the vertex colours), 5
    // (emission) and 0 (material only).
    Qel::Attrs::zuMaterialModeAttr* getAmbientDiffuseMaterialMode();
    Qel::Attrs::zuMaterialModeAttr* getEmissiveMaterialMode();
    Qel::Attrs::zuMaterialModeAttr* getNoMaterialMode();
    // Face culling of back faces (face 0) or front faces (face 1), on; and
    // face culling off.
    Qel::Attrs::zuCullFaceAttr* getBackFaceCullingEnable();
    Qel::Attrs::zuCullFaceAttr* getFrontFaceCullingEnable();
    Qel::Attrs::zuCullFaceAttr* getFaceCullingDisable();
    // Polygon modes 0 fill, 1 line, 2 point.
    Qel::Attrs::zuPolygonModeAttr* getFillPolygonMode();
    Qel::Attrs::zuPolygonModeAttr* getLinePolygonMode();
    Qel::Attrs::zuPolygonModeAttr* getPointPolygonMode();
    // Shade models 1 smooth, 0 faceted.
    Qel::Attrs::zuShadeModelAttr* getSmoothShadingMode();
    Qel::Attrs::zuShadeModelAttr* getFacetedShadingMode();
    Qel::Attrs::zuLightingStateAttr* getLightingEnable();
    Qel::Attrs::zuLightingStateAttr* getLightingDisable();
    // The texture-matrix state of a texture unit, on or off; one per unit.
    Qel::Attrs::zuTextureMatrixStateAttr* getTextureMatrixEnable(int unit);
    Qel::Attrs::zuTextureMatrixStateAttr* getTextureMatrixDisable(int unit);

    ZU_FIELD_HANDLE(ObjectRef, vertexBlendEnable);
    ZU_FIELD_HANDLE(ObjectRef, diffuseMaterialMode);
    ZU_FIELD_HANDLE(ObjectRef, emissiveMaterialMode);
    ZU_FIELD_HANDLE(ObjectRef, noMaterialMode);
    ZU_FIELD_HANDLE(ObjectRef, backFaceCullingEnable);
    ZU_FIELD_HANDLE(ObjectRef, frontFaceCullingEnable);
    ZU_FIELD_HANDLE(ObjectRef, faceCullingDisable);
    ZU_FIELD_HANDLE(ObjectRef, fillPolygonMode);
    ZU_FIELD_HANDLE(ObjectRef, linePolygonMode);
    ZU_FIELD_HANDLE(ObjectRef, pointPolygonMode);
    ZU_FIELD_HANDLE(ObjectRef, smoothShadingMode);
    ZU_FIELD_HANDLE(ObjectRef, facetedShadingMode);
    ZU_FIELD_HANDLE(ObjectRef, lightingEnable);
    ZU_FIELD_HANDLE(ObjectRef, lightingDisable);
    ZU_FIELD_HANDLE(ObjectRef, tempIntId);
    ZU_FIELD_HANDLE(ObjectRef, textureMatrixEnable);
    ZU_FIELD_HANDLE(ObjectRef, textureMatrixDisable);

protected:
    Qel::Attrs::zuTextureMatrixStateAttr*
    textureMatrixState(zuSmartPointer<impTextureMatrixStateAttrPool>& pool, int unit, bool on);

    zuSmartPointer<Qel::Attrs::zuVertexBlendStateAttr> _vertexBlendEnable;
    zuSmartPointer<Qel::Attrs::zuMaterialModeAttr> _diffuseMaterialMode;
    zuSmartPointer<Qel::Attrs::zuMaterialModeAttr> _emissiveMaterialMode;
    zuSmartPointer<Qel::Attrs::zuMaterialModeAttr> _noMaterialMode;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _backFaceCullingEnable;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _frontFaceCullingEnable;
    zuSmartPointer<Qel::Attrs::zuCullFaceAttr> _faceCullingDisable;
    zuSmartPointer<Qel::Attrs::zuPolygonModeAttr> _fillPolygonMode;
    zuSmartPointer<Qel::Attrs::zuPolygonModeAttr> _linePolygonMode;
    zuSmartPointer<Qel::Attrs::zuPolygonModeAttr> _pointPolygonMode;
    zuSmartPointer<Qel::Attrs::zuShadeModelAttr> _smoothShadingMode;
    zuSmartPointer<Qel::Attrs::zuShadeModelAttr> _facetedShadingMode;
    zuSmartPointer<Qel::Attrs::zuLightingStateAttr> _lightingEnable;
    zuSmartPointer<Qel::Attrs::zuLightingStateAttr> _lightingDisable;
    zuSmartPointer<zuImpIntId> _tempIntId; // created
    zuSmartPointer<impTextureMatrixStateAttrPool> _textureMatrixEnable;
    zuSmartPointer<impTextureMatrixStateAttrPool> _textureMatrixDisable;
};

} // namespace Qel::Exp
