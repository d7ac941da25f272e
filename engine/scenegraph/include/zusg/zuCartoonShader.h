// The cartoon shader: a group whose children are drawn with banded
// ("toon") shading and dark outlines. Every vertex gets a coordinate into
// a shading ramp (normal against the light) and one into an outline
// texture (normal against the direction to the eye).
//
// With vertex programs (capability 15, unless "disableToonVertexShader" is
// set) the device computes both coordinates; otherwise the shader collects
// the geometries below it, computes the coordinates on the processor and
// draws the children in one pass (two texture units) or two (shading, then
// the outline blended on). The choice is made from the traversal's
// capabilities at every frame, so each visual context gets its own.
//
// The class-wide attributes (one struct) live while at least one cartoon
// shader exists.
#pragma once

#include <zucore/zuAttr.h>
#include <zusg/zuCommonTraversal.h>
#include <zusg/zuTransformSource.h>

namespace Qel::Sg {

using Qel::Attrs::zuModelViewMatrixAttrList;
using Qel::Attrs::zuTextureBindAttr;
using Qel::Math::zuVec2f;
using Qel::Math::zuVec4f;

class zuCartoonShader : public zuGroup {
    ZU_DECLARE_CLASS(zuCartoonShader)
public:
    static constexpr int kTextureStagesQuery = 8;
    static constexpr int kVertexShadersQuery = 15;

    // ---- virtual operations added after zuGroup's, in slot order ----
    virtual void setOutlineTexture(zuTextureBindAttr* bind) { _oTex = bind; }
    virtual void setShadeTexture(zuTextureBindAttr* bind) { _sTex = bind; }
    virtual void setOutlineTextureCoordIndex(int index) { _oTexCoordIndex = index; }
    virtual void setShadeTextureCoordIndex(int index) { _sTexCoordIndex = index; }
    // Marks the geometry's arrays as written by the processor and keeps it
    // with its model-view attribute (null: the identity).
    virtual void appendGeometry(zuGeometry* geometry, zuModelViewMatrixAttr* mvm);

    // ---- accessors ----
    zuLightAttr* getLight() const { return _light; }
    void setLight(zuLightAttr* light) { _light = light; }
    const zuVec4f& getLightPosition() const { return _lightPosition; }
    void setLightPosition(const zuVec4f& p) { _lightPosition = p; }
    const zuMatrix44f& getTransform() const { return _m; }
    void setTransform(const zuMatrix44f& m) { _m = m; }
    zuTransformSource* getTransformSource() const { return _ts; }
    void setTransformSource(zuTransformSource* ts) { _ts = ts; }
    zuTextureBindAttr* getShadeTexture() const { return _sTex; }
    zuTextureBindAttr* getOutlineTexture() const { return _oTex; }
    int getShadeTextureCoordIndex() const { return _sTexCoordIndex; }
    int getOutlineTextureCoordIndex() const { return _oTexCoordIndex; }
    zuGeometryList* getGeometries() const { return _geoms; }
    zuModelViewMatrixAttrList* getGeometryMatrices() const { return _mats; }
    Qel::Attrs::zuTextureCoordSourceAttr* getShadeCoordSource() const { return _tcs0; }
    Qel::Attrs::zuTextureCoordSourceAttr* getOutlineCoordSource() const { return _tcs1; }

    // The light's position (w 1, point light) or direction (w 0).
    void updateLight();
    // Writes the shading and outline coordinates of every collected
    // geometry (coordinates from -1 to 1, not clamped).
    void computeShading(zuCommonTraversal* traversal);
    // Draws the children; plainly when a texture is missing.
    void shade(zuCommonTraversal* traversal);
    // Whether the device draws through the vertex programs.
    static bool useVertexProgram(const zuCapabilityManager* capabilities);

    // ---- class-wide attributes ----
    // One struct for every cartoon shader, made with the first and released
    // with the last; the getters answer null without it.
    static int getInstanceCount();
    // Releases the shared attributes now (a shader made later makes them again).
    static void destroySharedAttrs();
    static Qel::Attrs::zuVertexShaderBindAttr* getDirectionalProgram();
    static Qel::Attrs::zuVertexShaderBindAttr* getPointLightProgram();
    static Qel::Attrs::zuVertexPipelineModeAttr* getVertexProgramMode();
    static Qel::Attrs::zuBlendStateAttr* getBlendEnable();
    static Qel::Attrs::zuBlendFunctionAttr* getOutlineBlend();
    static Qel::Attrs::zuTextureFunctionAttr* getShadeFunction();
    static Qel::Attrs::zuTextureFunctionAttr* getOutlineFunction();
    static Qel::Attrs::zuTextureStateAttr* getTextureEnable(int unit);

    void reset() override;
    void userInstantiate(bool fromFile) override;
    void userRelease() override;

    ZU_FIELD_HANDLE(ObjectRef, oTex);
    ZU_FIELD_HANDLE(ObjectRef, sTex);
    ZU_FIELD_HANDLE(ObjectRef, mats);
    ZU_FIELD_HANDLE(ObjectRef, geoms);
    ZU_FIELD_HANDLE(Int, oTexCoordIndex);
    ZU_FIELD_HANDLE(Int, sTexCoordIndex);
    ZU_FIELD_HANDLE(Vec4f, lightPosition);
    ZU_FIELD_HANDLE(Matrix44f, m);
    ZU_FIELD_HANDLE(ObjectRef, ts);
    ZU_FIELD_HANDLE(ObjectRef, light);
    ZU_FIELD_HANDLE(ObjectRef, savedTraversalFunctions);
    ZU_FIELD_HANDLE(ObjectRef, geometryMetaObjects);
    ZU_FIELD_HANDLE(ObjectRef, tcs0);
    ZU_FIELD_HANDLE(ObjectRef, tcs1);

protected:
    // Walks the children with every geometry class collected instead of drawn.
    void collectGeometries(zuCommonTraversal* traversal);
    // Pushes the list as overrides, draws the children, pops it.
    void drawPass(zuCommonTraversal* traversal, std::initializer_list<zuAttr*> attrs);

    zuSmartPointer<zuTextureBindAttr> _oTex;
    zuSmartPointer<zuTextureBindAttr> _sTex;
    zuSmartPointer<zuModelViewMatrixAttrList> _mats;
    zuSmartPointer<zuGeometryList> _geoms;
    int _oTexCoordIndex;
    int _sTexCoordIndex;
    zuVec4f _lightPosition;
    zuMatrix44f _m;
    zuSmartPointer<zuTransformSource> _ts;
    zuSmartPointer<zuLightAttr> _light;
    // Stored with the shader; no operation uses them.
    zuSmartPointer<zuTraversalFunctionList> _savedTraversalFunctions;
    zuSmartPointer<Qel::Core::zuMetaObjectList> _geometryMetaObjects;
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _tcs0;
    zuSmartPointer<Qel::Attrs::zuTextureCoordSourceAttr> _tcs1;
};

// The render traversal's function of cartoon shaders: shade, CONTINUE.
ZU_TRAVERSAL_RETURN zuCommonTraverseCartoonShader(zuTraversal* traversal, zuObject* node);
// The function every geometry class has while a cartoon shader collects:
// the geometry goes to that shader with the model-view attribute in force.
ZU_TRAVERSAL_RETURN zuCommonTraverseCartoonGeometryCollector(zuTraversal* traversal, zuObject* node);

} // namespace Qel::Sg
